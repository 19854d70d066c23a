// The job model's rules: growth, copies, lookup, removal, clearing and the box.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillData.h"

namespace {

CDrillTool ToolWithPoints(int number, double diameter, const std::vector<CDrillPoint>& points)
{
    CDrillTool tool(number, diameter);
    for (const CDrillPoint& p : points)
        tool.Add(p);
    return tool;
}

CPointArray ArrayOf(int count, double offset = 0.0)
{
    CPointArray a;
    for (int i = 0; i < count; ++i)
        a.Add(CDrillPoint(i + offset, -i - offset));
    return a;
}

// Every spare slot that the buffer holds reads as the point (0, 0).
void ExpectSpareSlotsEmpty(const CPointArray& a)
{
    ASSERT_LE(a.m_nSize, a.m_nHeldSize);
    ASSERT_LE(a.m_nHeldSize, a.m_nMaxSize);
    for (int i = a.m_nSize; i < a.m_nHeldSize; ++i) {
        ASSERT_EQ(a.m_pData[i].x, 0.0) << "slot " << i;
        ASSERT_EQ(a.m_pData[i].y, 0.0) << "slot " << i;
    }
}

} // namespace

TEST(PointArray, StartsEmptyWithoutBuffer)
{
    CPointArray a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.m_nMaxSize, 0);
    EXPECT_EQ(a.m_pData, nullptr);
}

// Capacity after n appends steps by exactly 256; each Add returns the old size.
// The buffer holds the points in use rounded up to a power of two, and the
// whole capacity beyond 256: a small array does not cost 256 points.
TEST(PointArray, GrowsByExactly256)
{
    struct Row {
        int adds;
        int capacity;
        int held;
    };
    const std::vector<Row> rows = {{1, 256, 1},     {2, 256, 2},       {3, 256, 4},     {100, 256, 128},
                                   {255, 256, 256}, {256, 256, 256},   {257, 512, 512}, {512, 512, 512},
                                   {513, 768, 768}, {2000, 2048, 2048}};
    for (const Row& row : rows) {
        CPointArray a;
        for (int i = 0; i < row.adds; ++i)
            ASSERT_EQ(a.Add(CDrillPoint(i, 2.0 * i)), i) << row.adds << " adds";
        EXPECT_EQ(a.GetSize(), row.adds);
        EXPECT_EQ(a.m_nMaxSize, row.capacity) << row.adds << " adds";
        EXPECT_EQ(a.m_nHeldSize, row.held) << row.adds << " adds";
        for (int i = 0; i < row.adds; ++i) {
            ASSERT_EQ(a.GetAt(i).x, i);
            ASSERT_EQ(a.GetAt(i).y, 2.0 * i);
        }
        ExpectSpareSlotsEmpty(a);
    }
}

TEST(PointArray, AddOfOwnElementSurvivesGrowth)
{
    CPointArray a = ArrayOf(256);
    EXPECT_EQ(a.m_nMaxSize, 256);
    // The argument lives in the buffer that the growth replaces.
    a.Add(a.m_pData[5]);
    EXPECT_EQ(a.m_nMaxSize, 512);
    EXPECT_EQ(a.GetAt(256).x, 5.0);
    EXPECT_EQ(a.GetAt(256).y, -5.0);
}

TEST(PointArray, SetAtOverwritesOnlyThatIndex)
{
    CPointArray a = ArrayOf(3);
    a.SetAt(1, CDrillPoint(9.0, 8.0));
    EXPECT_EQ(a.GetAt(0).x, 0.0);
    EXPECT_EQ(a.GetAt(1).x, 9.0);
    EXPECT_EQ(a.GetAt(1).y, 8.0);
    EXPECT_EQ(a.GetAt(2).x, 2.0);
    EXPECT_EQ(a.GetSize(), 3);
}

// Assignment grows while the capacity is below the source's size, never
// shrinks, and copies into the target's own buffer.
TEST(PointArray, AssignmentSizesAndCapacities)
{
    struct Row {
        const char* name;
        int targetSize;
        int sourceSize;
        int capacity;
    };
    const std::vector<Row> rows = {
        {"300 into empty takes two growths", 0, 300, 512}, {"3 into 10 keeps the capacity", 10, 3, 256},
        {"0 into 600 keeps the capacity", 600, 0, 768},    {"256 into empty takes one growth", 0, 256, 256},
        {"700 into 300 grows to fit", 300, 700, 768},
    };
    for (const Row& row : rows) {
        CPointArray target = ArrayOf(row.targetSize, 1000.0);
        const CPointArray source = ArrayOf(row.sourceSize);
        target = source;
        EXPECT_EQ(target.GetSize(), row.sourceSize) << row.name;
        EXPECT_EQ(target.m_nMaxSize, row.capacity) << row.name;
        if (row.sourceSize > 0) {
            EXPECT_NE(target.m_pData, source.m_pData) << row.name;
        }
        for (int i = 0; i < row.sourceSize; ++i) {
            ASSERT_EQ(target.GetAt(i).x, source.GetAt(i).x) << row.name << " index " << i;
            ASSERT_EQ(target.GetAt(i).y, source.GetAt(i).y) << row.name << " index " << i;
        }
    }
}

