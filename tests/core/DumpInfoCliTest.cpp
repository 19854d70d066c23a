// pertolan-cli dump --optimize and info, against the plain reference pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/JobText.h"
#include "model/Travel.h"
#include "platform/Numbers.h"
#include "tests/support/PlainOptimizer.h"

namespace {

std::vector<std::string> LoadableCorpusFiles()
{
    std::vector<std::string> files;
    for (const std::string& path : CorpusFiles()) {
        CDrillData job;
        if (ReadDrillFile(job, path) == ReadResult::Read)
            files.push_back(path);
    }
    return files;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The number after a label such as "travel greedy", as printed.
std::string FieldAfter(const std::vector<std::string>& lines, const std::string& label)
{
    for (const std::string& line : lines)
        if (line.rfind(label, 0) == 0) {
            std::istringstream rest(line.substr(label.size()));
            std::string value;
            rest >> value;
            return value;
        }
    return "(no line '" + label + "')";
}

TEST(DumpInfoCli, DumpOptimizeMatchesThePlainPassOnEveryCorpusFile)
{
    const std::vector<std::string> files = LoadableCorpusFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        CDrillData reference;
        ASSERT_EQ(ReadDrillFile(reference, path), ReadResult::Read) << path;
        PlainOptimizeOrder(reference);
        const ProcessResult run = RunProgram({CLI_PATH, "dump", path, "--optimize", "--as-window"});
        EXPECT_EQ(run.status, 0) << path << ": " << run.err;
        EXPECT_EQ(run.out, FormatJobDump(reference)) << path;
    }
}

TEST(DumpInfoCli, InfoTotalsMatchFileAndReferenceOrderOnEveryCorpusFile)
{
    for (const std::string& path : LoadableCorpusFiles()) {
        CDrillData fileOrder, reference;
        ASSERT_EQ(ReadDrillFile(fileOrder, path), ReadResult::Read) << path;
        ASSERT_EQ(ReadDrillFile(reference, path), ReadResult::Read) << path;
        PlainOptimizeOrder(reference);
        for (const bool optimize : {false, true}) {
            std::vector<std::string> argv = {CLI_PATH, "info", path, "--as-window"};
            if (optimize)
                argv.push_back("--optimize");
            const ProcessResult run = RunProgram(argv);
            ASSERT_EQ(run.status, 0) << path << ": " << run.err;
            const std::vector<std::string> lines = Lines(run.out);
            // A title, a heading, one row per tool and three total lines.
            EXPECT_EQ(lines.size(), size_t(fileOrder.GetSize()) + 5) << path << "\n" << run.out;
            EXPECT_EQ(FieldAfter(lines, "travel in file order"), FormatC("%.3f", JobTravel(fileOrder))) << path;
            EXPECT_EQ(FieldAfter(lines, "travel greedy"), FormatC("%.3f", JobTravel(reference))) << path;
        }
    }
}

// The file's reading: every move of the machine goes to some tool's hole,
// slot end or route point, so the tools' travel adds up to the total, in
// file order and in the order optimize --greedy writes (where it writes the
// file): the sum does not depend on the order, and WriteBackCorpusFile runs
// info's search on every corpus file.
TEST(DumpInfoCli, InfoToolTravelAddsUpToTheTotalOnEveryCorpusFile)
{
    for (const std::string& path : CorpusFiles()) {
        for (const bool optimize : {false, true}) {
            // --greedy in both: without it info searches for its figure of
            // the optimized travel, which neither table needs.
            std::vector<std::string> argv = {CLI_PATH, "info", path, "--greedy"};
            if (optimize)
                argv.push_back("--optimize");
            const ProcessResult run = RunProgram(argv);
            if (run.status != 0)
                continue; // refused by the reading: ReadingCliTest
            const std::vector<std::string> lines = Lines(run.out);
            if (optimize && FieldAfter(lines, "travel optimized") == "none,")
                continue; // refused by optimize: WriteBackCorpusTest
            const std::string total = FieldAfter(lines, optimize ? "travel greedy" : "travel in file order");
            double sum = 0.0;
            int rows = 0;
            bool inTable = false;
            for (const std::string& line : lines) {
                if (line.rfind("total", 0) == 0)
                    break;
                if (inTable) {
                    sum += ParseDecimal(line.substr(line.find_last_of(' ') + 1));
                    ++rows;
                }
                inTable |= line.rfind("tool diameter", 0) == 0;
            }
            EXPECT_NEAR(sum, ParseDecimal(total), 0.0005 * (rows + 1)) << path << "\n" << run.out;
        }
    }
}

// Tool 1 ends at (10, 10); tool 2 then costs 9 + 8 + 4 in file order and
// 2 + 4 + 4 after the greedy pass: 31 mm against 20 mm, 35.5 % saved.
const char kTwoTools[] = "M48\nMETRIC,TZ\nT1C0.500\nT2C1.000\n%\n"
                         "T1\nX10000Y10000\nT2\nX1000Y1000\nX9000Y8000\nX5000Y5000\nM30\n";

TEST(DumpInfoCli, InfoPrintsTheTravelOfEachToolFromWhereThePreviousEnded)
{
    CScratchDir dir;
    const std::string path = dir.Write("two-tools.drl", kTwoTools);
    struct Row {
        const char* flag;
        std::string expected;
    };
    const std::string totals = "travel in file order            31.000 mm\n"
                               "travel greedy                   20.000 mm\n"
                               "saving                            35.5 %\n";
    const Row rows[] = {
        {"", "order: file\n"
             "tool diameter     holes          travel\n"
             "T01     0.500         1          10.000\n"
             "T02     1.000         3          21.000\n" +
                 totals},
        {"--optimize", "order: optimized\n"
                       "tool diameter     holes          travel\n"
                       "T01     0.500         1          10.000\n"
                       "T02     1.000         3          10.000\n" +
                           totals},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {CLI_PATH, "info", path, "--as-window"};
        if (*row.flag)
            argv.push_back(row.flag);
        const ProcessResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, row.expected) << row.flag;
        EXPECT_EQ(run.err, "");
    }
}

