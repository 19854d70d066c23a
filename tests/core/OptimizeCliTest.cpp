// pertolan-cli optimize: what it writes, what it prints, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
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
    // Returns OUT; may create it, and what it names. Empty, with the reason
    // in `skip`, where the system cannot make it.
    std::function<std::string(const CScratchDir&, const std::string& in, std::string& skip)> prepare;
    int status;
    bool replaced;         // what OUT names holds the optimised job afterwards
    const char* errorText; // part of the message on standard error
    const char* created;   // a file the write creates, relative to the folder
};

std::string Existing(const CScratchDir& dir, const std::string&, std::string&)
{
    return dir.Write("out.drl", "M48\nT9C1\n%\nT9\nX1Y1\nM30\n");
}

std::string SameName(const CScratchDir&, const std::string& in, std::string&)
{
    return in;
}

std::string OtherSpelling(const CScratchDir& dir, const std::string&, std::string&)
{
    return dir.Path() + "/./in.drl";
}

std::string HardLink(const CScratchDir& dir, const std::string& in, std::string&)
{
    const std::string link = dir.Path() + "/link.drl";
    std::filesystem::create_hard_link(FsPath(in), FsPath(link));
    return link;
}

std::string Symlink(const CScratchDir& dir, const std::string& target, std::string& skip)
{
    const std::string link = dir.Path() + "/link.drl";
    if (MakeSymlink(target, link))
        return link;
    skip = "symbolic links cannot be made here";
    return "";
}

std::string LinkToIn(const CScratchDir& dir, const std::string&, std::string& skip)
{
    return Symlink(dir, "in.drl", skip); // relative: resolved from the link's folder
}

std::string LinkElsewhere(const CScratchDir& dir, const std::string& in, std::string& skip)
{
    std::filesystem::create_directory(FsPath(dir.Path() + "/elsewhere"));
    Existing(dir, in, skip);
    std::filesystem::rename(FsPath(dir.Path() + "/out.drl"), FsPath(dir.Path() + "/elsewhere/out.drl"));
    return Symlink(dir, dir.Path() + "/elsewhere/out.drl", skip);
}

std::string DanglingLink(const CScratchDir& dir, const std::string&, std::string& skip)
{
    std::filesystem::create_directory(FsPath(dir.Path() + "/elsewhere"));
    return Symlink(dir, "elsewhere/new.drl", skip);
}

std::string Fifo(const CScratchDir& dir, const std::string&, std::string& skip)
{
#ifdef _WIN32
    (void)dir;
    skip = "POSIX only: a FIFO is a POSIX file; Windows pipes are not files in a folder";
    return "";
#else
    (void)skip;
    const std::string fifo = dir.Path() + "/fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    return fifo;
#endif
}

std::string LinkToFifo(const CScratchDir& dir, const std::string& in, std::string& skip)
{
    const std::string fifo = Fifo(dir, in, skip);
    return fifo.empty() ? "" : Symlink(dir, fifo, skip);
}

// A device in the test's own folder, so that the system's devices are never
// at stake: on POSIX a node with /dev/null's numbers (needs root), on
// Windows the null device, which every folder names.
std::string Device(const CScratchDir& dir, const std::string&, std::string& skip)
{
#ifdef _WIN32
    (void)skip;
    return dir.Path() + "/NUL";
#else
    const std::string node = dir.Path() + "/null";
    struct stat st;
    if (stat("/dev/null", &st) != 0 || mknod(node.c_str(), S_IFCHR | 0666, st.st_rdev) != 0) {
        skip = "cannot make a device node here (needs root)";
        return "";
    }
    return node;
#endif
}

std::string Directory(const CScratchDir& dir, const std::string&, std::string&)
{
    const std::string sub = dir.Path() + "/sub";
    std::filesystem::create_directory(FsPath(sub));
    return sub;
}

std::string MissingFolder(const CScratchDir& dir, const std::string&, std::string&)
{
    return dir.Path() + "/no/such/folder/out.drl";
}

std::string FolderIsAFile(const CScratchDir& dir, const std::string&, std::string&)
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
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(folder))) {
        const std::string name = Utf8(entry.path().lexically_relative(FsPath(folder)));
        const auto status = entry.symlink_status();
        std::string kind = std::to_string(int(status.type()));
        if (std::filesystem::is_symlink(status))
            kind += " -> " + Utf8(std::filesystem::read_symlink(entry.path()));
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
    std::string skip;
    const std::string out = c.prepare(dir, in, skip);
    if (out.empty())
        GTEST_SKIP() << skip;
    const bool regularBefore = std::filesystem::is_regular_file(FsPath(out));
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
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a write made to fail half way needs a file size limit (ulimit -f)");
#else
    CScratchDir dir;
    const std::string in = WriteInput(dir, "in.drl", 3000);
    std::string unused;
    const std::string out = Existing(dir, in, unused);
    const std::string before = ReadWholeFile(out);
    const ProcessResult run = RunProgram({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
                                          CLI_PATH, "optimize", in, "-o", out, "--force"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(out), before);
    EXPECT_EQ(Folder(dir.Path()), (std::vector<std::string>{"in.drl", "out.drl"}));
#endif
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
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("on Windows nobody can change the input while it is read; an input open elsewhere "
                        "cannot be opened (PlatformFiles.InputOpenElsewhereCannotBeOpened)");
#else
    std::string text = "T1\n";
    for (int i = 0; i < 2000000; ++i)
        text += "X" + std::to_string(100000 + i % 900000) + "Y2000\n";
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", text);
    const std::string out = dir.Path() + "/out.drl";
    bool cut = false;
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out},
                                         [&](pid_t child) {
                                             cut = ChangeWhileRead(child, in, [&] { ASSERT_TRUE(TruncateFile(in, (long long)text.size() / 3)); });
                                         });
    ASSERT_TRUE(cut) << "the command was not seen part-way through its input";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Folder(dir.Path()), std::vector<std::string>{"in.drl"});
#endif
}

} // namespace