TEST(PointArray, CopiesAreIndependent)
{
    CPointArray a = ArrayOf(4);
    CPointArray b;
    b = a;
    CPointArray c(a);
    a.SetAt(0, CDrillPoint(50.0, 50.0));
    b.SetAt(1, CDrillPoint(60.0, 60.0));
    c.Add(CDrillPoint(70.0, 70.0));
    EXPECT_EQ(a.GetAt(1).x, 1.0);
    EXPECT_EQ(b.GetAt(0).x, 0.0);
    EXPECT_EQ(c.GetAt(0).x, 0.0);
    EXPECT_EQ(c.GetAt(1).x, 1.0);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_EQ(c.GetSize(), 5);
}

TEST(DrillTool, AssignmentCopiesNumberDiameterAndPoints)
{
    CDrillTool a = ToolWithPoints(3, 0.8, {{1, 2}, {3, 4}});
    CDrillTool b(9, 1.1);
    b = a;
    EXPECT_EQ(b.m_nNumber, 3);
    EXPECT_EQ(b.m_dDiameter, 0.8);
    ASSERT_EQ(b.GetSize(), 2);
    b.SetAt(0, CDrillPoint(-1, -1));
    a.SetAt(1, CDrillPoint(-2, -2));
    EXPECT_EQ(a.GetAt(0).x, 1.0);
    EXPECT_EQ(b.GetAt(1).x, 3.0);
    EXPECT_NE(a.m_pData, b.m_pData);
}

TEST(DrillTool, ResetKeepsPoints)
{
    CDrillTool t = ToolWithPoints(4, 0.6, {{1, 1}, {2, 2}, {3, 3}});
    CDrillPoint* buffer = t.m_pData;
    t.Reset();
    EXPECT_EQ(t.m_nNumber, -1);
    EXPECT_EQ(t.m_dDiameter, 0.0);
    EXPECT_EQ(t.GetSize(), 3);
    EXPECT_EQ(t.m_nMaxSize, 256);
    EXPECT_EQ(t.m_pData, buffer);
    EXPECT_EQ(t.GetAt(2).x, 3.0);
}

TEST(DrillData, StartsEmpty)
{
    CDrillData job;
    EXPECT_EQ(job.GetSize(), 0);
    EXPECT_EQ(job.m_nMaxSize, 0);
    EXPECT_EQ(job.m_pData, nullptr);
    EXPECT_EQ(job.m_nSelTool, -1);
    EXPECT_EQ(job.m_nSelPoint, -1);
    EXPECT_EQ(job.m_ptMin.x, 0.0);
    EXPECT_EQ(job.m_ptMin.y, 0.0);
    EXPECT_EQ(job.m_ptMax.x, 0.0);
    EXPECT_EQ(job.m_ptMax.y, 0.0);
}

TEST(DrillData, ToolSlotsGrowBy256AndCopyPoints)
{
    CDrillData job;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(job.AddTool(ToolWithPoints(i, 0.01 * i, {{double(i), 1.0}})), i);
        ASSERT_EQ(job.m_nMaxSize, i < 256 ? 256 : 512) << i + 1 << " tools";
    }
    for (int i = 0; i < 300; ++i) {
        const CDrillTool& t = *job.GetTool(i);
        ASSERT_EQ(t.m_nNumber, i);
        ASSERT_EQ(t.m_dDiameter, 0.01 * i);
        ASSERT_EQ(t.GetSize(), 1);
        ASSERT_EQ(t.GetAt(0).x, double(i));
    }
    // Spare tool slots read as tools without points or buffer.
    for (int i = 300; i < job.m_nMaxSize; ++i) {
        ASSERT_EQ(job.m_pData[i].m_nSize, 0);
        ASSERT_EQ(job.m_pData[i].m_nMaxSize, 0);
        ASSERT_EQ(job.m_pData[i].m_pData, nullptr);
    }
}

