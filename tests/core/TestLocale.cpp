// The process locale the core tests run under. ./test runs the reader and
// writer suites a second time under each locale named in
// PERTOLAN_TEST_LOCALE (see tests/CMakeLists.txt): the environment switches
// the whole process, as a Qt application does on a user's desktop, before the
// first test. A locale that cannot be set fails the run rather than quietly
// testing the C locale again.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* RequestedLocale()
{
    const char* name = std::getenv("PERTOLAN_TEST_LOCALE");
    return name && *name ? name : nullptr;
}

class CProcessLocale : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (const char* name = RequestedLocale()) {
            ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "locale " << name << " is not installed";
        }
    }
};

const ::testing::Environment* const kProcessLocale = ::testing::AddGlobalTestEnvironment(new CProcessLocale);

// Proves that the run is really under the requested locale: the locales of
// the runs (de_DE, ru_RU, tr_TR) write decimals with a comma.
TEST(LocaleUnderTest, IsTheRequestedOne)
{
    const char* name = RequestedLocale();
    const std::string active = std::setlocale(LC_ALL, nullptr);
    const std::string point = std::localeconv()->decimal_point;
    if (!name || std::strcmp(name, "C") == 0) {
        EXPECT_EQ(active, "C");
        EXPECT_EQ(point, ".");
    } else {
        EXPECT_EQ(active, name);
        EXPECT_EQ(point, ",");
    }
}

} // namespace
