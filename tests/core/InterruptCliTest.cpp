// Ctrl-C during `optimize --improve`: the first interrupt ends the search and
// the best order found so far is written, as at the time limit; a second one
// ends the process before anything is written, or, once OUT has its name,
// says so. Real signals to a child.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "OutTargets.h"
#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/Travel.h"
#include "platform/Numbers.h"
#include "tests/support/DrillWriter.h"

#ifndef _WIN32
namespace {

using Clock = std::chrono::steady_clock;

// Four tools of 250,000 random holes: the search without a time limit takes
// several seconds on all of 15 cores, far longer than the tests wait, and
// writing the result takes a while too.
std::string WriteLargeInput(const CScratchDir& dir)
{
    std::mt19937 random(11);
    CDrillData job;
    for (int t = 0; t < 4; ++t) {
        CDrillTool tool(t + 1, 0.3 + 0.1 * t);
        for (int j = 0; j < 250000; ++j)
            tool.Add(CDrillPoint(double(random() % 300000) * 0.001, double(random() % 200000) * 0.001));
        job.AddTool(tool);
    }
    const std::string path = dir.Path() + "/in.drl";
    std::string problem;
    EXPECT_EQ(WriteDrillFile(job, path, false, problem), WriteResult::Written) << problem;
    return path;
}

// Whether the process has a handler for the signal (its SigCgt mask).
bool Catches(pid_t pid, int signal)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return false;
    char line[256];
    unsigned long long mask = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "SigCgt: %llx", &mask) == 1)
            break;
    std::fclose(status);
    return (mask >> (signal - 1)) & 1;
}

// Waits, polling, until Catches(pid, SIGINT) is `catches`; false after 30 s.
bool WaitForHandler(pid_t pid, bool catches)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    while (Catches(pid, SIGINT) != catches) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Runs `args` of pertolan-cli with --progress, its standard error going to a
// log, and interrupts it once a progress line shows that the search has made
// the path shorter: a fixed wait may end before the first round is done on a
// slow or busy machine (the sanitizer build). Standard error is in `log`
// afterwards; false when no such line came within 500 s (a loaded machine
// running the sanitizer build takes over a minute; CTest stops a test at 600).
bool InterruptOnceImproved(const CScratchDir& dir, std::vector<std::string> args, ProcessResult& run, std::string& log)
{
    const std::string logPath = dir.Path() + "/err.log";
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$PERTOLAN_TEST_LOG\"", CLI_PATH};
    args.push_back("--progress");
    argv.insert(argv.end(), args.begin(), args.end());
    setenv("PERTOLAN_TEST_LOG", logPath.c_str(), 1);
    bool improved = false;
    run = RunProgram(argv, [&](pid_t pid) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(500);
        while (!improved && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            improved = ReadWholeFile(logPath).find("travel -") != std::string::npos;
        }
        kill(pid, SIGINT);
    });
    unsetenv("PERTOLAN_TEST_LOG");
    log = ReadWholeFile(logPath);
    return improved;
}

// Each tool's holes, sorted: what any order of the same holes shares.
std::vector<std::vector<std::pair<double, double>>> SortedHoles(const std::string& path)
{
    CDrillData job;
    EXPECT_EQ(ReadDrillFile(job, path), ReadResult::Read) << path;
    std::vector<std::vector<std::pair<double, double>>> tools;
    for (int t = 0; t < job.GetSize(); ++t) {
        std::vector<std::pair<double, double>> holes;
        for (int j = 0; j < job.GetTool(t)->GetSize(); ++j)
            holes.emplace_back(job.GetTool(t)->GetAt(j).x, job.GetTool(t)->GetAt(j).y);
        std::sort(holes.begin(), holes.end());
        tools.push_back(holes);
    }
    return tools;
}

// The number after `label` in the summary, as printed ("%.3f").
std::string Figure(const std::string& summary, const std::string& label)
{
    const size_t at = summary.find(label);
    if (at == std::string::npos)
        return "";
    const size_t begin = summary.find_first_not_of(' ', at + label.size());
    return summary.substr(begin, summary.find(' ', begin) - begin);
}

// Fills the pipe that standard output is, in the child before the program
// starts, so that the program's first write to it waits for the test to read:
// the program stops there, after OUT was written and before it ends.
void FillStandardOutput()
{
    const int flags = fcntl(1, F_GETFL);
    fcntl(1, F_SETFL, flags | O_NONBLOCK);
    const char bytes[4096] = {};
    while (write(1, bytes, sizeof bytes) > 0) {}
    while (write(1, bytes, 1) > 0) {}
    fcntl(1, F_SETFL, flags);
}

// Waits, polling, until `path` exists; false after 120 s.
bool WaitForFile(const std::string& path)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(path)) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace
#endif

TEST(InterruptCli, FirstInterruptWritesTheBestOrderSoFar)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("an interrupt sent to another process is a signal (kill); on Windows Ctrl-C reaches only the "
                        "processes of one console");