TEST(DrillData, AddToolOfOwnToolSurvivesGrowth)
{
    CDrillData job;
    for (int i = 0; i < 256; ++i)
        job.AddTool(ToolWithPoints(i, 0.5, {{double(i), 0.0}}));
    job.AddTool(*job.GetTool(10));
    ASSERT_EQ(job.GetSize(), 257);
    EXPECT_EQ(job.GetTool(256)->m_nNumber, 10);
    ASSERT_EQ(job.GetTool(256)->GetSize(), 1);
    EXPECT_EQ(job.GetTool(256)->GetAt(0).x, 10.0);
    EXPECT_NE(job.GetTool(256)->m_pData, job.GetTool(10)->m_pData);
}

TEST(DrillData, AddedToolIsACopy)
{
    CDrillTool source = ToolWithPoints(1, 0.8, {{1, 2}});
    CDrillData job;
    job.AddTool(source);
    source.SetAt(0, CDrillPoint(5, 5));
    job.GetTool(0)->Add(CDrillPoint(6, 6));
    EXPECT_EQ(job.GetTool(0)->GetAt(0).x, 1.0);
    EXPECT_EQ(source.GetSize(), 1);
}

TEST(DrillData, FindToolReturnsLowestIndexOrNone)
{
    struct Row {
        const char* name;
        std::vector<int> numbers;
        int wanted;
        int index;
    };
    const std::vector<Row> rows = {
        {"empty job", {}, 1, -1},
        {"duplicate number gives the lower index", {4, 2, 4}, 4, 0},
        {"later duplicate", {1, 2, 3, 2}, 2, 1},
        {"missing number", {1, 2, 3}, 5, -1},
        {"negative number", {0, -1}, -1, 1},
    };
    for (const Row& row : rows) {
        CDrillData job;
        for (int n : row.numbers)
            job.AddTool(CDrillTool(n, 0.0));
        EXPECT_EQ(job.FindTool(row.wanted), row.index) << row.name;
    }
}

TEST(DrillData, FindToolIgnoresSpareSlots)
{
    CDrillData job;
    job.AddTool(CDrillTool(1, 0.0));
    job.AddTool(CDrillTool(2, 0.0));
    job.RemoveTool(1); // slot 1 is spare now; Reset made its number -1
    EXPECT_EQ(job.FindTool(2), -1);
    EXPECT_EQ(job.FindTool(-1), -1);
}

TEST(DrillData, RemoveToolKeepsOrderOfOthers)
{
    struct Row {
        const char* name;
        int removed;
        std::vector<int> remaining;
    };
    const std::vector<Row> rows = {
        {"first", 0, {2, 3}},
        {"middle", 1, {1, 3}},
        {"last", 2, {1, 2}},
    };
    for (const Row& row : rows) {
        CDrillData job;
        for (int n = 1; n <= 3; ++n)
            job.AddTool(ToolWithPoints(n, 0.1 * n, std::vector<CDrillPoint>(size_t(n), CDrillPoint(n, -n))));
        job.m_nSelTool = 2;
        job.m_nSelPoint = 1;
        job.RemoveTool(row.removed);
        ASSERT_EQ(job.GetSize(), 2) << row.name;
        for (int i = 0; i < 2; ++i) {
            const CDrillTool& t = *job.GetTool(i);
            const int n = row.remaining[size_t(i)];
            EXPECT_EQ(t.m_nNumber, n) << row.name;
            EXPECT_EQ(t.m_dDiameter, 0.1 * n) << row.name;
            ASSERT_EQ(t.GetSize(), n) << row.name;
            for (int j = 0; j < n; ++j)
                EXPECT_EQ(t.GetAt(j).x, double(n)) << row.name;
        }
        // The slot that fell out of use is reset; the selection is not adjusted.
        EXPECT_EQ(job.m_pData[2].m_nNumber, -1) << row.name;
        EXPECT_EQ(job.m_pData[2].m_dDiameter, 0.0) << row.name;
        EXPECT_EQ(job.m_nSelTool, 2) << row.name;
        EXPECT_EQ(job.m_nSelPoint, 1) << row.name;
    }
}

// Dropping the empty tools in one pass equals RemoveTool from the last index down.
TEST(DrillData, RemoveEmptyToolsMatchesRemovalFromTheEnd)
{
    const std::vector<std::vector<int>> layouts = {
        {}, {0}, {0, 0, 0}, {1, 0, 2}, {0, 3, 0, 1}, {2, 2, 2}, {0, 1, 1, 0, 0, 4, 0},
    };
    for (const std::vector<int>& counts : layouts) {
        CDrillData fast, slow;
        for (size_t t = 0; t < counts.size(); ++t) {
            std::vector<CDrillPoint> pts;
            for (int j = 0; j < counts[t]; ++j)
                pts.emplace_back(double(t), double(j));
            const CDrillTool tool = ToolWithPoints(int(t) + 10, 0.25 * double(t), pts);
            fast.AddTool(tool);
            slow.AddTool(tool);
        }
        fast.RemoveEmptyTools();
        for (int i = slow.GetSize() - 1; i >= 0; --i)
            if (slow.GetTool(i)->GetSize() == 0)
                slow.RemoveTool(i);
        EXPECT_TRUE(SameTools(SummarizeTools(fast), SummarizeTools(slow)))
            << DescribeTools(SummarizeTools(fast)) << "vs\n"
            << DescribeTools(SummarizeTools(slow));
    }
}

