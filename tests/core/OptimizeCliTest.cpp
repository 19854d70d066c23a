// pertolan-cli optimize: what it writes, what it prints, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "OutTargets.h"
#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/DrillWriter.h"
#include "model/Improve.h"
#include "model/JobText.h"
#include "model/Travel.h"
#include "platform/Numbers.h"
#include "tests/support/TestCases.h"

namespace {

using namespace out_target;

// A job with several tools whose file order is far from short, written with
// our own writer so that its coordinates are whole thousandths.
std::string WriteInput(const CScratchDir& dir, const std::string& name, int pointsPerTool)
{
    std::mt19937 random(5);
    CDrillData job;
    for (int t = 0; t < 3; ++t) {
        CDrillTool tool(t + 1, 0.5 + 0.25 * t);
        for (int j = 0; j < pointsPerTool; ++j)
            tool.Add(CDrillPoint(double(random() % 200000) * 0.001, double(random() % 150000) * 0.001));
        job.AddTool(tool);
    }
    const std::string path = dir.Path() + "/" + name;
    std::string problem;
    if (WriteDrillFile(job, path, false, problem) != WriteResult::Written)
        ADD_FAILURE() << problem;
    return path;
}

std::unique_ptr<CDrillData> Load(const std::string& path)
{
    auto job = std::make_unique<CDrillData>();
    EXPECT_EQ(ReadDrillFile(*job, path), ReadResult::Read) << path;
    return job;
}

std::vector<ToolSummary> ExpectedTools(const std::string& in, bool improve)
{
    const std::unique_ptr<CDrillData> job = Load(in);
    job->OptimizeOrder();
    if (improve)
        ImproveOrder(*job);
    return SummarizeTools(*job);
}

TEST(OptimizeCli, WritesTheOptimisedJobAndPrintsTheTravel)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 300);
    for (const bool improve : {false, true}) {
        const std::string out = dir.Path() + (improve ? "/improved.drl" : "/greedy.drl");
        std::vector<std::string> argv = {CLI_PATH, "optimize", in, "-o", out};
        if (improve)
            argv.push_back("--improve");
        const ProcessResult run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");

        const std::unique_ptr<CDrillData> written = Load(out);
        EXPECT_TRUE(SameTools(SummarizeTools(*written), ExpectedTools(in, improve)));

        // The written file's dump is the optimised input's dump.
        const std::unique_ptr<CDrillData> expected = Load(in);
        const double fileOrder = JobTravel(*expected);
        expected->OptimizeOrder();
        const double greedy = JobTravel(*expected);
        if (improve)
            ImproveOrder(*expected);
        const std::string dump = RunProgram({CLI_PATH, "dump", out, "--as-window"}).out;
        EXPECT_EQ(dump, FormatJobDump(*expected));
        if (!improve) {
            EXPECT_EQ(dump, RunProgram({CLI_PATH, "dump", in, "--optimize", "--as-window"}).out);
        }

        EXPECT_NE(run.out.find("travel in file order"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(FormatC("%.3f", fileOrder)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(FormatC("%.3f", greedy)), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("travel improved") != std::string::npos, improve) << run.out;
        if (improve) {
            EXPECT_NE(run.out.find(FormatC("%.3f", JobTravel(*expected))), std::string::npos) << run.out;
        }
    }
}

const std::vector<RefusalCase>& RefusalCases()
{
    const char* notRegular = "is not a regular file";
    // clang-format off
    static const std::vector<RefusalCase> cases = {
        {"existing_out",              {},          Existing,      1, false, "exists; use --force",  nullptr},
        {"existing_out_forced",       {"--force"}, Existing,      0, true,  "",                     nullptr},
        {"out_is_in",                 {},          SameName,      1, false, "is the input file",    nullptr},
        {"out_is_in_spelt_else",      {},          OtherSpelling, 1, false, "is the input file",    nullptr},
        {"out_is_hard_link_to_in",    {},          HardLink,      1, false, "is the input file",    nullptr},
        {"out_is_in_forced",          {"--force"}, SameName,      0, true,  "",                     nullptr},
        {"link_to_in",                {},          LinkToIn,      1, false, "is the input file",    nullptr},
        {"link_to_in_forced",         {"--force"}, LinkToIn,      0, true,  "",                     nullptr},
        {"link_elsewhere",            {},          LinkElsewhere, 1, false, "exists; use --force",  nullptr},
        {"link_elsewhere_forced",     {"--force"}, LinkElsewhere, 0, true,  "",                     nullptr},
        {"dangling_link",             {},          DanglingLink,  1, false, "exists; use --force",  nullptr},
        {"dangling_link_forced",      {"--force"}, DanglingLink,  0, true,  "",                     "elsewhere/new.drl"},
        {"fifo",                      {},          Fifo,          1, false, notRegular,             nullptr},
        {"fifo_forced",               {"--force"}, Fifo,          1, false, notRegular,             nullptr},
        {"link_to_fifo_forced",       {"--force"}, LinkToFifo,    1, false, notRegular,             nullptr},
        {"device",                    {},          Device,        1, false, notRegular,             nullptr},
        {"device_forced",             {"--force"}, Device,        1, false, notRegular,             nullptr},
        {"directory",                 {},          Directory,     1, false, notRegular,             nullptr},
        {"directory_forced",          {"--force"}, Directory,     1, false, notRegular,             nullptr},
        {"missing_folder",            {},          MissingFolder, 1, false, "cannot create",        nullptr},
        {"folder_is_a_file",          {"--force"}, FolderIsAFile, 1, false, "cannot create",        nullptr},
    };
    // clang-format on
    return cases;
}

class OptimizeRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OptimizeRefusalTest, KeepsOrReplacesAsAsked)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 50);
    const std::vector<ToolSummary> optimised = ExpectedTools(in, false);
    CheckRefusalCase(GetParam(), dir, {CLI_PATH, "optimize", in}, [&](const std::string& out) {
        const std::unique_ptr<CDrillData> written = Load(out);
        EXPECT_TRUE(SameTools(SummarizeTools(*written), optimised));
    });
}

