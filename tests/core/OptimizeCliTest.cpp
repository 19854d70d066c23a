// pertolan-cli optimize: what it writes, what it prints, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OutTargets.h"
#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "model/Travel.h"
#include "path/Improve.h"
#include "platform/Numbers.h"
#include "tests/support/TestCases.h"

namespace {

using namespace out_target;

// A file of three tools whose file order is far from short, in whole
// micrometres under a stated format, so that every reading agrees on it.
std::string WriteInput(const CScratchDir& dir, const std::string& name, int pointsPerTool)
{
    std::mt19937 random(5);
    std::string text = "M48\nMETRIC,TZ,000.000\nT1C0.500\nT2C0.750\nT3C1.000\n%\n";
    for (int t = 1; t <= 3; ++t) {
        text += "T" + std::to_string(t) + "\n";
        for (int j = 0; j < pointsPerTool; ++j)
            text += "X" + std::to_string(random() % 200000) + "Y" + std::to_string(random() % 150000) + "\n";
    }
    return dir.Write(name, text + "M30\n");
}

// The file's own reading of a drill file as a job.
std::unique_ptr<CDrillData> Load(const std::string& path)
{
    auto job = std::make_unique<CDrillData>();
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonFile(path, CReadOptions(), reading), EExcellonResult::Read) << path;
    ToDrillData(reading, *job);
    return job;
}

// One block per tool, in the order of the tools: the write-back orders each
// as the job's passes do.
std::vector<ToolSummary> ExpectedTools(const std::string& in, bool improve)
{
    const std::unique_ptr<CDrillData> job = Load(in);
    job->OptimizeOrder();
    if (improve)
        ImproveOrder(*job);
    return SummarizeTools(*job);
}

// By default the greedy pass and then the local search, which a bare
// --improve (its old spelling) also asks for, on any number of threads;
// --greedy the pass alone.
TEST(OptimizeCli, WritesTheOptimisedJobAndPrintsTheTravel)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 300);
    for (const char* option : {"", "--improve", "--threads=3", "--greedy"}) {
        const bool searched = std::string(option) != "--greedy";
        const std::string out = dir.Path() + "/out" + option + ".drl";
        std::vector<std::string> argv = {CLI_PATH, "optimize", in, "-o", out};
        if (*option)
            argv.push_back(option);
        const ProcessResult run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");

        const std::unique_ptr<CDrillData> written = Load(out);
        EXPECT_TRUE(SameTools(SummarizeTools(*written), ExpectedTools(in, searched))) << option;

        const std::unique_ptr<CDrillData> expected = Load(in);
        const double fileOrder = JobTravel(*expected);
        expected->OptimizeOrder();
        const double greedy = JobTravel(*expected);
        if (searched)
            ImproveOrder(*expected);
        EXPECT_NE(run.out.find("travel in file order  " + FormatC("%16.3f", fileOrder)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("travel greedy         " + FormatC("%16.3f", greedy)), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("travel optimized      " + FormatC("%16.3f", JobTravel(*expected))) != std::string::npos,
                  searched)
            << run.out;
        EXPECT_LT(JobTravel(*expected), fileOrder);
    }
}

class OptimizeRefusalTest : public ::testing::TestWithParam<RefusalCase>
{};

TEST_P(OptimizeRefusalTest, KeepsOrReplacesAsAsked)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 50);
    const std::vector<ToolSummary> optimised = ExpectedTools(in, true);
    CheckRefusalCase(GetParam(), dir, {CLI_PATH, "optimize", in}, [&](const std::string& out) {
        const std::unique_ptr<CDrillData> written = Load(out);
        EXPECT_TRUE(SameTools(SummarizeTools(*written), optimised));
    });
}

INSTANTIATE_TEST_SUITE_P(OptimizeCli, OptimizeRefusalTest,
                         ::testing::ValuesIn(OutTargetCases(EInputOut::ReplacedWhenForced)), CaseName());

// The output is larger than the file size limit, so the write fails half
// way: exit status 1, a message, the old OUT as it was, no temporary file.
TEST(OptimizeCli, WriteErrorKeepsTheOldOutput)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a write made to fail half way needs a file size limit (ulimit -f)");
#else
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 3000);
    std::string unused;
    const std::string out = Existing(dir, in, unused);
    const std::string before = ReadWholeFile(out);
    const ProcessResult run = RunProgram({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", CLI_PATH,
                                          "optimize", in, "-o", out, "--force"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(out), before);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"in.drl", "out.drl"}));
#endif
}

