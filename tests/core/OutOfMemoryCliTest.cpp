// Every command under an address-space limit (ulimit -v) that steps from
// what starting the program takes to more than the command needs: each run
// either does its work whole, as without a limit, or fails with "out of
// memory while ..." (exit 1) having written nothing. Never an abort, a
// signal or a half-written file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "TestSupport.h"
#include "tests/support/DrillWriter.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PERTOLAN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PERTOLAN_ASAN 1
#endif

namespace {

// 160,000 random holes in 64 tools: a few MB to read, some tens of MB to
// work on. Where no memory is left for the greedy pass's index, the pass
// takes its plain way, n * n / 2 steps a tool, which small tools keep short.
[[maybe_unused]] std::string WriteInput(const CScratchDir& dir)
{
    std::mt19937 random(5);
    CDrillData job;
    for (int t = 0; t < 64; ++t) {
        CDrillTool tool(t + 1, 0.3 + 0.05 * t);
        for (int j = 0; j < 2500; ++j)
            tool.Add(CDrillPoint(double(random() % 300000) * 0.001, double(random() % 200000) * 0.001));
        job.AddTool(tool);
    }
    const std::string path = dir.Path() + "/in.drl";
    std::string problem;
    EXPECT_EQ(WriteDrillFile(job, path, false, problem), WriteResult::Written) << problem;
    return path;
}

struct Command {
    std::vector<std::string> args; // after the program, before the input
    const char* out;               // the file it writes, or null for standard output
    bool sameEveryTime;            // its output is the same in every run (not a timed search)
};

} // namespace

TEST(OutOfMemoryCli, EveryCommandFailsCleanlyOrWorksWhole)
{
#if defined(_WIN32)
    PERTOLAN_POSIX_ONLY("an address-space limit (setrlimit) makes the commands run out of memory");
#elif defined(PERTOLAN_ASAN)
    GTEST_SKIP() << "address-space limits do not work with AddressSanitizer's shadow memory";
#else
    CScratchDir dir;
    const std::string in = WriteInput(dir);
    const Command commands[] = {
        {{"dump"}, nullptr, true},
        {{"info", "--greedy"}, nullptr, true},
        {{"info", "--as-window", "--optimize"}, nullptr, true},
        {{"render", "--optimize", "--greedy", "-o", "out.png"}, "out.png", true},
        {{"render", "--size", "8192x8192", "-o", "out.png"}, "out.png", true}, // a picture of 256 MiB
        {{"optimize", "--greedy", "-o", "out.drl"}, "out.drl", true},
        {{"optimize", "--improve=0.2", "-o", "out.drl"}, "out.drl", false},
        {{"gcode", "--greedy", "-o", "out.ngc"}, "out.ngc", true},
        {{"gcode", "--improve=0.2", "-o", "out.ngc"}, "out.ngc", false},
    };
    for (const Command& c : commands) {
        std::string name;
        for (const std::string& a : c.args)
            name += a + " ";
        std::vector<std::string> argv = {CLI_PATH};
        for (const std::string& a : c.args)
            argv.push_back(c.out && a == c.out ? dir.Path() + "/" + a : a);
        argv.push_back(in);
        const std::string out = c.out ? dir.Path() + "/" + c.out : "";
        auto outcome = [&](const ProcessResult& run) { return run.out + (c.out ? ReadWholeFile(out) : ""); };

        const ProcessResult whole = RunProgram(argv);
        ASSERT_EQ(whole.status, 0) << name << whole.err;
        const std::string expected = outcome(whole);
        int failures = 0;
        for (rlim_t mb = 8; mb <= 160; mb += 8) {
            if (c.out)
                std::remove(out.c_str());
            const ProcessResult run = RunProgram(argv, {}, [mb] {
                const rlimit limit{mb << 20, mb << 20};
                setrlimit(RLIMIT_AS, &limit);
            });
            const std::string what = name + "under " + std::to_string(mb) + " MB: ";
            if (run.status == 127 && run.err.find("error while loading shared libraries") != std::string::npos)
                continue; // the system's loader could not start the program
            EXPECT_EQ(run.signal, 0) << what << run.err;
            if (run.status == 0) {
                if (c.sameEveryTime) {
                    EXPECT_TRUE(outcome(run) == expected) << what << "the output differs from the run without a limit";
                }
                continue;
            }
            ++failures;
            EXPECT_EQ(run.status, 1) << what << run.err;
            EXPECT_EQ(run.err.rfind("pertolan-cli: out of memory while ", 0), 0u) << what << run.err;
            EXPECT_EQ(run.out, "") << what;
            EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"}) << what;
        }
        EXPECT_GT(failures, 0) << name << "never ran out of memory: the limits test nothing";
        if (c.out)
            std::remove(out.c_str());
    }
#endif
}
