// The local search after the greedy pass: hand-checked cases, and properties
// on generated jobs (same points, never longer, reproducible).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "model/Travel.h"
#include "path/Improve.h"
#include "tests/support/TestCases.h"

namespace {

using Points = std::vector<CDrillPoint>;

struct HandCase : NamedCase {
    std::vector<Points> tools;    // in the order given to the search
    std::vector<Points> expected; // the only shortest order
};

// clang-format off
const HandCase kHandCases[] = {
    // (1,0)-(4,1) and (2,1)-(5,0) cross at (3, 2/3); reversing the three
    // points between them gives the x order, of length 5 (each step 1), the
    // only order as short as the x span from the origin.
    {"UncrossTwoSegments",
     {{{1, 0}, {4, 1}, {3, 0}, {2, 1}, {5, 0}}},
     {{{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}}}},
    // The free end: the far point first costs 3 + 2 + 1; reversing the whole
    // path gives 1 + 1 + 1.
    {"ReverseToTheFreeEnd",
     {{{3, 0}, {1, 0}, {2, 0}}},
     {{{1, 0}, {2, 0}, {3, 0}}}},
    // One point out of place: moving (6,0) to the end saves 8.
    {"CarryOnePoint",
     {{{1, 0}, {6, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
     {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}}},
    // The second tool starts where the first ends, at (10,0): walking
    // back towards the origin is its shortest path.
    {"StartWhereThePreviousToolEnded",
     {{{10, 0}}, {{7, 0}, {8, 0}, {9, 0}}},
     {{{10, 0}}, {{9, 0}, {8, 0}, {7, 0}}}},
    // Alone, the first tool is shorter reversed (11 instead of 20), but
    // then it ends at (10,0), 20 from the second tool instead of 10: the
    // job as given is the shortest, and it is kept.
    {"KeepAnEndThatSuitsTheNextTool",
     {{{10, 0}, {0, 1}}, {{-10, 1}}},
     {{{10, 0}, {0, 1}}, {{-10, 1}}}},
    // Free to end anywhere, the first tool is shortest as (1,1) (11,3)
    // (4,11) (12,12), 27, but 16 from the second tool: 43 in all, against 29 +
    // 8 as given. Ending at (4,11) as given, (1,1) (11,3) (12,12) (4,11) is 28
    // + 8, the only order that is no longer alone and no longer in all.
    {"KeepTheEndWhenAFreeEndCostsMore",
     {{{1, 1}, {12, 12}, {11, 3}, {4, 11}}, {{-4, 4}}},
     {{{1, 1}, {11, 3}, {12, 12}, {4, 11}}, {{-4, 4}}}},
    // Two points: the nearer first.
    {"TwoPoints",
     {{{0, 5}, {0, 1}}},
     {{{0, 1}, {0, 5}}}},
};
// clang-format on

// A tenth of the kicks: the properties do not depend on how many, and the
// tests stay fast.
CImproveControl LightSearch()
{
    CImproveControl control;
    control.m_dEffort = 0.1;
    return control;
}

void FillJob(CDrillData& job, const std::vector<Points>& tools)
{
    for (size_t t = 0; t < tools.size(); ++t) {
        CDrillTool tool(int(t) + 1, 0.8);
        for (const CDrillPoint& p : tools[t])
            tool.Add(p);
        job.AddTool(tool);
    }
}

class HandCaseTest : public ::testing::TestWithParam<HandCase>
{};

TEST_P(HandCaseTest, FindsTheShortestOrder)
{
    const HandCase& c = GetParam();
    CDrillData job, expected;
    FillJob(job, c.tools);
    FillJob(expected, c.expected);
    EXPECT_TRUE(ImproveOrder(job));
    EXPECT_TRUE(SameTools(SummarizeTools(job), SummarizeTools(expected))) << "got\n"
                                                                          << DescribeTools(SummarizeTools(job));
}

INSTANTIATE_TEST_SUITE_P(Improve, HandCaseTest, ::testing::ValuesIn(kHandCases), CaseName());

// Generated tools: random, on a pitch grid (exact ties), with duplicates,
// clustered, and tiny ones, several per job.
Points MakeTool(std::mt19937& random, int kind, int n)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Points points;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case 0:
            points.push_back({unit(random) * 200.0, unit(random) * 150.0});
            break;
        case 1:
            points.push_back({2.54 * double(random() % 40), 2.54 * double(random() % 30)});
            break;
        case 2:
            if (!points.empty() && random() % 3 == 0)
                points.push_back(points[random() % points.size()]);
            else
                points.push_back({double(random() % 50), double(random() % 50)});
            break;
        default: {
            const double cx = double(random() % 5) * 40.0, cy = double(random() % 5) * 40.0;
            points.push_back({cx + unit(random), cy - unit(random)});
            break;
        }
        }
    }
    return points;
}

