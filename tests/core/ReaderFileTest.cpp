// Reading whole files: fixtures for line endings and odd bytes, very long
// lines, many tools, reloads, and every way a file can fail to load.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TestSupport.h"
#include "model/DrillReader.h"

namespace {

CDrillPoint P(double x, double y)
{
    return CDrillPoint(x * 0.001, y * 0.001);
}

std::string DataFile(const std::string& name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

// Everything a failed load must leave as it was.
struct JobState {
    std::vector<ToolSummary> tools;
    int selTool, selPoint;
    double minX, minY, maxX, maxY;
};

JobState StateOf(const CDrillData& job)
{
    return {SummarizeTools(job), job.m_nSelTool, job.m_nSelPoint, job.m_ptMin.x,
            job.m_ptMin.y,       job.m_ptMax.x,  job.m_ptMax.y};
}

// Empty when equal, otherwise what differs.
std::string CompareStates(const JobState& a, const JobState& b)
{
    std::string diff;
    if (!SameTools(a.tools, b.tools))
        diff += "tools:\n" + DescribeTools(a.tools) + "vs\n" + DescribeTools(b.tools);
    if (a.selTool != b.selTool || a.selPoint != b.selPoint)
        diff += "selection differs\n";
    if (a.minX != b.minX || a.minY != b.minY || a.maxX != b.maxX || a.maxY != b.maxY)
        diff += "box differs\n";
    return diff;
}

// Runs `check` in a child process that is killed if it blocks for 30 s, so
// that a reader that hangs fails the test instead of stalling it. `check`
// returns an empty string on success, otherwise what went wrong.
std::string RunInChild(const std::function<std::string()>& check)
{
#ifdef _WIN32
    // Windows has no FIFOs and no fork; no open blocks there, so the check
    // runs in this process.
    return check();
#else
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        alarm(30);
        const std::string message = check();
        if (write(pipeFds[1], message.data(), message.size()) < 0)
            _exit(3);
        _exit(message.empty() ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string message;
    char chunk[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0)
        message.append(chunk, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "child killed by signal " + std::to_string(WTERMSIG(status)) +
               (WTERMSIG(status) == SIGALRM ? " (the reader blocked)" : "");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return message.empty() ? "child failed" : message;
    return {};
#endif
}

// Loads `path` into a job that already holds tools, a selection and a box,
// and expects `expected` with the job left exactly as before.
std::string ExpectFailedLoadKeepsJob(const std::string& path, ReadResult expected)
{
    CDrillData job;
    FillKnownJob(job);
    const JobState before = StateOf(job);
    const ReadResult result = ReadDrillFile(job, path);
    if (result != expected)
        return path + ": result " + std::to_string(int(result)) + ", expected " + std::to_string(int(expected));
    return CompareStates(StateOf(job), before);
}

} // namespace

// Fixture files where the bytes of the file are the point.
TEST(ReaderFixtures, LoadAsExpected)
{
    struct Row {
        const char* file;
        std::vector<ToolSummary> tools;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"crlf.drl",             {{1, 0.8, {P(1000, 2000), P(3000, 2000)}}}},
        {"no-final-newline.drl", {{2, 1.0, {P(100, 200), P(100, 300)}}}},
        {"ctrl-z.drl",           {{1, 0.5, {P(100, 100)}}}},
        {"nul-bytes.drl",        {{3, 0.3, {P(100, 200), P(0, 200)}}}},
        {"decimals.drl",         {{1, 0.8, {CDrillPoint(1.5 * 0.001, -2.25 * 0.001), CDrillPoint(123.45 * 0.001, 0.5 * 0.001)}},
                                  {2, 1.25, {CDrillPoint(-0.001 * 0.001, 1000.75 * 0.001)}},
                                  {3, 1.0, {CDrillPoint(7 * 0.001, 8 * 0.001)}}}},
    };
    // clang-format on
    for (const Row& row : rows) {
        CDrillData job;
        ASSERT_EQ(ReadDrillFile(job, DataFile(row.file)), ReadResult::Read) << row.file;
        const std::vector<ToolSummary> got = SummarizeTools(job);
        EXPECT_TRUE(SameTools(got, row.tools)) << row.file << " got:\n" << DescribeTools(got);
    }
}

TEST(ReaderFiles, VeryLongLinesLoad)
{
    const size_t length = 50u << 20; // 50 MB
    struct Row {
        const char* name;
        std::string text;
        std::vector<ToolSummary> tools;
    };
    const std::string junk(length, 'Z');
    const std::vector<Row> rows = {
        {"junk between X and Y", "T1\nX1000" + junk + "Y2000\nX3000\n", {{1, 0, {P(1000, 2000), P(3000, 2000)}}}},
        {"a long comment", "T1\nX5;" + junk + "\nX6", {{1, 0, {P(5, 0), P(6, 0)}}}},
        {"leading blanks", "T1\n" + std::string(length, ' ') + "X7\n", {{1, 0, {P(7, 0)}}}},
        {"a long last line without ending", "T1\nX8\n" + junk + "Y9", {{1, 0, {P(8, 0), P(8, 9)}}}},
    };
    CScratchDir dir;
    for (const Row& row : rows) {
        const std::string path = dir.Write("long.drl", row.text);
        CDrillData job;
        ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read) << row.name;
        EXPECT_TRUE(SameTools(SummarizeTools(job), row.tools)) << row.name << ":\n"
                                                               << DescribeTools(SummarizeTools(job));
    }
}

TEST(ReaderFiles, MillionDistinctToolLinesLoad)
{
    // A million tool definitions; every 1000th tool is selected again later
    // and receives one point, the others are dropped as empty.
    const int tools = 1000000;
    std::string text;
    text.reserve(size_t(tools) * 16);
    for (int n = 1; n <= tools; ++n)
        text += "T" + std::to_string(n) + "C" + std::to_string(n % 97) + "\n";
    for (int n = tools; n >= 1000; n -= 1000)
        text += "T" + std::to_string(n) + "C5\nX" + std::to_string(n) + "Y1\n";
    CScratchDir dir;
    CDrillData job;
    ASSERT_EQ(ReadDrillFile(job, dir.Write("tools.drl", text)), ReadResult::Read);
    ASSERT_EQ(job.GetSize(), tools / 1000);
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        const int n = (t + 1) * 1000; // tools keep the order of their definitions
        ASSERT_EQ(tool.m_nNumber, n);
        ASSERT_EQ(tool.m_dDiameter, double(n % 97));
        ASSERT_EQ(tool.GetSize(), 1);
        ASSERT_EQ(tool.GetAt(0).x, n * 0.001);
    }
    EXPECT_EQ(job.m_ptMin.x, 1000 * 0.001);
    EXPECT_EQ(job.m_ptMax.x, tools * 0.001);
}

