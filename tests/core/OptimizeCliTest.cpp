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

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/DrillWriter.h"
#include "model/Improve.h"
#include "model/JobText.h"
#include "model/Travel.h"
#include "platform/Numbers.h"
#include "tests/support/TestCases.h"

namespace {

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

std::vector<std::string> Folder(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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
        const std::string dump = RunProgram({CLI_PATH, "dump", out}).out;
        EXPECT_EQ(dump, FormatJobDump(*expected));
        if (!improve) {
            EXPECT_EQ(dump, RunProgram({CLI_PATH, "dump", in, "--optimize"}).out);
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

// Each row prepares OUT, runs the command and says whether the file OUT
// names (links followed) must end up optimised or everything exactly as it
// was. A symbolic link at OUT always stays, and so does a special file.
struct RefusalCase : NamedCase {
    std::vector<std::string> flags;
    // Returns OUT; may create it, and what it names.
    std::function<std::string(const CScratchDir&, const std::string& in)> prepare;
    int status;
    bool replaced;         // what OUT names holds the optimised job afterwards
    const char* errorText; // part of the message on standard error
    const char* created;   // a file the write creates, relative to the folder
};

std::string Existing(const CScratchDir& dir, const std::string&)
{
    return dir.Write("out.drl", "M48\nT9C1\n%\nT9\nX1Y1\nM30\n");
}

std::string SameName(const CScratchDir&, const std::string& in)
{
    return in;
}

std::string OtherSpelling(const CScratchDir& dir, const std::string&)
{
    return dir.Path() + "/./in.drl";
}

std::string HardLink(const CScratchDir& dir, const std::string& in)
{
    const std::string link = dir.Path() + "/link.drl";
    EXPECT_EQ(::link(in.c_str(), link.c_str()), 0);
    return link;
}

std::string Symlink(const CScratchDir& dir, const std::string& target)
{
    const std::string link = dir.Path() + "/link.drl";
    EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    return link;
}

std::string LinkToIn(const CScratchDir& dir, const std::string&)
{
    return Symlink(dir, "in.drl"); // relative: resolved from the link's folder
}

std::string LinkElsewhere(const CScratchDir& dir, const std::string& in)
{
    EXPECT_EQ(mkdir((dir.Path() + "/elsewhere").c_str(), 0755), 0);
    Existing(dir, in);
    EXPECT_EQ(rename((dir.Path() + "/out.drl").c_str(), (dir.Path() + "/elsewhere/out.drl").c_str()), 0);
    return Symlink(dir, dir.Path() + "/elsewhere/out.drl");
}

std::string DanglingLink(const CScratchDir& dir, const std::string&)
{
    EXPECT_EQ(mkdir((dir.Path() + "/elsewhere").c_str(), 0755), 0);
    return Symlink(dir, "elsewhere/new.drl");
}

std::string Fifo(const CScratchDir& dir, const std::string&)
{
    const std::string fifo = dir.Path() + "/fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    return fifo;
}

std::string LinkToFifo(const CScratchDir& dir, const std::string& in)
{
    return Symlink(dir, Fifo(dir, in));
}

// A device node of its own with /dev/null's numbers, so that the system's
// /dev/null is never at stake. Needs root; empty without it.
std::string Device(const CScratchDir& dir, const std::string&)
{
    const std::string node = dir.Path() + "/null";
    struct stat st;
    if (stat("/dev/null", &st) != 0 || mknod(node.c_str(), S_IFCHR | 0666, st.st_rdev) != 0)
        return "";
    return node;
}

std::string Directory(const CScratchDir& dir, const std::string&)
{
    const std::string sub = dir.Path() + "/sub";
    EXPECT_EQ(mkdir(sub.c_str(), 0755), 0);
    return sub;
}

std::string MissingFolder(const CScratchDir& dir, const std::string&)
{
    return dir.Path() + "/no/such/folder/out.drl";
}

std::string FolderIsAFile(const CScratchDir& dir, const std::string&)
{
    return dir.Write("plain", "x") + "/out.drl";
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

// Every entry under the folder, with its type and, for a link, its target.
std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        const auto status = entry.symlink_status();
        std::string kind = std::to_string(int(status.type()));
        if (std::filesystem::is_symlink(status))
            kind += " -> " + std::filesystem::read_symlink(entry.path()).string();
        entries.push_back(name + " " + kind);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

class OptimizeRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OptimizeRefusalTest, KeepsOrReplacesAsAsked)
{
    const RefusalCase& c = GetParam();
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 50);
    const std::string inBefore = ReadWholeFile(in);
    const std::vector<ToolSummary> optimised = ExpectedTools(in, false);
    const std::string out = c.prepare(dir, in);
    if (out.empty())
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    const bool regularBefore = std::filesystem::is_regular_file(out);
    const std::string before = regularBefore ? ReadWholeFile(out) : "";
    std::vector<std::string> entries = Tree(dir.Path());

    std::vector<std::string> argv = {CLI_PATH, "optimize", in, "-o", out};
    argv.insert(argv.end(), c.flags.begin(), c.flags.end());
    const ProcessResult run = RunProgram(argv);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
    if (c.replaced) {
        const std::unique_ptr<CDrillData> written = Load(out);
        EXPECT_TRUE(SameTools(SummarizeTools(*written), optimised));
    } else {
        if (regularBefore) {
            EXPECT_EQ(ReadWholeFile(out), before);
        }
        EXPECT_EQ(ReadWholeFile(in), inBefore);
        EXPECT_EQ(run.out, "");
    }
    if (c.created) {
        entries.push_back(std::string(c.created) + " " +
                          std::to_string(int(std::filesystem::file_type::regular)));
        std::sort(entries.begin(), entries.end());
    }
    EXPECT_EQ(Tree(dir.Path()), entries) << "an entry was left behind, removed or changed in kind";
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