TEST(OptimizeCli, UsageErrors)
{
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 5);
    const std::string out = dir.Path() + "/out.drl";
    const std::vector<std::vector<std::string>> rows = {
        {in},                           // no -o
        {in, "-o"},                     // -o without a value
        {"-o", out},                    // no input
        {in, in, "-o", out},            // two inputs
        {in, "-o", out, "--improve="},  // an empty limit is no limit given
        {in, "-o", out, "--improve=0"}, // not positive
        {in, "-o", out, "--improve=-1"},
        {in, "-o", out, "--improve=ten"},
        {in, "-o", out, "--improve=1e3"}, // plain decimals only
        {in, "-o", out, "--threads", "0"},
        {in, "-o", out, "--threads", "two"},
        {in, "-o", out, "--threads="},
        {in, "-o", out, "--fast"}, // unknown option
        {in, "-o", out, "--greedy", "--improve=5"},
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
        const ProcessResult run =
            RunProgram({CLI_PATH, "optimize", in, "-o", out, std::string("--improve=") + seconds});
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
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("on Windows nobody can change the input while it is read; an input open elsewhere cannot be "
                        "opened (InputFile.FileOpenElsewhereCannotBeOpened)");
#else
    std::string text = "T1\n";
    for (int i = 0; i < 2000000; ++i)
        text += "X" + std::to_string(100000 + i % 900000) + "Y2000\n";
    CScratchDir dir;
    const std::string in = dir.Path() + "/in.drl";
    const std::string out = dir.Path() + "/out.drl";
    // The command reads the file in a few milliseconds; on a busy machine
    // the watcher may only look again once it is done. Each try starts from
    // the whole file, until one is seen part-way.
    bool cut = false;
    ProcessResult run;
    for (int attempt = 0; attempt < 20 && !cut; ++attempt) {
        dir.Write("in.drl", text);
        run = RunProgram({CLI_PATH, "optimize", in, "-o", out}, [&](pid_t child) {
            cut = ChangeWhileRead(child, in, [&] { ASSERT_TRUE(TruncateFile(in, (long long)text.size() / 3)); });
        });
        if (!cut)
            std::filesystem::remove(out);
    }
    ASSERT_TRUE(cut) << "the command was never seen part-way through its input";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"});
#endif
}

// The reading options choose the geometry that orders the holes; the text
// written is the file's own in every case. Under leading zeros X15 is 15
// inches, X0015 0.15 and X9 90; under trailing zeros, and in the window's
// geometry, X15 and X0015 are one place and X9 is nearest the origin. In
// the greedy order, which the window's Optimize makes.
TEST(OptimizeCli, ReadingOptionsChooseTheGeometry)
{
    const std::string header = "M48\nINCH\nT1C0.020\n%\nT1\n";
    const std::string body = "X15Y15\nX0015Y0015\nX9Y9\n";
    struct {
        const char* flag;
        const char* written;
    } const rows[] = {
        {"--zeros=LZ", "X0015Y0015\nX15Y15\nX9Y9\n"},
        {"--zeros=TZ", "X9Y9\nX0015Y0015\nX15Y15\n"},
        {"--as-window", "X9Y9\nX0015Y0015\nX15Y15\n"},
    };
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", header + body + "M30\n");
    for (const auto& row : rows) {
        const std::string out = dir.Path() + "/out" + row.flag + ".drl";
        const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out, row.flag, "--greedy"});
        ASSERT_EQ(run.status, 0) << row.flag << ": " << run.err;
        EXPECT_EQ(ReadWholeFile(out), header + row.written + "M30\n") << row.flag;
    }
    // One block, nothing kept: the window's reading of OUT is its optimised job.
    EXPECT_EQ(RunProgram({CLI_PATH, "dump", dir.Path() + "/out--as-window.drl", "--as-window"}).out,
              RunProgram({CLI_PATH, "dump", in, "--as-window", "--optimize"}).out);
}

// Nearest first from the origin goes to X1, back to X-2 and out to X4.5:
// 11 mm where the file's order is 8.5. OUT keeps the file's order, and the
// summary says so; the slot after them starts where the file's order ends.
TEST(OptimizeCli, NeverWritesALongerPathThanTheFilesOrder)
{
    CScratchDir dir;
    const std::string body = "T1\nX-2000Y0\nX1000Y0\nX4500Y0\nT2\nX10000Y0G85X12000Y0\nM30\n";
    const std::string header = "M48\nMETRIC,TZ,000.000\nT1C0.5\nT2C0.6\n%\n";
    const std::string in = dir.Write("in.drl", header + body);
    const std::string out = dir.Path() + "/out.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out, "--greedy"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "T1 keeps the file's order in lines 7 to 9: the new one is longer\n"
                       "travel in file order            16.000 mm\n"
                       "travel greedy                   16.000 mm\n"
                       "saving                             0.0 %\n");
    EXPECT_EQ(ReadWholeFile(out), header + body);
    // The search finds nothing shorter either.
    const ProcessResult searched = RunProgram({CLI_PATH, "optimize", in, "-o", out, "--force"});
    ASSERT_EQ(searched.status, 0) << searched.err;
    EXPECT_NE(searched.out.find("travel optimized                16.000 mm\n"), std::string::npos) << searched.out;
    EXPECT_EQ(ReadWholeFile(out), header + body);
}

