// CCellGrid's nearest point against a scan of every point, while points
// leave the index and change keys, on spreads that reach every level of its
// search: near cells, rings of blocks, queries far outside the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "path/CellGrid.h"
#include "tests/support/TestCases.h"

namespace {

struct Keyed {
    CDrillPoint point;
    int key;
};

// Index into `live` of the point nearest to `from`: distance, then key.
size_t ScanNearest(const std::vector<Keyed>& live, const CDrillPoint& from)
{
    size_t best = 0;
    for (size_t i = 1; i < live.size(); ++i) {
        const double d = from.Distance(live[i].point), bestD = from.Distance(live[best].point);
        if (d < bestD || (d == bestD && live[i].key < live[best].key))
            best = i;
    }
    return best;
}

struct Spread : NamedCase {
    std::vector<CDrillPoint> (*make)(std::mt19937_64& rng, int n);
};

double Micrometres(std::mt19937_64& rng, int maxMicrons)
{
    return double(rng() % uint64_t(maxMicrons + 1)) * 0.001;
}

std::vector<CDrillPoint> Random(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(Micrometres(rng, 100000) - 50.0, Micrometres(rng, 60000));
    return p;
}

// Many equal distances: ties between cells and inside them.
std::vector<CDrillPoint> PinLattice(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(double(rng() % 40) * 2.54, double(rng() % 30) * 2.54);
    return p;
}

// Four patches apart: many cells empty, long jumps between patches.
std::vector<CDrillPoint> FarPatches(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(Micrometres(rng, 400000) + (i % 2) * 1000.0, Micrometres(rng, 400000) - (i / 2 % 2) * 1000.0);
    return p;
}

// Two boards in opposite corners of a wide frame: the first grid crowds
// their cells, so a finer one is taken.
std::vector<CDrillPoint> BoardsFarApart(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(Micrometres(rng, 200000) + (i % 2) * 800.0, Micrometres(rng, 200000) + (i % 2) * 800.0);
    return p;
}

std::vector<CDrillPoint> HorizontalLine(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(Micrometres(rng, 50000), 4.0);
    return p;
}

// Spans near the ends of the double range: the cell arithmetic must neither
// overflow nor lose the order of coordinates.
std::vector<CDrillPoint> HugeSpan(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back((Micrometres(rng, 2000) - 1.0) * 1.7e308, (Micrometres(rng, 2000) - 1.0) * 1e300);
    return p;
}

std::vector<CDrillPoint> SubnormalSpan(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(Micrometres(rng, 2000) * 1e-318, Micrometres(rng, 2000) * 1e-320);
    return p;
}

const Spread kSpreads[] = {
    {"Random", Random},
    {"PinLattice", PinLattice},
    {"FarPatches", FarPatches},
    {"BoardsFarApart", BoardsFarApart},
    {"HorizontalLine", HorizontalLine},
    {"HugeSpan", HugeSpan},
    {"SubnormalSpan", SubnormalSpan},
};

class CellGridTest : public ::testing::TestWithParam<Spread>
{};

TEST_P(CellGridTest, TakesWhatAScanFindsWhilePointsLeaveAndChangeKeys)
{
    std::mt19937_64 rng(5);
    for (int n : {1, 2, 7, 100, 2000}) {
        const std::vector<CDrillPoint> points = GetParam().make(rng, n);
        CCellGrid grid(points.data(), n);
        ASSERT_TRUE(grid.IsUsable()) << "n " << n;
        std::vector<Keyed> live;
        for (int i = 0; i < n; ++i)
            live.push_back({points[size_t(i)], i});
        std::vector<int> freeKeys;
        CDrillPoint from(0.0, 0.0);
        while (!live.empty()) {
            ASSERT_EQ(int(live.size()), grid.GetSize());
            // Mostly from the point taken last, as the greedy pass asks;
            // now and then from a point of the set or from far outside.
            const int pick = int(rng() % 8);
            if (pick == 0)
                from = points[rng() % points.size()];
            else if (pick == 1)
                from = CDrillPoint(from.x * -3.0 - 1e3, from.y + 1e6);
            const size_t expected = ScanNearest(live, from);
            CDrillPoint taken;
            ASSERT_EQ(live[expected].key, grid.TakeNearest(from, taken)) << "n " << n << " live " << live.size();
            ASSERT_EQ(live[expected].point.x, taken.x);
            ASSERT_EQ(live[expected].point.y, taken.y);
            from = taken;
            freeKeys.push_back(live[expected].key);
            live.erase(live.begin() + long(expected));
            if (!live.empty() && rng() % 2) {
                Keyed& moved = live[size_t(rng() % live.size())];
                const int newKey = freeKeys.back();
                freeKeys.back() = moved.key;
                grid.Renumber(moved.key, newKey);
                moved.key = newKey;
            }
        }
        CDrillPoint untouched(7.0, 7.0);
        EXPECT_EQ(-1, grid.TakeNearest(CDrillPoint(1.0, 1.0), untouched));
        EXPECT_EQ(7.0, untouched.x);
    }
}

INSTANTIATE_TEST_SUITE_P(CellGrid, CellGridTest, ::testing::ValuesIn(kSpreads), CaseName());

// Points that share very few cells make every step scan them all: the grid
// declines them (the optimiser then takes the k-d tree).
TEST(CellGridCrowding, DeclinesPointsThatCrowdFewCells)
{
    std::mt19937_64 rng(3);
    std::vector<CDrillPoint> identical(500, CDrillPoint(2.5, -1.0));
    EXPECT_FALSE(CCellGrid(identical.data(), 500).IsUsable());
    std::vector<CDrillPoint> diagonal;
    for (int i = 0; i < 5000; ++i) {
        const double t = Micrometres(rng, 100000);
        diagonal.emplace_back(t, t);
    }
    EXPECT_FALSE(CCellGrid(diagonal.data(), 5000).IsUsable());
    const std::vector<CDrillPoint> spread = Random(rng, 5000);
    EXPECT_TRUE(CCellGrid(spread.data(), 5000).IsUsable());
}

} // namespace