// Tool lines find an existing tool by its number however the numbers come:
// small ones are looked up by the number itself, others by hashing, and a
// number hashed early must still be found once the small ones pass it.
TEST(ReaderFiles, EveryToolNumberIsFoundAgain)
{
    struct Row {
        const char* name;
        std::vector<int> numbers;
    };
    std::vector<Row> rows = {
        {"a large number, then small ones growing past it", {3000}},
        {"descending", {}},
        {"spread out, then small", {}},
        {"negative and extreme", {-1, -5, 2147483647, -2147483647 - 1, 0}},
    };
    for (int n = 1; n <= 6000; ++n) {
        if (n != 3000)
            rows[0].numbers.push_back(n);
        rows[1].numbers.push_back(6001 - n);
    }
    for (int k = 1; k <= 2000; ++k)
        rows[2].numbers.push_back(k * 65536);
    for (int n = 1; n <= 2000; ++n) {
        rows[2].numbers.push_back(n);
        rows[3].numbers.push_back(n);
    }
    CScratchDir dir;
    for (const Row& row : rows) {
        // Each tool gets a point where it is defined and one where it is
        // selected again, in the reverse order.
        std::string text;
        for (int n : row.numbers)
            text += "T" + std::to_string(n) + "\nX" + std::to_string(n) + "Y1\n";
        for (auto n = row.numbers.rbegin(); n != row.numbers.rend(); ++n)
            text += "T" + std::to_string(*n) + "\nX" + std::to_string(*n) + "Y2\n";
        CDrillData job;
        ASSERT_EQ(ReadDrillFile(job, dir.Write("numbers.drl", text)), ReadResult::Read) << row.name;
        ASSERT_EQ(job.GetSize(), int(row.numbers.size())) << row.name;
        for (int t = 0; t < job.GetSize(); ++t) {
            const CDrillTool& tool = *job.GetTool(t);
            const int n = row.numbers[size_t(t)];
            ASSERT_EQ(tool.m_nNumber, n) << row.name;
            ASSERT_EQ(tool.GetSize(), 2) << row.name << ", tool " << n;
            EXPECT_EQ(tool.GetAt(1).x, n * 0.001) << row.name << ", tool " << n;
            EXPECT_EQ(tool.GetAt(1).y, 0.002) << row.name << ", tool " << n;
        }
    }
}