TEST(DrillData, ClearKeepsPointSelectionAndBox)
{
    CDrillData job;
    FillKnownJob(job);
    const int capacity = job.m_nMaxSize;
    job.Clear();
    EXPECT_EQ(job.GetSize(), 0);
    EXPECT_EQ(job.m_nSelTool, -1);
    EXPECT_EQ(job.m_nSelPoint, 0);
    EXPECT_EQ(job.m_ptMin.x, -11.0);
    EXPECT_EQ(job.m_ptMin.y, -12.0);
    EXPECT_EQ(job.m_ptMax.x, 13.0);
    EXPECT_EQ(job.m_ptMax.y, 14.0);
    EXPECT_EQ(job.m_nMaxSize, capacity);
    // The slots were reset but keep their points.
    EXPECT_EQ(job.m_pData[0].m_nNumber, -1);
    EXPECT_EQ(job.m_pData[0].m_dDiameter, 0.0);
    EXPECT_EQ(job.m_pData[0].m_nSize, 2);
}

// A tool added into a reused slot holds only its own points, not the slot's earlier ones.
TEST(DrillData, SlotReuseAfterClearHoldsOnlyNewPoints)
{
    CDrillData job;
    FillKnownJob(job); // slot 0 held two points
    job.Clear();
    job.AddTool(ToolWithPoints(5, 0.5, {{42.0, 43.0}}));
    ASSERT_EQ(job.GetSize(), 1);
    const CDrillTool& t = *job.GetTool(0);
    EXPECT_EQ(t.m_nNumber, 5);
    EXPECT_EQ(t.m_dDiameter, 0.5);
    ASSERT_EQ(t.GetSize(), 1);
    EXPECT_EQ(t.GetAt(0).x, 42.0);
    EXPECT_EQ(t.GetAt(0).y, 43.0);
    job.AddTool(CDrillTool(6, 0.6));
    EXPECT_EQ(job.GetTool(1)->GetSize(), 0);
}

TEST(DrillData, ComputeBoundsCases)
{
    struct Row {
        const char* name;
        std::vector<std::vector<CDrillPoint>> tools;
        CDrillPoint min, max;
    };
    const CDrillPoint before(-99, 99); // the box before the call, min and max alike
    const std::vector<Row> rows = {
        {"no tools gives the origin", {}, {0, 0}, {0, 0}},
        {"single point", {{{3, -2}}}, {3, -2}, {3, -2}},
        {"two points in one tool", {{{1, 5}, {4, 2}}}, {1, 2}, {4, 5}},
        {"two points in two tools", {{{1, 5}}, {{4, 2}}}, {1, 2}, {4, 5}},
        {"empty first tool is skipped for the seed", {{}, {{1, 5}}, {{4, 2}}}, {1, 2}, {4, 5}},
        {"empty tools between", {{{-1, -1}}, {}, {{2, 7}}, {}}, {-1, -1}, {2, 7}},
        {"all tools empty keep the previous box", {{}, {}}, before, before},
        {"negative coordinates", {{{-3, -4}, {-1, -8}}}, {-3, -8}, {-1, -4}},
    };
    for (const Row& row : rows) {
        CDrillData job;
        for (const auto& pts : row.tools)
            job.AddTool(ToolWithPoints(1, 0.0, pts));
        job.m_ptMin = before;
        job.m_ptMax = before;
        job.ComputeBounds();
        EXPECT_EQ(job.m_ptMin.x, row.min.x) << row.name;
        EXPECT_EQ(job.m_ptMin.y, row.min.y) << row.name;
        EXPECT_EQ(job.m_ptMax.x, row.max.x) << row.name;
        EXPECT_EQ(job.m_ptMax.y, row.max.y) << row.name;
    }
}

TEST(DrillPoint, DistanceIsTheLargerAxisDifference)
{
    struct Row {
        CDrillPoint a, b;
        double distance;
    };
    const std::vector<Row> rows = {
        {{0, 0}, {3, -4}, 4},
        {{1, 1}, {1, 1}, 0},
        {{-2, 5}, {7, 6}, 9},
        {{0.5, 0}, {0, -0.25}, 0.5},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.a.Distance(row.b), row.distance);
        EXPECT_EQ(row.b.Distance(row.a), row.distance);
    }
}
