// Real drill files written by CAD tools, and pertolan-cli's dump of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/JobText.h"

namespace {

// What every successful load guarantees; empty when all hold.
std::string CheckGuarantees(const CDrillData& job)
{
    std::string problems;
    if (job.m_nSelTool != -1)
        problems += "selected tool is not -1\n";
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool seeded = false;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() == 0)
            problems += "tool " + std::to_string(t) + " has no points\n";
        if (!std::isfinite(tool.m_dDiameter))
            problems += "tool " + std::to_string(t) + " diameter is not finite\n";
        for (int j = 0; j < tool.GetSize(); ++j) {
            const CDrillPoint p = tool.GetAt(j);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                problems += "a point of tool " + std::to_string(t) + " is not finite\n";
                continue;
            }
            if (!seeded) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                seeded = true;
            }
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    if (job.m_ptMin.x != minX || job.m_ptMin.y != minY || job.m_ptMax.x != maxX || job.m_ptMax.y != maxY)
        problems += "box is not the per-axis minimum and maximum of the points\n";
    return problems;
}

} // namespace

TEST(Corpus, EveryFileLoadsAndKeepsTheGuarantees)
{
    const std::vector<std::string> files = CorpusFiles();
    ASSERT_GE(files.size(), 30u) << "corpus missing at " << CORPUS_DIR;
    int withTools = 0;
    for (const std::string& path : files) {
        CDrillData job;
        FillKnownJob(job);
        ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read) << path;
        EXPECT_EQ(CheckGuarantees(job), "") << path;
        withTools += job.GetSize() > 0;
    }
    // Nearly every real file has holes; a reader that drops them all fails here.
    EXPECT_GE(withTools, int(files.size()) - 3);
}

TEST(Corpus, CliDumpMatchesFormatJobDumpForEveryFile)
{
    for (const std::string& path : CorpusFiles()) {
        CDrillData job;
        ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read) << path;
        const ProcessResult run = RunProgram({CLI_PATH, "dump", path, "--as-window"});
        EXPECT_EQ(run.status, 0) << path;
        // A file that gives no holes (a binary file, a header alone) is warned about.
        EXPECT_EQ(run.err, job.GetSize() > 0 ? "" : "pertolan-cli: " + path + ": warning: no holes found\n") << path;
        EXPECT_EQ(run.out, FormatJobDump(job)) << path;
    }
}

// Dumps checked by hand against the files' text: tool numbers, diameters,
// modal coordinates, the points a G93 origin line adds, the tools FMAT and
// T0 create and drop.
TEST(Corpus, DumpsMatchTheCheckedExpectedOutputs)
{
    const std::vector<std::string> names = {
        "gerbv__thruhole.tap",
        "gerbv__ThruHolePlated.ncd",
        "pcb2gcode-slotsmm__slots.drl",
    };
    for (const std::string& name : names) {
        const std::string path = std::string(CORPUS_DIR) + "/" + name;
        const std::string expected = ReadWholeFile(std::string(TEST_DATA_DIR) + "/expected/" + name + ".dump");
        ASSERT_FALSE(expected.empty()) << name;
        CDrillData job;
        ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read) << name;
        EXPECT_EQ(FormatJobDump(job), expected) << name;
        const ProcessResult run = RunProgram({CLI_PATH, "dump", path, "--as-window"});
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out, expected) << name;
    }
}

TEST(Cli, FailuresAndUsage)
{
    CScratchDir dir;
    const std::string missing = dir.Path() + "/missing.drl";
    const std::string good = std::string(TEST_DATA_DIR) + "/crlf.drl";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        bool stdoutEmpty;
    };
    const std::vector<Row> rows = {
        {"missing file", {"dump", missing}, 1, true},
        {"directory", {"dump", dir.Path()}, 1, true},
        {"no command", {}, 2, true},
        {"dump without a file", {"dump"}, 2, true},
        {"dump with two files", {"dump", good, good}, 2, true},
        {"unknown option", {"dump", "--bogus", good}, 2, true},
        {"unknown command", {"bogus"}, 2, true},
        {"help", {"--help"}, 0, false},
        {"help of dump", {"dump", "--help"}, 0, false},
        {"a file that loads", {"dump", good}, 0, false},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {CLI_PATH};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const ProcessResult run = RunProgram(argv);
        EXPECT_EQ(run.status, row.status) << row.name;
        EXPECT_EQ(run.out.empty(), row.stdoutEmpty) << row.name << ": " << run.out;
        if (row.status != 0) {
            EXPECT_FALSE(run.err.empty()) << row.name;
        }
    }
}

TEST(Cli, CannotOpenIsOneLineNamingTheFile)
{
    CScratchDir dir;
    for (const std::string& path : {dir.Path() + "/missing.drl", dir.Path()}) {
        const ProcessResult run = RunProgram({CLI_PATH, "dump", path});
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.out, "") << path;
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
}

TEST(Cli, HelpListsTheDumpCommand)
{
    const ProcessResult run = RunProgram({CLI_PATH, "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("dump"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}