void FillGeneratedJob(CDrillData& job, std::mt19937& random)
{
    const int tools = 1 + int(random() % 5);
    for (int t = 0; t < tools; ++t) {
        const int n = random() % 4 == 0 ? int(random() % 7) : 1 + int(random() % 600);
        CDrillTool tool(t, 0.1 * t);
        for (const CDrillPoint& p : MakeTool(random, int(random() % 4), n))
            tool.Add(p);
        job.AddTool(tool);
    }
    job.m_nSelTool = int(random() % 3) - 1;
    job.m_nSelPoint = int(random() % 5) - 1;
    job.ComputeBounds();
}

std::vector<std::pair<double, double>> SortedPoints(const CDrillTool& tool)
{
    std::vector<std::pair<double, double>> v;
    for (int j = 0; j < tool.GetSize(); ++j)
        v.emplace_back(tool.m_pData[j].x, tool.m_pData[j].y);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ImproveProperties, KeepsPointsAndNeverLengthensTheJob)
{
    std::mt19937 random(314);
    int shortened = 0;
    for (int i = 0; i < 60; ++i) {
        CDrillData job;
        FillGeneratedJob(job, random);
        job.OptimizeOrder();
        const std::vector<ToolSummary> greedy = SummarizeTools(job);
        const double greedyTravel = JobTravel(job);
        const int selTool = job.m_nSelTool, selPoint = job.m_nSelPoint;
        const CDrillPoint min = job.m_ptMin, max = job.m_ptMax;
        CDrillData before;
        for (int t = 0; t < job.GetSize(); ++t)
            before.AddTool(*job.GetTool(t));

        EXPECT_TRUE(ImproveOrder(job, LightSearch()));

        ASSERT_EQ(job.GetSize(), before.GetSize());
        EXPECT_LE(JobTravel(job), greedyTravel);
        shortened += JobTravel(job) < greedyTravel;
        EXPECT_EQ(job.m_nSelTool, selTool);
        EXPECT_EQ(job.m_nSelPoint, selPoint);
        EXPECT_TRUE(job.m_ptMin.x == min.x && job.m_ptMin.y == min.y && job.m_ptMax.x == max.x &&
                    job.m_ptMax.y == max.y);
        for (int t = 0; t < job.GetSize(); ++t) {
            const CDrillTool& now = *job.GetTool(t);
            EXPECT_EQ(now.m_nNumber, greedy[size_t(t)].number);
            EXPECT_EQ(now.m_dDiameter, greedy[size_t(t)].diameter);
            EXPECT_EQ(SortedPoints(now), SortedPoints(*before.GetTool(t))) << "job " << i << " tool " << t;
        }
    }
    // Greedy orders of random tools are rarely locally optimal.
    EXPECT_GT(shortened, 40);
}

TEST(ImproveProperties, SameJobGivesTheSameOrder)
{
    std::mt19937 random(2718);
    for (int i = 0; i < 20; ++i) {
        CDrillData a, b;
        std::mt19937 copy = random;
        FillGeneratedJob(a, random);
        FillGeneratedJob(b, copy);
        a.OptimizeOrder();
        b.OptimizeOrder();
        ImproveOrder(a, LightSearch());
        ImproveOrder(b, LightSearch());
        EXPECT_TRUE(SameTools(SummarizeTools(a), SummarizeTools(b))) << "job " << i;
    }
}