INSTANTIATE_TEST_SUITE_P(OptimizeCli, OptimizeRefusalTest, ::testing::ValuesIn(RefusalCases()), CaseName());

// The output is larger than the file size limit, so the write fails half
// way: exit status 1, a message, the old OUT as it was, no temporary file.
TEST(OptimizeCli, WriteErrorKeepsTheOldOutput)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 3000);
    const std::string out = Existing(dir, in);
    const std::string before = ReadWholeFile(out);
    const ProcessResult run = RunProgram({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
                                          CLI_PATH, "optimize", in, "-o", out, "--force"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(out), before);
    EXPECT_EQ(Folder(dir.Path()), (std::vector<std::string>{"in.drl", "out.drl"}));
}

// A travel too long for a double is printed as "inf", and no saving is
// worked out from it (it would read "-nan %"); the file is written all the same.
TEST(OptimizeCli, InfiniteTravelIsPrintedAsInfWithoutASaving)
{
    CScratchDir dir;
    const std::string in = std::string(TEST_DATA_DIR) + "/travel-overflow.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", dir.Path() + "/out.drl", "--improve"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("travel in file order               inf mm\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("travel improved"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("saving"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out;
    EXPECT_TRUE(SameTools(SummarizeTools(*Load(dir.Path() + "/out.drl")), ExpectedTools(in, true)));
}

TEST(OptimizeCli, UsageErrors)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 5);
    const std::string out = dir.Path() + "/out.drl";
    const std::vector<std::vector<std::string>> rows = {
        {in},                                  // no -o
        {in, "-o"},                            // -o without a value
        {"-o", out},                           // no input
        {in, in, "-o", out},                   // two inputs
        {in, "-o", out, "--improve="},         // an empty limit is no limit given
        {in, "-o", out, "--improve=0"},        // not positive
        {in, "-o", out, "--improve=-1"},
        {in, "-o", out, "--improve=ten"},
        {in, "-o", out, "--improve=1e3"},      // plain decimals only
        {in, "-o", out, "--fast"},             // unknown option
    };
    for (const std::vector<std::string>& args : rows) {
        std::vector<std::string> argv = {CLI_PATH, "optimize"};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult run = RunProgram(argv);
        std::string line;
        for (const std::string& a : args)
            line += a + " ";
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_FALSE(run.err.empty()) << line;
        EXPECT_FALSE(std::filesystem::exists(out)) << line;
    }
}

TEST(OptimizeCli, TimeBudgetStillWritesAFileThatReadsBack)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 400);
    const std::string out = dir.Path() + "/out.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out, "--improve=0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::unique_ptr<CDrillData> written = Load(out);
    const std::unique_ptr<CDrillData> greedy = Load(in);
    greedy->OptimizeOrder();
    // Whatever the clock allowed: the same holes per tool, no longer a path.
    EXPECT_LE(JobTravel(*written), JobTravel(*greedy));
    ASSERT_EQ(written->GetSize(), greedy->GetSize());
    for (int t = 0; t < greedy->GetSize(); ++t) {
        auto sorted = [](const CDrillTool& tool) {
            std::vector<std::pair<double, double>> v;
            for (int j = 0; j < tool.GetSize(); ++j)
                v.emplace_back(tool.m_pData[j].x, tool.m_pData[j].y);
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(*written->GetTool(t)), sorted(*greedy->GetTool(t))) << "tool " << t;
    }
}

// A limit too long to wait for is no limit: the search runs to its end, as
// without one, and does not say the time was up (a deadline that overflowed
// the clock once stopped it at once).
TEST(OptimizeCli, HugeTimeBudgetRunsTheWholeSearch)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 300);
    const std::vector<ToolSummary> unlimited = ExpectedTools(in, true);
    for (const char* seconds : {"10000000000", "99999999999999999999.5"}) {
        const std::string out = dir.Path() + "/out-" + seconds + ".drl";
        const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out, std::string("--improve=") + seconds});
        ASSERT_EQ(run.status, 0) << seconds << ": " << run.err;
        EXPECT_EQ(run.out.find("stopped"), std::string::npos) << seconds << ":\n" << run.out;
        EXPECT_TRUE(SameTools(SummarizeTools(*Load(out)), unlimited)) << seconds;
    }
}

TEST(OptimizeCli, UnreadableInputFails)
{
    CScratchDir dir;
    const std::string out = dir.Path() + "/out.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", dir.Path() + "/missing.drl", "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.drl"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A 32 MB input cut to a third while the command reads it (as a copy that
// is still running would be): exit 1 with the read failure, nothing written
// and no travel printed.
TEST(OptimizeCli, InputCutWhileReadFailsAndWritesNothing)
{
    std::string text = "T1\n";
    for (int i = 0; i < 2000000; ++i)
        text += "X" + std::to_string(100000 + i % 900000) + "Y2000\n";
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", text);
    const std::string out = dir.Path() + "/out.drl";
    bool cut = false;
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out},
                                         [&](pid_t child) {
                                             cut = ChangeWhileRead(child, in, [&] { TruncateFile(in, off_t(text.size() / 3)); });
                                         });
    ASSERT_TRUE(cut) << "the command was not seen part-way through its input";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Folder(dir.Path()), std::vector<std::string>{"in.drl"});
}

} // namespace
