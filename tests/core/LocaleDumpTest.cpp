// Every real drill file and every fixture reads to the same job under the
// C locale and under the comma-decimal locales of ./test (German, Russian,
// Turkish with its dotless i): the reader's numbers and the dump's must not
// depend on LC_NUMERIC or LC_CTYPE.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "model/DrillReader.h"
#include "model/JobText.h"
#include "tests/support/TestLocales.h"

namespace {

std::vector<std::string> DrillFiles()
{
    std::vector<std::string> files;
    for (const char* root : {CORPUS_DIR, TEST_DATA_DIR})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().extension() != ".dump" && entry.path().extension() != ".md")
                files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string DumpOf(const std::string& path)
{
    CDrillData job;
    if (ReadDrillFile(job, path) != ReadResult::Read)
        return "not read\n";
    return FormatJobDump(job);
}

// Switches the process locale for the life of the object.
class CLocaleScope
{
public:
    explicit CLocaleScope(const char* name) : m_strPrevious(std::setlocale(LC_ALL, nullptr))
    {
        m_bSet = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~CLocaleScope() { std::setlocale(LC_ALL, m_strPrevious.c_str()); }
    bool IsSet() const { return m_bSet; }

private:
    std::string m_strPrevious;
    bool m_bSet;
};

TEST(LocaleDumps, SameJobUnderEveryLocale)
{
    const std::vector<std::string> files = DrillFiles();
    ASSERT_GE(files.size(), 40u);
    std::vector<std::string> inC;
    {
        CLocaleScope c("C");
        ASSERT_TRUE(c.IsSet());
        for (const std::string& path : files)
            inC.push_back(DumpOf(path));
    }
    for (const char* name : kCommaLocales) {
        CLocaleScope scope(name);
        ASSERT_TRUE(scope.IsSet()) << name << " is not installed";
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(DumpOf(files[i]), inC[i]) << files[i] << " under " << name;
    }
}

} // namespace
