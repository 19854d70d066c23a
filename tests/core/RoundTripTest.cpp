// Read, optimise, write, read again: the same job, bit for bit, for every
// real drill file; and pertolan-cli writes what the model computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/DrillWriter.h"
#include "model/Improve.h"
#include "model/JobText.h"

namespace {

TEST(RoundTrip, EveryCorpusFileReadsBackExactlyAfterOptimising)
{
    const std::vector<std::string> files = CorpusFiles();
    ASSERT_GE(files.size(), 30u) << "corpus missing at " << CORPUS_DIR;
    CScratchDir dir;
    for (const std::string& path : files) {
        for (const bool improve : {false, true}) {
            CDrillData job;
            ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read) << path;
            job.OptimizeOrder();
            if (improve)
                ImproveOrder(job);
            const std::string out = dir.Path() + "/out.drl";
            std::string problem;
            ASSERT_EQ(WriteDrillFile(job, out, true, problem), WriteResult::Written) << path << ": " << problem;
            CDrillData back;
            ASSERT_EQ(ReadDrillFile(back, out), ReadResult::Read) << path;
            EXPECT_TRUE(SameTools(SummarizeTools(back), SummarizeTools(job))) << path;
            EXPECT_EQ(FormatJobDump(back), FormatJobDump(job)) << path;
        }
    }
}

// The command line end to end: the dump of what `optimize` wrote is the dump
// of the input after the same passes in the model, and without --improve
// what `dump --optimize` prints for the input.
TEST(RoundTrip, CliOptimizeWritesTheModelsOrderForEveryCorpusFile)
{
    CScratchDir dir;
    int index = 0;
    for (const std::string& path : CorpusFiles()) {
        for (const bool improve : {false, true}) {
            const std::string out = dir.Path() + "/out" + std::to_string(index++) + ".drl";
            std::vector<std::string> argv = {CLI_PATH, "optimize", path, "-o", out};
            if (improve)
                argv.push_back("--improve");
            const ProcessResult run = RunProgram(argv);
            ASSERT_EQ(run.status, 0) << path << ": " << run.err;
            CDrillData job;
            ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
            job.OptimizeOrder();
            if (improve)
                ImproveOrder(job);
            const std::string dump = RunProgram({CLI_PATH, "dump", out, "--as-window"}).out;
            EXPECT_EQ(dump, FormatJobDump(job)) << path;
            if (!improve) {
                EXPECT_EQ(dump, RunProgram({CLI_PATH, "dump", path, "--optimize", "--as-window"}).out) << path;
            }
        }
    }
}

} // namespace