// The shortest job travel over every order of every tool, by trying them all.
double ShortestTravel(const std::vector<Points>& tools)
{
    std::vector<std::vector<int>> orders(tools.size());
    for (size_t t = 0; t < tools.size(); ++t)
        for (int i = 0; i < int(tools[t].size()); ++i)
            orders[t].push_back(i);
    double best = std::numeric_limits<double>::infinity();
    std::function<void(size_t)> tryTools = [&](size_t t) {
        if (t == tools.size()) {
            CDrillPoint at(0.0, 0.0);
            double travel = 0.0;
            for (size_t u = 0; u < tools.size(); ++u)
                for (const int i : orders[u]) {
                    travel += at.Distance(tools[u][size_t(i)]);
                    at = tools[u][size_t(i)];
                }
            best = std::min(best, travel);
            return;
        }
        std::sort(orders[t].begin(), orders[t].end());
        do
            tryTools(t + 1);
        while (std::next_permutation(orders[t].begin(), orders[t].end()));
    };
    tryTools(0);
    return best;
}

// Two small tools on a common board, where the first tool's path ends
// decides where the second's best starts: the search must find the shortest
// job (searching each tool between fixed ends, it stopped 11 times in 40 at
// a path that only changing both tools at once shortens).
TEST(ImproveQuality, TwoSmallToolsEndOnTheShortestTravel)
{
    std::mt19937 random(1234);
    for (int i = 0; i < 40; ++i) {
        std::vector<Points> tools(2);
        for (Points& tool : tools)
            for (int k = 0; k < 5; ++k)
                tool.push_back({double(random() % 40), double(random() % 40)});
        CDrillData job;
        FillJob(job, tools);
        job.OptimizeOrder();
        ImproveOrder(job);
        EXPECT_NEAR(JobTravel(job), ShortestTravel(tools), 1e-9) << "job " << i;
    }
}

// A budget cuts the search short wherever the clock says; whatever it cut,
// the job keeps its points and is no longer than before.
TEST(ImproveProperties, TinyBudgetKeepsTheGuarantees)
{
    std::mt19937 random(42);
    CDrillData job;
    FillGeneratedJob(job, random);
    CDrillTool big(99, 1.0);
    for (const CDrillPoint& p : MakeTool(random, 0, 20000))
        big.Add(p);
    job.AddTool(big);
    job.OptimizeOrder();
    const double greedy = JobTravel(job);
    std::vector<std::vector<std::pair<double, double>>> points;
    for (int t = 0; t < job.GetSize(); ++t)
        points.push_back(SortedPoints(*job.GetTool(t)));
    ImproveOrder(job, 1e-6);
    EXPECT_LE(JobTravel(job), greedy);
    for (int t = 0; t < job.GetSize(); ++t)
        EXPECT_EQ(SortedPoints(*job.GetTool(t)), points[size_t(t)]) << "tool " << t;
}