// A travel too long for a double is printed as "inf", and no saving is
// worked out from it (it would read "-nan %"). Only the window's reading
// takes numbers with an exponent, which such coordinates need.
TEST(DumpInfoCli, InfoPrintsAnInfiniteTravelAsInfWithoutASaving)
{
    const std::string path = std::string(TEST_DATA_DIR) + "/travel-overflow.drl";
    for (const char* flag : {"", "--optimize"}) {
        std::vector<std::string> argv = {CLI_PATH, "info", path, "--as-window"};
        if (*flag)
            argv.push_back(flag);
        const ProcessResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        EXPECT_EQ(FieldAfter(lines, "travel in file order"), "inf") << run.out;
        EXPECT_NE(FieldAfter(lines, "travel greedy"), "inf") << run.out;
        EXPECT_EQ(run.out.find("saving"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out;
    }
}

TEST(DumpInfoCli, InfoRejectsWrongUsage)
{
    CScratchDir dir;
    const std::string path = dir.Write("two-tools.drl", kTwoTools);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    const Row rows[] = {
        {"no file", {"info"}, 2},
        {"two files", {"info", path, path}, 2},
        {"unknown option", {"info", "--fast", path}, 2},
        // The window orders by the greedy pass alone.
        {"a search in the window's reading", {"info", path, "--as-window", "--improve=5"}, 2},
        {"a search and none", {"info", path, "--greedy", "--improve"}, 2},
        {"missing file", {"info", dir.Path() + "/missing.drl"}, 1},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {CLI_PATH};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const ProcessResult run = RunProgram(argv);
        EXPECT_EQ(run.status, row.status) << row.name;
        EXPECT_EQ(run.out, "") << row.name;
        EXPECT_FALSE(run.err.empty()) << row.name;
    }
}

} // namespace
