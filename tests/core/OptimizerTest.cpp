// The production OptimizeOrder against the plain quadratic pass, which defines
// the order to the last tie, plus the worked cases and the properties of the
// pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "model/DrillData.h"
#include "model/DrillReader.h"
#include "path/Optimizer.h"
#include "tests/support/PlainOptimizer.h"
#include "tests/support/TestCases.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

void FillJob(CDrillData& job, const std::vector<Points>& tools)
{
    for (size_t t = 0; t < tools.size(); ++t) {
        CDrillTool tool(int(t) + 1, 0.1 * double(t + 1));
        for (const auto& p : tools[t])
            tool.Add(CDrillPoint(p.first, p.second));
        job.AddTool(tool);
    }
}

std::vector<Points> ToolsOf(const CDrillData& job)
{
    std::vector<Points> tools;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        Points points;
        for (int j = 0; j < tool.GetSize(); ++j)
            points.emplace_back(tool.m_pData[j].x, tool.m_pData[j].y);
        tools.push_back(points);
    }
    return tools;
}

// Compares whole orders bit for bit and names the first difference.
::testing::AssertionResult SameOrder(const std::vector<Points>& expected, const std::vector<Points>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "tool count " << actual.size() << " != " << expected.size();
    for (size_t t = 0; t < expected.size(); ++t) {
        if (expected[t].size() != actual[t].size())
            return ::testing::AssertionFailure() << "tool " << t << " size differs";
        for (size_t j = 0; j < expected[t].size(); ++j)
            if (expected[t][j] != actual[t][j])
                return ::testing::AssertionFailure()
                       << "tool " << t << " position " << j << ": got (" << actual[t][j].first << ", "
                       << actual[t][j].second << "), expected (" << expected[t][j].first << ", "
                       << expected[t][j].second << ")";
    }
    return ::testing::AssertionSuccess();
}

// Runs both passes on copies of the same tools.
::testing::AssertionResult MatchesPlainPass(const std::vector<Points>& tools)
{
    CDrillData production, reference;
    FillJob(production, tools);
    FillJob(reference, tools);
    production.OptimizeOrder();
    PlainOptimizeOrder(reference);
    return SameOrder(ToolsOf(reference), ToolsOf(production));
}

// ---- worked cases -------------------------------------------------------

struct WorkedCase : NamedCase {
    std::vector<Points> before;
    std::vector<Points> after;
};

// clang-format off
const WorkedCase kWorkedCases[] = {
    {"NoTools",            {},                                             {}},
    {"EmptyToolKeepsOrigin", {{}, {{3, 0}, {1, 0}}},                       {{}, {{1, 0}, {3, 0}}}},
    {"OnePointMovesReference", {{{10, 10}}, {{0, 0}, {9, 9}}},             {{{10, 10}}, {{9, 9}, {0, 0}}}},
    {"NearestFirst",       {{{10, 0}, {1, 1}, {5, 5}}},                    {{{1, 1}, {5, 5}, {10, 0}}}},
    {"LargerAxisMeasure",  {{{4, 0}, {3, 3}}},                             {{{3, 3}, {4, 0}}}},
    {"AlreadyInOrder",     {{{1, 1}, {5, 5}}},                             {{{1, 1}, {5, 5}}}},
    {"TieKeepsOrderYX",    {{{0, 2}, {2, 0}}},                             {{{0, 2}, {2, 0}}}},
    {"TieKeepsOrderXY",    {{{2, 0}, {0, 2}}},                             {{{2, 0}, {0, 2}}}},
    {"NegativeCoordinates", {{{5, 1}, {-3, 1}}},                           {{{-3, 1}, {5, 1}}}},
    {"ReferenceCarries",   {{{10, 10}}, {{1, 1}, {9, 8}, {5, 5}}},         {{{10, 10}}, {{9, 8}, {5, 5}, {1, 1}}}},
    // The exchange (not a shift) decides the next tie: (0,5) moves to the
    // chosen point's place, behind (5,0), which then wins at distance 5.
    {"ExchangeOrdersTies", {{{0, 5}, {5, 0}, {0, 0}}},                     {{{0, 0}, {5, 0}, {0, 5}}}},
    {"EmptyToolsBetween",  {{{2, 2}}, {}, {}, {{0, 0}, {3, 3}}},           {{{2, 2}}, {}, {}, {{3, 3}, {0, 0}}}},
};
// clang-format on

class WorkedCaseTest : public ::testing::TestWithParam<WorkedCase>
{};