// Whatever a time limit cuts (the quick round along the greedy order, the
// rounds after it, the full search from the curve), the job keeps its
// points, gets no longer, and the orders reported give the order written.
TEST(ImproveProperties, TimeLimitsKeepTheGuaranteesAndTheOrders)
{
    std::mt19937 random(4242);
    CDrillData reference;
    FillGeneratedJob(reference, random);
    CDrillTool big(99, 1.0);
    for (const CDrillPoint& p : MakeTool(random, 0, 30000))
        big.Add(CDrillPoint(p.x * 3.0, p.y * 3.0));
    reference.AddTool(big);
    reference.OptimizeOrder();
    const double greedy = JobTravel(reference);
    for (const double seconds : {1e-6, 1e-3, 0.01, 0.05, 0.2, 1.0}) {
        CDrillData job;
        for (int t = 0; t < reference.GetSize(); ++t)
            job.AddTool(*reference.GetTool(t));
        CImproveControl control = LightSearch();
        control.m_dSeconds = seconds;
        std::vector<std::vector<int>> orders;
        ImproveOrder(job, control, &orders);
        EXPECT_LE(JobTravel(job), greedy) << seconds << " s";
        ASSERT_EQ(orders.size(), size_t(job.GetSize()));
        for (int t = 0; t < job.GetSize(); ++t) {
            const CDrillTool& was = *reference.GetTool(t);
            const CDrillTool& now = *job.GetTool(t);
            ASSERT_EQ(orders[size_t(t)].size(), size_t(was.GetSize())) << seconds << " s, tool " << t;
            std::vector<int> sorted = orders[size_t(t)];
            std::sort(sorted.begin(), sorted.end());
            for (int j = 0; j < was.GetSize(); ++j) {
                ASSERT_EQ(sorted[size_t(j)], j) << seconds << " s, tool " << t;
                const CDrillPoint& from = was.m_pData[orders[size_t(t)][size_t(j)]];
                ASSERT_TRUE(from.x == now.m_pData[j].x && from.y == now.m_pData[j].y)
                    << seconds << " s, tool " << t << " position " << j;
            }
        }
    }
}

TEST(ImproveProperties, NonFinitePointsLeaveTheirToolAlone)
{
    const double inf = std::numeric_limits<double>::infinity();
    CDrillData job;
    FillJob(job, {{{3, 0}, {inf, 1}, {1, 0}, {2, 0}}, {{5, 0}, {3, 0}, {4, 0}}});
    ImproveOrder(job);
    CDrillData expected;
    FillJob(expected, {{{3, 0}, {inf, 1}, {1, 0}, {2, 0}}, {{3, 0}, {4, 0}, {5, 0}}});
    // The first tool keeps its order; its last point (2,0) starts the second,
    // whose only shortest path from there runs up the x axis.
    EXPECT_TRUE(SameTools(SummarizeTools(job), SummarizeTools(expected))) << DescribeTools(SummarizeTools(job));
}

} // namespace

namespace {

// Greedy orders of uniform random holes are about a quarter longer than the
// shortest. With a quarter of its kicks the search takes off 18 to 19 % here
// (without its kicks about 15 %); less than 15 % on any seed means a part of
// it stopped working.
TEST(ImproveQuality, RandomToolsEndWellBelowGreedy)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        CDrillData job;
        CDrillTool tool(1, 0.8);
        for (const CDrillPoint& p : MakeTool(random, 0, 3000))
            tool.Add(p);
        job.AddTool(tool);
        job.OptimizeOrder();
        const double greedy = JobTravel(job);
        CImproveControl control;
        control.m_dEffort = 0.25;
        ImproveOrder(job, control);
        EXPECT_LT(JobTravel(job), 0.85 * greedy) << "seed " << seed;
    }
}

} // namespace

