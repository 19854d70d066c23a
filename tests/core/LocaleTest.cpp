// Reading and formatting numbers must not depend on the process locale: a Qt
// application switches LC_NUMERIC to the user's, where the decimal mark may
// be a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/JobText.h"
#include "platform/Numbers.h"
#include "tests/support/TestLocales.h"

namespace {

// Switches the whole process locale for the life of the object.
class CLocaleSwitch
{
public:
    explicit CLocaleSwitch(const char* name)
        : m_strPrevious(std::setlocale(LC_ALL, nullptr)), m_bActive(std::setlocale(LC_ALL, name) != nullptr)
    {}
    ~CLocaleSwitch() { std::setlocale(LC_ALL, m_strPrevious.c_str()); }
    bool Active() const { return m_bActive; }

private:
    std::string m_strPrevious;
    bool m_bActive;
};

std::string PrintfInCurrentLocale(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

struct Loaded {
    std::string dump;
    std::vector<ToolSummary> tools;
};

Loaded Load(const std::string& path)
{
    CDrillData job;
    EXPECT_EQ(ReadDrillFile(job, path), ReadResult::Read) << path;
    return {FormatJobDump(job), SummarizeTools(job)};
}

const std::vector<std::string> kFiles = {
    std::string(TEST_DATA_DIR) + "/decimals.drl",
    std::string(CORPUS_DIR) + "/pcb2gcode-slotsmm__slots.drl",
    std::string(CORPUS_DIR) + "/gerbv__drill0.exc",
};

class CommaLocale : public ::testing::TestWithParam<const char*>
{};

} // namespace

TEST_P(CommaLocale, ReaderGivesTheSameJobAsInC)
{
    std::vector<Loaded> inC;
    for (const std::string& f : kFiles)
        inC.push_back(Load(f));
    CLocaleSwitch locale(GetParam());
    if (!locale.Active())
        GTEST_SKIP() << "locale " << GetParam() << " is not installed (./test generates it)";
    // The switch took effect: printf now writes a comma.
    ASSERT_EQ(PrintfInCurrentLocale(1.5), "1,5");
    for (size_t i = 0; i < kFiles.size(); ++i) {
        const Loaded here = Load(kFiles[i]);
        EXPECT_EQ(here.dump, inC[i].dump) << kFiles[i];
        EXPECT_TRUE(SameTools(here.tools, inC[i].tools)) << kFiles[i];
    }
}

TEST_P(CommaLocale, NumbersIgnoreTheLocale)
{
    CLocaleSwitch locale(GetParam());
    if (!locale.Active())
        GTEST_SKIP() << "locale " << GetParam() << " is not installed (./test generates it)";
    ASSERT_EQ(PrintfInCurrentLocale(1.5), "1,5");
    EXPECT_EQ(ParseDecimal("1.5"), 1.5);
    EXPECT_EQ(ParseDecimal("-2.25e1"), -22.5);
    EXPECT_EQ(ParseDecimal("1,5"), 1.0);
    EXPECT_EQ(FormatC("%2.3f", 0.8), "0.800");
    EXPECT_EQ(FormatC("%.6f", -12.345), "-12.345000");
    EXPECT_EQ(FormatC("%02d", 7), "07");
    // FormatC leaves the caller's locale in force.
    EXPECT_EQ(PrintfInCurrentLocale(2.5), "2,5");
}

INSTANTIATE_TEST_SUITE_P(Locales, CommaLocale, ::testing::Values(kCommaLocales[0], kCommaLocales[1]),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, 5);
                         });
