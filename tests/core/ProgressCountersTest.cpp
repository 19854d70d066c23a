// The counters that the long steps keep for the progress display end on the
// whole of their work: the display's 100 % is the step's end.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

#include "TestSupport.h"
#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "model/DrillReader.h"
#include "path/Optimizer.h"
#include "platform/FileBytes.h"
#include "tests/support/DrillWriter.h"

namespace {

// Tools below, at and across the counters' stride of 4096, and an empty one.
void FillJob(CDrillData& job)
{
    std::mt19937 random(3);
    int number = 1;
    for (const int size : {0, 1, 4095, 4096, 9000}) {
        CDrillTool tool(number++, 0.5);
        for (int j = 0; j < size; ++j)
            tool.Add(CDrillPoint(double(random() % 100000) * 0.001, double(random() % 80000) * 0.001));
        job.AddTool(tool);
    }
}

const int64_t kHoles = 1 + 4095 + 4096 + 9000;

TEST(ProgressCounters, GreedyPassCountsEveryHole)
{
    CDrillData job;
    FillJob(job);
    std::atomic<int64_t> counter{0};
    job.OptimizeOrder(&counter);
    EXPECT_EQ(counter.load(), kHoles);
}

// A tool's pass adds to the count it finds, so that the passes over several
// tools or blocks sum up in one counter.
TEST(ProgressCounters, ToolPassAddsToTheCount)
{
    CDrillData job;
    FillJob(job);
    std::atomic<int64_t> counter{100};
    CDrillPoint at(0.0, 0.0);
    OptimizeTool(*job.GetTool(4), at, nullptr, &counter);
    OptimizeTool(*job.GetTool(1), at, nullptr, &counter);
    EXPECT_EQ(counter.load(), 100 + 9000 + 1);
}

// The readings count to the file's size, over reads of many chunks, and the
// write-back's greedy pass counts every hole of the file's blocks.
TEST(ProgressCounters, ReadingsCountEveryByte)
{
    CScratchDir dir;
    CDrillData job;
    FillJob(job);
    const std::string path = dir.Path() + "/job.drl";
    std::string problem;
    ASSERT_EQ(WriteDrillFile(job, path, false, problem), WriteResult::Written) << problem;
    const uint64_t size = std::filesystem::file_size(path);
    ASSERT_GT(size, 4u * 32768u);

    std::atomic<uint64_t> windowBytes{0};
    CDrillData read;
    ASSERT_EQ(ReadDrillFile(read, path, 0, &windowBytes), ReadResult::Read);
    EXPECT_EQ(windowBytes.load(), size);

    std::atomic<uint64_t> loaded{0};
    CFileBytes bytes;
    ASSERT_EQ(ReadFileBytes(path, bytes, 32768, &loaded), FileBytesResult::Read);
    EXPECT_EQ(loaded.load(), size);

    std::atomic<uint64_t> parsed{0};
    CReadOptions options;
    options.m_pBytesParsed = &parsed;
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonBytes(std::move(bytes), options, reading), EExcellonResult::Read);
    EXPECT_EQ(parsed.load(), size);

    CWriteBack plan;
    PlanWriteBack(reading, EGeometry::File, plan);
    ASSERT_FALSE(plan.Refused()) << plan.m_strError;
    int64_t inBlocks = 0;
    for (const CHoleBlock& block : plan.m_blocks)
        inBlocks += block.m_nHoles;
    ASSERT_GT(inBlocks, 4096);
    std::atomic<int64_t> placed{0};
    OrderBlocksGreedy(plan, &placed);
    EXPECT_EQ(placed.load(), inBlocks);
}

} // namespace
