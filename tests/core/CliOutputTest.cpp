// pertolan-cli never reports success when what it printed was lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Runs pertolan-cli with standard output on /dev/full, where every write
// fails with ENOSPC.
#ifndef _WIN32
ProcessResult RunIntoFullDevice(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}
#endif

struct FullOutputCase {
    const char* name;
    std::vector<std::string> args;
};

TEST(CliOutput, AFailedWriteOfTheOutputIsAFailure)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("/dev/full, where every write fails, is Linux's");
#else
    // The small file's text fits the stdio buffer and fails only when it is
    // flushed; the large one's fails on a write in the middle.
    const std::string small = std::string(CORPUS_DIR) + "/tracespace__mchck.drl";
    const std::string large = std::string(CORPUS_DIR) + "/gerbonara__LimeSDR-QPCIe_1v2-RoundHoles.TXT";
    const std::vector<FullOutputCase> rows = {
        {"dump, within the buffer", {"dump", small}},       {"dump, beyond the buffer", {"dump", large}},
        {"dump --optimize", {"dump", large, "--optimize"}}, {"info", {"info", small}},
        {"info --optimize", {"info", large, "--optimize"}},
    };
    for (const FullOutputCase& row : rows) {
        const ProcessResult run = RunIntoFullDevice(row.args);
        EXPECT_EQ(run.status, 1) << row.name;
        EXPECT_NE(run.err.find("cannot write standard output: No space left on device"), std::string::npos)
            << row.name << ": " << run.err;
    }
#endif
}

TEST(CliOutput, OptimizeSaysTheFileWasWrittenWhenOnlyTheSummaryWasLost)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("/dev/full, where every write fails, is Linux's");
#else
    CScratchDir dir;
    const std::string in = std::string(CORPUS_DIR) + "/tracespace__mchck.drl";
    const std::string out = dir.Path() + "/out.drl";
    const ProcessResult run = RunIntoFullDevice({"optimize", in, "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(out + " was written, but its summary was lost: cannot write standard output"),
              std::string::npos)
        << run.err;
    // The file itself is complete: the same as when the summary can be printed.
    const std::string again = dir.Path() + "/again.drl";
    ASSERT_EQ(RunProgram({CLI_PATH, "optimize", in, "-o", again}).status, 0);
    EXPECT_EQ(ReadWholeFile(out), ReadWholeFile(again));
#endif
}

} // namespace