TEST_P(WorkedCaseTest, GivesTheGreedyOrder)
{
    CDrillData job;
    FillJob(job, GetParam().before);
    job.OptimizeOrder();
    EXPECT_TRUE(SameOrder(GetParam().after, ToolsOf(job)));

    CDrillData reference;
    FillJob(reference, GetParam().before);
    PlainOptimizeOrder(reference);
    EXPECT_TRUE(SameOrder(GetParam().after, ToolsOf(reference))) << "the reference itself";
}

INSTANTIATE_TEST_SUITE_P(Optimizer, WorkedCaseTest, ::testing::ValuesIn(kWorkedCases), CaseName());

// ---- generated jobs -----------------------------------------------------

// Seeded generator of drill layouts; only the raw engine output is used, so
// the jobs are the same with every standard library.
class LayoutGenerator
{
public:
    explicit LayoutGenerator(uint64_t seed) : m_rng(seed) {}

    double Unit() { return double(m_rng() >> 11) * 0x1.0p-53; }
    int Below(int n) { return int(m_rng() % uint64_t(n)); }

    // A position on the reader's 0.001 mm lattice: many equal differences.
    double Micrometres(int maxMicrons) { return double(Below(maxMicrons + 1)) * 0.001; }

    Points Random(int n, double span)
    {
        Points p;
        for (int i = 0; i < n; ++i)
            p.emplace_back(Unit() * span, Unit() * span);
        return p;
    }

    Points Lattice(int n, int maxMicrons)
    {
        Points p;
        for (int i = 0; i < n; ++i)
            p.emplace_back(Micrometres(maxMicrons), Micrometres(maxMicrons));
        return p;
    }

    // Pin rows at 2.54 mm, written as the reader would produce them.
    Points PinGrid(int n)
    {
        const int columns = 1 + Below(40);
        Points p;
        for (int i = 0; i < n; ++i)
            p.emplace_back(double((i % columns) * 2540) * 0.001, double((i / columns) * 2540) * 0.001);
        return p;
    }

    // One small board repeated on a panel, copy after copy.
    Points Panel(int n)
    {
        const int boardSize = 3 + Below(30);
        const Points board = Lattice(boardSize, 20000);
        const int columns = 1 + Below(5);
        Points p;
        for (int i = 0; i < n; ++i) {
            const int copy = i / boardSize;
            const auto& b = board[size_t(i % boardSize)];
            p.emplace_back(b.first + double((copy % columns) * 25000) * 0.001,
                           b.second + double((copy / columns) * 25000) * 0.001);
        }
        return p;
    }

    Points Duplicates(int n)
    {
        const Points distinct = Lattice(1 + Below(8), 5000);
        Points p;
        for (int i = 0; i < n; ++i)
            p.push_back(distinct[size_t(Below(int(distinct.size())))]);
        return p;
    }

    Points Identical(int n) { return Points(size_t(n), {Micrometres(9000), Micrometres(9000)}); }

    Points Line(int n)
    {
        const int direction = Below(3); // along x, along y, diagonal
        Points p;
        for (int i = 0; i < n; ++i) {
            const double t = Micrometres(100000);
            p.emplace_back(direction == 1 ? 7.0 : t, direction == 0 ? 3.0 : t);
        }
        return p;
    }

    // A dense cluster and a few far outliers.
    Points ClusterAndOutliers(int n)
    {
        Points p = Lattice(n, 1000);
        for (int i = 0; n > 0 && i < 1 + n / 50; ++i)
            p[size_t(Below(n))] = {1e4 + Unit() * 1e5, -1e5 * Unit()};
        return p;
    }

    Points Shuffled(Points p)
    {
        for (size_t i = p.size(); i > 1; --i)
            std::swap(p[i - 1], p[size_t(Below(int(i)))]);
        return p;
    }

    Points Transformed(Points p)
    {
        // Negative coordinates, huge and tiny spans, far from the origin.
        static const double kScales[] = {1.0, -1.0, 1e9, 1e-9, 1e-300, 1e300, 1e-310};
        const double scale = kScales[Below(7)];
        const double shift = Below(2) ? 0.0 : (Unit() - 0.5) * 1e3 * std::abs(scale);
        for (auto& q : p) {
            q.first = q.first * scale + shift;
            q.second = q.second * scale - shift;
        }
        return p;
    }