TEST(ReaderFiles, ManyPointsInOneTool)
{
    std::string text = "T1C0.1\n";
    const int points = 200000;
    for (int i = 0; i < points; ++i)
        text += "X" + std::to_string(i) + "Y" + std::to_string(-i) + "\n";
    CScratchDir dir;
    CDrillData job;
    ASSERT_EQ(ReadDrillFile(job, dir.Write("points.drl", text)), ReadResult::Read);
    ASSERT_EQ(job.GetSize(), 1);
    const CDrillTool& tool = *job.GetTool(0);
    ASSERT_EQ(tool.GetSize(), points);
    EXPECT_EQ(tool.m_nMaxSize, (points + 255) / 256 * 256);
    for (int i = 0; i < points; ++i) {
        ASSERT_EQ(tool.GetAt(i).x, i * 0.001);
        ASSERT_EQ(tool.GetAt(i).y, -i * 0.001);
    }
}

TEST(ReaderFiles, ReloadReplacesToolsAndKeepsPointSelection)
{
    CDrillData job;
    FillKnownJob(job);
    const std::string path = DataFile("crlf.drl");
    ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
    const JobState first = StateOf(job);
    EXPECT_EQ(job.m_nSelTool, -1);
    EXPECT_EQ(job.m_nSelPoint, 0); // the point selection survives a load
    EXPECT_EQ(job.m_ptMin.x, 1.0);
    EXPECT_EQ(job.m_ptMin.y, 2.0);
    EXPECT_EQ(job.m_ptMax.x, 3.0);
    EXPECT_EQ(job.m_ptMax.y, 2.0);
    job.m_nSelTool = 0;
    ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
    EXPECT_EQ(CompareStates(StateOf(job), first), "");
}

TEST(ReaderFiles, EmptyFileGivesOriginBox)
{
    CScratchDir dir;
    CDrillData job;
    FillKnownJob(job);
    ASSERT_EQ(ReadDrillFile(job, dir.Write("empty.drl", "")), ReadResult::Read);
    EXPECT_EQ(job.GetSize(), 0);
    EXPECT_EQ(job.m_ptMin.x, 0.0);
    EXPECT_EQ(job.m_ptMin.y, 0.0);
    EXPECT_EQ(job.m_ptMax.x, 0.0);
    EXPECT_EQ(job.m_ptMax.y, 0.0);
}

TEST(ReaderFailures, CannotOpenLeavesTheJobAsItWas)
{
    CScratchDir dir;
    struct Row {
        const char* name;
        std::string path;
    };
    std::vector<Row> rows = {
        {"missing file", dir.Path() + "/missing.drl"},
        {"missing folder", dir.Path() + "/no/such.drl"},
        {"empty path", ""},
        {"directory", dir.Path()},
    };
#ifdef _WIN32
    rows.push_back({"the null device, in any folder", dir.Path() + "/NUL"});
#else
    const std::string fifo = dir.Path() + "/pipe.drl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    rows.push_back({"FIFO without a writer", fifo});
    rows.push_back({"character device", "/dev/zero"});
#endif
    for (const Row& row : rows)
        EXPECT_EQ(RunInChild([&] { return ExpectFailedLoadKeepsJob(row.path, ReadResult::CannotOpen); }), "")
            << row.name;
}

TEST(ReaderFailures, FifoWithAWriterDoesNotBlock)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a FIFO is a POSIX file; Windows pipes are not files in a folder");
#else
    CScratchDir dir;
    const std::string fifo = dir.Path() + "/pipe.drl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A writer that never writes: a blocking read would wait for ever.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(RunInChild([&] { return ExpectFailedLoadKeepsJob(fifo, ReadResult::CannotOpen); }), "");
    close(writer);
#endif
}