namespace {

std::vector<int> Identity(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = i;
    return v;
}

// The middle tool is fixed: it keeps an order that the search would change,
// the first tool still pays its move to (9,0), and the last starts at the
// fixed tool's end (7,0), from where (6.5,0) comes first; from (9,0), where
// a searched middle tool would end, (10,0) would.
TEST(ImproveControl, FixedToolKeepsItsOrderAndStaysOnThePath)
{
    CDrillData job;
    FillJob(job, {{{3, 0}, {1, 0}, {2, 0}}, {{9, 0}, {5, 0}, {7, 0}}, {{10, 0}, {6.5, 0}}});
    CImproveControl control;
    control.m_vbFixed = {false, true};
    std::vector<std::vector<int>> orders;
    EXPECT_TRUE(ImproveOrder(job, control, &orders));
    CDrillData expected;
    FillJob(expected, {{{1, 0}, {2, 0}, {3, 0}}, {{9, 0}, {5, 0}, {7, 0}}, {{6.5, 0}, {10, 0}}});
    EXPECT_TRUE(SameTools(SummarizeTools(job), SummarizeTools(expected))) << DescribeTools(SummarizeTools(job));
    EXPECT_EQ(orders, (std::vector<std::vector<int>>{{1, 2, 0}, {0, 1, 2}, {1, 0}}));
}

// The orders name each point by its index before the call, also among
// equal points, and describe exactly the new order.
TEST(ImproveControl, OrdersArePermutationsThatGiveTheNewOrder)
{
    std::mt19937 random(77);
    for (int i = 0; i < 20; ++i) {
        CDrillData job;
        FillGeneratedJob(job, random);
        job.OptimizeOrder();
        const std::vector<ToolSummary> before = SummarizeTools(job);
        std::vector<std::vector<int>> orders;
        ImproveOrder(job, LightSearch(), &orders);
        ASSERT_EQ(orders.size(), size_t(job.GetSize()));
        for (int t = 0; t < job.GetSize(); ++t) {
            std::vector<int> sorted = orders[size_t(t)];
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, Identity(job.GetTool(t)->GetSize())) << "job " << i << " tool " << t;
            for (int j = 0; j < job.GetTool(t)->GetSize(); ++j) {
                const CDrillPoint& was = before[size_t(t)].points[size_t(orders[size_t(t)][size_t(j)])];
                const CDrillPoint& now = job.GetTool(t)->m_pData[j];
                ASSERT_TRUE(was.x == now.x && was.y == now.y) << "job " << i << " tool " << t << " position " << j;
            }
        }
    }
}

// A job that takes the search a few seconds without a limit.
void FillLargeJob(CDrillData& job)
{
    std::mt19937 random(5);
    CDrillTool tool(1, 0.8);
    for (const CDrillPoint& p : MakeTool(random, 0, 200000))
        tool.Add(CDrillPoint(p.x * 20.0, p.y * 20.0));
    job.AddTool(tool);
    job.OptimizeOrder();
}

// A stop flag set before the search leaves every tool as it was.
TEST(ImproveControl, StopSetBeforehandChangesNothing)
{
    std::mt19937 random(9);
    CDrillData job;
    FillGeneratedJob(job, random);
    job.OptimizeOrder();
    const std::vector<ToolSummary> before = SummarizeTools(job);
    std::atomic<bool> stop{true};
    CImproveControl control;
    control.m_pStop = &stop;
    std::vector<std::vector<int>> orders;
    EXPECT_FALSE(ImproveOrder(job, control, &orders));
    EXPECT_TRUE(SameTools(SummarizeTools(job), before));
    for (int t = 0; t < job.GetSize(); ++t)
        EXPECT_EQ(orders[size_t(t)], Identity(job.GetTool(t)->GetSize()));
}

// Set from another thread during the search (as a SIGINT handler does), the
// flag ends it like a time limit: not done, and the order found so far,
// which is no longer than the greedy one, is kept.
TEST(ImproveControl, StopDuringTheSearchKeepsWhatWasFound)
{
    CDrillData job;
    FillLargeJob(job);
    const double greedy = JobTravel(job);
    const std::vector<double> xs = [&] {
        std::vector<double> v;
        for (int j = 0; j < job.GetTool(0)->GetSize(); ++j)
            v.push_back(job.GetTool(0)->m_pData[j].x);
        std::sort(v.begin(), v.end());
        return v;
    }();
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.store(true);
    });
    CImproveControl control;
    control.m_pStop = &stop;
    const bool done = ImproveOrder(job, control);
    stopper.join();
    EXPECT_FALSE(done);
    EXPECT_LE(JobTravel(job), greedy);
    std::vector<double> after;
    for (int j = 0; j < job.GetTool(0)->GetSize(); ++j)
        after.push_back(job.GetTool(0)->m_pData[j].x);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, xs);
}