    Points Tool(int n)
    {
        Points p;
        switch (Below(9)) {
        case 0:
            p = Random(n, 1.0 + Unit() * 500.0);
            break;
        case 1:
            p = Lattice(n, 1 + Below(200000));
            break;
        case 2:
            p = PinGrid(n);
            break;
        case 3:
            p = Panel(n);
            break;
        case 4:
            p = Duplicates(n);
            break;
        case 5:
            p = Identical(n);
            break;
        case 6:
            p = Line(n);
            break;
        case 7:
            p = ClusterAndOutliers(n);
            break;
        default:
            p = Lattice(n, 2540);
            break;
        }
        if (Below(3) == 0)
            p = Shuffled(p);
        if (Below(4) == 0)
            p = Transformed(p);
        return p;
    }

    std::vector<Points> Job()
    {
        std::vector<Points> tools(size_t(1 + Below(5)));
        for (auto& t : tools) {
            const int kind = Below(10);
            const int n = kind == 0 ? 0 : kind == 1 ? 1 : kind < 8 ? Below(400) : 400 + Below(1200);
            t = Tool(n);
        }
        return tools;
    }

private:
    std::mt19937_64 m_rng;
};

TEST(OptimizerEquivalence, MatchesPlainPassOnGeneratedJobs)
{
    for (uint64_t seed = 1; seed <= 3000; ++seed) {
        LayoutGenerator gen(seed);
        ASSERT_TRUE(MatchesPlainPass(gen.Job())) << "seed " << seed;
    }
}

TEST(OptimizerEquivalence, MatchesPlainPassOnLargeTieHeavyTools)
{
    // Tools well above the size where the index takes over, on layouts where
    // nearly every step is a tie.
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        LayoutGenerator gen(seed);
        const int n = 3000 + gen.Below(3000);
        const Points kinds[] = {gen.PinGrid(n), gen.Panel(n), gen.Duplicates(n), gen.Lattice(n, 3000)};
        for (const Points& p : kinds)
            ASSERT_TRUE(MatchesPlainPass({gen.Shuffled(p), p})) << "seed " << seed;
    }
}

struct SpecialValueCase {
    const char* name;
    Points points;
};

TEST(OptimizerEquivalence, MatchesPlainPassWithNonFiniteAndSignedZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    LayoutGenerator gen(99);
    const SpecialValueCase cases[] = {
        {"SignedZeros", {{-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}}},
        {"Infinity", {{inf, 0.0}, {1.0, 1.0}, {-inf, 2.0}}},
        {"NaN", {{nan, 0.0}, {1.0, 1.0}, {2.0, nan}}},
        {"ExtremeFinite", {{1.7e308, -1.7e308}, {-1.7e308, 1.7e308}, {0.0, 0.0}}},
    };
    for (const SpecialValueCase& c : cases) {
        // Large enough for the index, with the special values spread in.
        Points p = gen.Lattice(200, 5000);
        for (size_t i = 0; i < c.points.size(); ++i)
            p[size_t(gen.Below(200))] = c.points[i];
        std::vector<Points> tools{p, gen.Lattice(200, 5000)};
        CDrillData production, reference;
        FillJob(production, tools);
        FillJob(reference, tools);
        production.OptimizeOrder();
        PlainOptimizeOrder(reference);
        // NaN never equals itself; compare the bit patterns' order instead.
        const auto a = ToolsOf(production), b = ToolsOf(reference);
        for (size_t t = 0; t < a.size(); ++t)
            for (size_t j = 0; j < a[t].size(); ++j)
                ASSERT_EQ(0, std::memcmp(&a[t][j], &b[t][j], sizeof a[t][j]))
                    << c.name << " tool " << t << " position " << j;
    }
}

// ---- one tool from a given place, with its permutation --------------------