// Files whose holes no reordering can move faithfully: refused whole, at the
// line that says why, with nothing written.
struct ConstructCase : NamedCase {
    std::string input;
    int line;
    const char* says; // part of the message: the construct, or what to do
};

const std::string kOneTool = "M48\nMETRIC,TZ,000.000\nT1C0.500\n%\n"; // the body starts on line 5

// clang-format off
const ConstructCase kRefusedConstructs[] = {
    {{"G91"},                 kOneTool + "G91\nT1\nX1000Y0\nX2000Y0\nM30\n",            5, "'G91' sets incremental"},
    {{"IciOn"},               "M48\nMETRIC,TZ,000.000\nICI,ON\nT1C0.500\n%\nT1\nX1000Y0\nM30\n",
                                                                                         3, "absolute coordinates"},
    {{"G91OnAHoleLine"},      kOneTool + "T1\nX1000Y0\nG91X1000Y0\nM30\n",             7, "'G91X1000Y0' sets incremental"},
    {{"M25"},                 kOneTool + "T1\nX1000Y0\nM25\nM30\n",                    7, "M25: expand the patterns"},
    {{"M26"},                 kOneTool + "T1\nX1000Y0\nM26\nM30\n",                    7, "M26"},
    {{"M01"},                 kOneTool + "T1\nX1000Y0\nM01\nM30\n",                    7, "M01"},
    {{"M02"},                 kOneTool + "T1\nX1000Y0\nM02\nM30\n",                    7, "M02"},
    {{"M08"},                 kOneTool + "T1\nX1000Y0\nM08\nM30\n",                    7, "M08"},
    {{"M97"},                 kOneTool + "T1\nX1000Y0\nM97\nM30\n",                    7, "canned text code M97: export the text as holes"},
    {{"M98"},                 kOneTool + "T1\nX1000Y0\nM98\nM30\n",                    7, "canned text code M98: export"},
    {{"M70"},                 kOneTool + "T1\nX1000Y0\nM70\nM30\n",                    7, "M70: mirror the board"},
    {{"M80"},                 kOneTool + "T1\nX1000Y0\nM80\nM30\n",                    7, "M80: mirror"},
    {{"M90"},                 kOneTool + "T1\nX1000Y0\nM90\nM30\n",                    7, "M90: mirror"},
    {{"UnitsAfterAHole"},     kOneTool + "T1\nX1000Y0\nINCH\nX0010Y0\nM30\n",          7, "'INCH' changes the units"},
    {{"M71AfterAHole"},       "M48\nINCH,TZ\nT1C0.020\n%\nT1\nX1000Y0\nM71\nX1000Y0\nM30\n",
                                                                                         7, "'M71' changes the units"},
    {{"ZerosAfterAHole"},     kOneTool + "T1\nX1000Y0\nMETRIC,LZ\nX1000Y0\nM30\n",     7, "export the file in one format"},
    {{"AHoleWithNoTool"},     kOneTool + "X1000Y1000\nT1\nX2000Y0\nM30\n",             5, "no tool selected"},
    // The window's reading takes exponents (its travel can overflow to
    // "inf"); the file's reading, which optimize writes back, does not.
    {{"AnExponent"},          kOneTool + "T1\nX-179769e303\nX179769e303\nM30\n",   6, "unexpected E"},
    {{"CannedTextWithItsText"}, kOneTool + "T1\nX1000Y0\nM97,PCB 1\nM30\n",          7, "canned text code M97"},
    {{"NotText"},             std::string("M48\n\x7f" "ELF\x02\x01\x01\0\0\0", 14),     2, "export it as Excellon text"},
};
// clang-format on

class OptimizeRefusesConstruct : public testing::TestWithParam<ConstructCase>
{};

TEST_P(OptimizeRefusesConstruct, NamesTheFileAndTheLineAndWritesNothing)
{
    const ConstructCase& c = GetParam();
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", c.input);
    const std::string out = dir.Path() + "/out.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(in + ": line " + std::to_string(c.line) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"});
}

INSTANTIATE_TEST_SUITE_P(Rows, OptimizeRefusesConstruct, testing::ValuesIn(kRefusedConstructs), CaseName());

} // namespace