TEST(ReaderFailures, UnreadableFileCannotBeOpened)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("permission bits and user ids");
#else
    CScratchDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string locked = dir.Write("locked.drl", "T1\nX1\n");
    const std::string open = dir.Write("open.drl", "T1\nX1\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod(open.c_str(), 0644), 0);
    // Root reads anything: the check runs as the unprivileged user nobody.
    const bool root = geteuid() == 0;
    const std::string failure = RunInChild([&]() -> std::string {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            return "cannot drop to uid 65534";
        CDrillData job;
        if (ReadDrillFile(job, open) != ReadResult::Read || job.GetSize() != 1)
            return "a readable file in the same folder does not load";
        return ExpectFailedLoadKeepsJob(locked, ReadResult::CannotOpen);
    });
    EXPECT_EQ(failure, "");
#endif
}

// A 4 MB file read 16 bytes at a time is cut to a quarter once the reader
// is part-way: the load fails and the job keeps what it held.
TEST(ReaderFailures, FileCutWhileReadLeavesTheJobAsItWas)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY(
        "on Windows nobody can change the file while it is read (InputFile.FileBeingReadIsSharedWithNobody)");
#else
    std::string text = "T1\n";
    for (int i = 0; i < 250000; ++i)
        text += "X1000Y2000     \n";
    CScratchDir dir;
    const std::string path = dir.Write("cut.drl", text);
    CDrillData job;
    FillKnownJob(job);
    const JobState before = StateOf(job);
    ReadResult result = ReadResult::Read;
    std::thread reader([&] { result = ReadDrillFile(job, path, 16); });
    const bool cut =
        ChangeWhileRead(getpid(), path, [&] { ASSERT_TRUE(TruncateFile(path, (long long)text.size() / 4)); });
    reader.join();
    ASSERT_TRUE(cut) << "the reader was not seen part-way";
    EXPECT_EQ(result, ReadResult::ReadFailed);
    EXPECT_EQ(CompareStates(StateOf(job), before), "");
#endif
}

TEST(ReaderFailures, ReadErrorLeavesTheJobAsItWas)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a regular file whose reads fail is /proc/self/mem");
#else
    // /proc/self/mem is a regular file that opens, but reading at offset 0
    // fails with EIO because page 0 is never mapped.
    const int fd = open("/proc/self/mem", O_RDONLY);
    if (fd < 0)
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    char byte;
    const bool fails = read(fd, &byte, 1) < 0 && errno == EIO;
    close(fd);
    if (!fails)
        GTEST_SKIP() << "reading /proc/self/mem at offset 0 does not fail here";
    EXPECT_EQ(ExpectFailedLoadKeepsJob("/proc/self/mem", ReadResult::ReadFailed), "");
#endif
}

#if defined(__SANITIZE_ADDRESS__)
#define PERTOLAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PERTOLAN_ASAN 1
#endif
#endif

TEST(ReaderFailures, OutOfMemoryLeavesTheJobAsItWas)
{
#if defined(_WIN32)
    PERTOLAN_POSIX_ONLY("an address-space limit (setrlimit) makes the load run out of memory");
#elif defined(PERTOLAN_ASAN)
    GTEST_SKIP() << "address-space limits do not work with AddressSanitizer's shadow memory";
#else
    // 3 million points need 72 MB in one buffer; the child may map 32 MB more
    // than it has, so the load runs out of memory part way.
    std::string text = "T1\n";
    for (int i = 0; i < 3000000; ++i)
        text += "X" + std::to_string(i % 1000) + "\n";
    CScratchDir dir;
    const std::string path = dir.Write("big.drl", text);
    text.clear();
    text.shrink_to_fit();
    const std::string failure = RunInChild([&]() -> std::string {
        CDrillData job;
        FillKnownJob(job);
        const JobState before = StateOf(job);
        const std::string status = ReadWholeFile("/proc/self/status");
        const size_t at = status.find("VmSize:");
        if (at == std::string::npos)
            return "no VmSize";
        const rlim_t used = rlim_t(std::stoull(status.substr(at + 7))) * 1024;
        const rlimit limit{used + (32u << 20), used + (32u << 20)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return "setrlimit failed";
        const ReadResult result = ReadDrillFile(job, path);
        if (result != ReadResult::OutOfMemory)
            return "result " + std::to_string(int(result)) + " instead of OutOfMemory";
        return CompareStates(StateOf(job), before);
    });
    EXPECT_EQ(failure, "");
#endif
}