// Limits beyond what the clock can count are no limit: the search runs to
// its end, as without one (a deadline that overflowed stopped it at once).
TEST(ImproveControl, HugeTimeLimitIsNoLimit)
{
    for (const double seconds : {1e10, 1e300, std::numeric_limits<double>::infinity()}) {
        std::mt19937 random(11), copy(11);
        CDrillData limited, unlimited;
        FillGeneratedJob(limited, random);
        FillGeneratedJob(unlimited, copy);
        limited.OptimizeOrder();
        unlimited.OptimizeOrder();
        CImproveControl control;
        control.m_dSeconds = seconds;
        EXPECT_TRUE(ImproveOrder(limited, control)) << seconds;
        EXPECT_TRUE(ImproveOrder(unlimited));
        EXPECT_TRUE(SameTools(SummarizeTools(limited), SummarizeTools(unlimited))) << seconds;
        EXPECT_TRUE(ImproveOrder(limited, seconds)) << seconds;
    }
}

// The counters end on the job's own figures.
TEST(ImproveControl, ProgressEndsOnTheResult)
{
    CDrillData job;
    FillJob(job, {{{3, 0}, {1, 0}, {2, 0}}, {}, {{9, 0}, {5, 0}, {7, 0}}, {{10, 0}, {6.5, 0}}});
    const double greedy = JobTravel(job);
    CImproveProgress progress;
    CImproveControl control;
    control.m_vbFixed = {false, false, false, true};
    control.m_pProgress = &progress;
    EXPECT_TRUE(ImproveOrder(job, control));
    EXPECT_EQ(progress.m_dGreedyTravel.load(), greedy);
    EXPECT_EQ(progress.m_dBestTravel.load(), JobTravel(job));
    EXPECT_LT(progress.m_dBestTravel.load(), greedy);
    EXPECT_EQ(progress.m_nTools.load(), 2);
    EXPECT_EQ(progress.m_nToolsDone.load(), 2);
    EXPECT_EQ(progress.m_nPoints.load(), 6);
    EXPECT_EQ(progress.m_nPointsDone.load(), 6);
}

} // namespace

namespace {

// The order, and the permutation reported, must not depend on how many
// threads searched, and stay one of the same points: tools large enough for
// several sections, the start along the curve and cells of several pieces;
// and a small job, whose sections are searched several times over in the
// rounds of kicks.
TEST(ImproveThreads, SameOrderWhateverTheThreads)
{
    for (const int boardPoints : {24000, 3000}) {
        std::mt19937 random(8);
        CDrillData reference;
        CDrillTool board(1, 0.8), pins(2, 1.0);
        for (const CDrillPoint& p : MakeTool(random, 0, boardPoints))
            board.Add(CDrillPoint(p.x * 3.0, p.y * 3.0));
        for (const CDrillPoint& p : MakeTool(random, 1, 1000))
            pins.Add(p);
        reference.AddTool(board);
        reference.AddTool(pins);
        reference.OptimizeOrder();
        std::vector<ToolSummary> first;
        std::vector<std::vector<int>> firstOrders;
        for (const int threads : {1, 2, 7, 15}) {
            CDrillData job;
            for (int t = 0; t < reference.GetSize(); ++t)
                job.AddTool(*reference.GetTool(t));
            CImproveControl control = LightSearch();
            control.m_nThreads = threads;
            std::vector<std::vector<int>> orders;
            EXPECT_TRUE(ImproveOrder(job, control, &orders));
            if (first.empty()) {
                first = SummarizeTools(job);
                firstOrders = orders;
                EXPECT_LT(JobTravel(job), 0.85 * JobTravel(reference)) << boardPoints;
                for (int t = 0; t < job.GetSize(); ++t)
                    EXPECT_EQ(SortedPoints(*job.GetTool(t)), SortedPoints(*reference.GetTool(t))) << "tool " << t;
            } else {
                EXPECT_TRUE(SameTools(SummarizeTools(job), first)) << boardPoints << ": " << threads << " threads";
                EXPECT_EQ(orders, firstOrders) << boardPoints << ": " << threads << " threads";
            }
        }
    }
}

} // namespace