// The plain pass on points that carry their index in the tool before the
// pass, so that equal points stay told apart.
std::vector<int> PlainOrderFrom(Points points, std::pair<double, double> reference)
{
    std::vector<int> ids(points.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = int(i);
    for (size_t a = 0; a < points.size(); ++a) {
        size_t best = a;
        double bestDistance = -1.0;
        for (size_t j = a; j < points.size(); ++j) {
            const double d =
                CDrillPoint(reference.first, reference.second).Distance(CDrillPoint(points[j].first, points[j].second));
            if (bestDistance < 0.0 || d < bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        std::swap(points[a], points[best]);
        std::swap(ids[a], ids[best]);
        reference = points[a];
    }
    return ids;
}

// Every layout kind, from a random place; duplicates and identical points
// show that the permutation follows each point, not its value.
TEST(OptimizeTool, OrdersFromTheReferenceAndReportsThePermutation)
{
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        LayoutGenerator gen(seed);
        const Points points = gen.Tool(gen.Below(4) == 0 ? gen.Below(40) : gen.Below(1500));
        const std::pair<double, double> start(gen.Unit() * 100.0, gen.Unit() * 100.0);
        CDrillData job;
        FillJob(job, {points});
        CDrillTool& tool = *job.GetTool(0);
        CDrillPoint reference(start.first, start.second);
        std::vector<int> order{7, 7}; // replaced, whatever it held
        OptimizeTool(tool, reference, &order);

        ASSERT_EQ(PlainOrderFrom(points, start), order) << "seed " << seed;
        for (size_t j = 0; j < points.size(); ++j)
            ASSERT_EQ(points[size_t(order[j])], ToolsOf(job)[0][j]) << "seed " << seed << " position " << j;
        const CDrillPoint last =
            points.empty() ? CDrillPoint(start.first, start.second) : tool.GetAt(tool.GetSize() - 1);
        EXPECT_TRUE(reference.x == last.x && reference.y == last.y) << "seed " << seed;
    }
}

// The job's pass is the tool's pass carried from tool to tool.
TEST(OptimizeTool, ChainedFromTheOriginIsTheJobsPass)
{
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        LayoutGenerator gen(seed);
        const std::vector<Points> tools = gen.Job();
        CDrillData whole, byTool;
        FillJob(whole, tools);
        FillJob(byTool, tools);
        whole.OptimizeOrder();
        CDrillPoint reference(0.0, 0.0);
        for (int t = 0; t < byTool.GetSize(); ++t)
            OptimizeTool(*byTool.GetTool(t), reference);
        ASSERT_TRUE(SameOrder(ToolsOf(whole), ToolsOf(byTool))) << "seed " << seed;
    }
}

// ---- properties ---------------------------------------------------------

TEST(OptimizerProperties, KeepsPointsToolsSelectionAndBox)
{
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        LayoutGenerator gen(seed);
        const std::vector<Points> tools = gen.Job();
        CDrillData job;
        FillJob(job, tools);
        job.ComputeBounds();
        job.m_nSelTool = gen.Below(3) - 1;
        job.m_nSelPoint = gen.Below(50) - 1;
        const int selTool = job.m_nSelTool, selPoint = job.m_nSelPoint;
        const CDrillPoint boxMin = job.m_ptMin, boxMax = job.m_ptMax;
        job.OptimizeOrder();

        EXPECT_EQ(selTool, job.m_nSelTool);
        EXPECT_EQ(selPoint, job.m_nSelPoint);
        EXPECT_EQ(boxMin.x, job.m_ptMin.x);
        EXPECT_EQ(boxMin.y, job.m_ptMin.y);
        EXPECT_EQ(boxMax.x, job.m_ptMax.x);
        EXPECT_EQ(boxMax.y, job.m_ptMax.y);
        ASSERT_EQ(int(tools.size()), job.GetSize());
        std::vector<Points> after = ToolsOf(job);
        for (size_t t = 0; t < tools.size(); ++t) {
            EXPECT_EQ(int(t) + 1, job.GetTool(int(t))->m_nNumber);
            EXPECT_EQ(0.1 * double(t + 1), job.GetTool(int(t))->m_dDiameter);
            Points before = tools[t];
            std::sort(before.begin(), before.end());
            std::sort(after[t].begin(), after[t].end());
            ASSERT_EQ(before, after[t]) << "seed " << seed << " tool " << t << " is not a permutation";
        }
    }
}

TEST(OptimizerProperties, SecondPassChangesNothing)
{
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        LayoutGenerator gen(seed);
        CDrillData job;
        FillJob(job, gen.Job());
        job.OptimizeOrder();
        const std::vector<Points> once = ToolsOf(job);
        job.OptimizeOrder();
        ASSERT_TRUE(SameOrder(once, ToolsOf(job))) << "seed " << seed;
    }
}

// ---- real files ---------------------------------------------------------

TEST(OptimizerCorpus, EveryFileMatchesPlainPass)
{
    const std::vector<std::string> files = CorpusFiles();
    ASSERT_FALSE(files.empty()) << CORPUS_DIR;
    int withPoints = 0;
    for (const std::string& path : files) {
        CDrillData production, reference;
        if (ReadDrillFile(production, path) != ReadResult::Read)
            continue;
        ASSERT_EQ(ReadResult::Read, ReadDrillFile(reference, path)) << path;
        production.OptimizeOrder();
        PlainOptimizeOrder(reference);
        EXPECT_TRUE(SameOrder(ToolsOf(reference), ToolsOf(production))) << path;
        withPoints += production.GetSize() > 0;
    }
    EXPECT_GT(withPoints, 0);
}

} // namespace