#else
    CScratchDir dir;
    const std::string in = WriteLargeInput(dir);
    const std::string out = dir.Path() + "/out.drl";
    ProcessResult run;
    std::string err;
    ASSERT_TRUE(InterruptOnceImproved(dir, {"optimize", in, "-o", out, "--improve"}, run, err))
        << "the search never made the path shorter:\n"
        << err;
    EXPECT_EQ(run.status, 0) << err;
    EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
    EXPECT_NE(run.out.find("search stopped by the interrupt"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("time was up"), std::string::npos) << run.out;

    // The same holes in a shorter order, whose travel the summary gives.
    EXPECT_EQ(SortedHoles(out), SortedHoles(in));
    CDrillData written;
    ASSERT_EQ(ReadDrillFile(written, out), ReadResult::Read);
    const std::string greedy = Figure(run.out, "travel greedy");
    const std::string improved = Figure(run.out, "travel optimized");
    EXPECT_EQ(improved, FormatC("%.3f", JobTravel(written))) << run.out;
    EXPECT_LT(std::stod(improved), std::stod(greedy)) << "the work done before the interrupt was lost";
#endif
}

TEST(InterruptCli, SecondInterruptEndsTheProcessWithoutWriting)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("an interrupt sent to another process is a signal (kill); on Windows Ctrl-C reaches only the "
                        "processes of one console");
#else
    CScratchDir dir;
    const std::string in = WriteLargeInput(dir);
    const std::string out = dir.Path() + "/out.drl";
    bool handled = false;
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out, "--improve"}, [&](pid_t pid) {
        if (!WaitForHandler(pid, true))
            return;
        kill(pid, SIGINT);
        // Once the first is handled, SIGINT is no longer caught: the second
        // comes while the result is being written.
        handled = WaitForHandler(pid, false);
        kill(pid, SIGINT);
    });
    ASSERT_TRUE(handled) << run.err;
    EXPECT_EQ(run.signal, SIGINT) << "status " << run.status << ": " << run.err;
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"});
#endif
}

// An interrupt once OUT has its name, the second one or the only one: OUT
// is whole, and the program says so and ends as a run stopped by the first
// one does, never by the signal (which says "stopped before writing"). The
// program is held at its summary by a full standard output.
TEST(InterruptCli, InterruptAfterTheRenameSaysOutWasWritten)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("an interrupt sent to another process is a signal (kill); on Windows Ctrl-C reaches only the "
                        "processes of one console");
#else
    CScratchDir dir;
    const std::string in = WriteLargeInput(dir);
    for (const bool improve : {true, false}) {
        const std::string out = dir.Path() + (improve ? "/second.drl" : "/only.drl");
        std::vector<std::string> args = {CLI_PATH, "optimize", in, "-o", out, improve ? "--improve" : "--greedy"};
        bool written = false;
        const ProcessResult run = RunProgram(
            args,
            [&](pid_t pid) {
                if (improve && WaitForHandler(pid, true))
                    kill(pid, SIGINT);
                written = WaitForFile(out);
                kill(pid, SIGINT);
            },
            FillStandardOutput);
        ASSERT_TRUE(written) << run.err;
        EXPECT_EQ(run.signal, 0) << "OUT was written, but the program was ended by the signal\n" << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("pertolan-cli: interrupted, but " + out + " was written whole\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(SortedHoles(out), SortedHoles(in));
    }
#endif
}

// gcode shares the search and its interrupt: the program is written with
// every hole, in the order found when Ctrl-C came, whose travel it states.
TEST(InterruptCli, FirstInterruptWritesTheProgramOfGCode)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("an interrupt sent to another process is a signal (kill); on Windows Ctrl-C reaches only the "
                        "processes of one console");
#else
    CScratchDir dir;
    const std::string in = WriteLargeInput(dir);
    const std::string out = dir.Path() + "/out.ngc";
    ProcessResult run;
    std::string err;
    ASSERT_TRUE(InterruptOnceImproved(dir, {"gcode", in, "-o", out, "--improve"}, run, err))
        << "the search never made the path shorter:\n"
        << err;
    EXPECT_EQ(run.status, 0) << err;
    EXPECT_NE(run.out.find("search stopped by the interrupt"), std::string::npos) << run.out;
    const std::string program = ReadWholeFile(out);
    const std::string improved = Figure(run.out, "travel optimized");
    EXPECT_NE(program.find("in this program " + improved + " mm)\n"), std::string::npos) << run.out;
    EXPECT_LT(std::stod(improved), std::stod(Figure(run.out, "travel greedy")));
    // Four blocks: a cycle line for the first hole, one line for each other.
    size_t holes = 0;
    for (size_t at = program.find("\nX"); at != std::string::npos; at = program.find("\nX", at + 1))
        ++holes;
    EXPECT_EQ(holes, 4u * 249999u);
    EXPECT_EQ(program.substr(program.size() - 3), "M2\n");
#endif
}
