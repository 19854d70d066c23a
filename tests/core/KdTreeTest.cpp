// CKdTree's queries against a scan of every point, while points leave the
// index and change keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "path/KdTree.h"
#include "tests/support/TestCases.h"

namespace {

struct Keyed {
    CDrillPoint point;
    int key;
};

// All live points ordered as the index orders them: distance, then key.
std::vector<int> ScanOrder(const std::vector<Keyed>& live, const CDrillPoint& from)
{
    std::vector<Keyed> sorted = live;
    std::sort(sorted.begin(), sorted.end(), [&](const Keyed& a, const Keyed& b) {
        const double da = from.Distance(a.point), db = from.Distance(b.point);
        return da < db || (da == db && a.key < b.key);
    });
    std::vector<int> keys;
    for (const Keyed& k : sorted)
        keys.push_back(k.key);
    return keys;
}

struct Layout : NamedCase {
    std::vector<CDrillPoint> (*make)(std::mt19937_64& rng, int n);
};

std::vector<CDrillPoint> RandomPoints(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(double(rng() % 100000) * 0.001 - 50.0, double(rng() % 100000) * 0.001);
    return p;
}

std::vector<CDrillPoint> CoarseLattice(std::mt19937_64& rng, int n)
{
    std::vector<CDrillPoint> p;
    for (int i = 0; i < n; ++i) // few distinct values: duplicates and ties everywhere
        p.emplace_back(double(rng() % 6) * 2.54, double(rng() % 5) * 2.54);
    return p;
}

std::vector<CDrillPoint> SamePoint(std::mt19937_64&, int n)
{
    return std::vector<CDrillPoint>(size_t(n), CDrillPoint(1.5, -2.5));
}

const Layout kLayouts[] = {
    {"Random", RandomPoints},
    {"CoarseLattice", CoarseLattice},
    {"SamePoint", SamePoint},
};

class KdTreeTest : public ::testing::TestWithParam<Layout>
{};

TEST_P(KdTreeTest, QueriesMatchAScanWhilePointsLeaveAndChangeKeys)
{
    std::mt19937_64 rng(7);
    for (int n : {0, 1, 5, 8, 9, 100, 700}) {
        const std::vector<CDrillPoint> points = GetParam().make(rng, n);
        CKdTree tree(points.data(), n);
        std::vector<Keyed> live;
        for (int i = 0; i < n; ++i)
            live.push_back({points[size_t(i)], i});
        std::vector<int> freeKeys;
        std::vector<int> keys;
        while (true) {
            ASSERT_EQ(int(live.size()), tree.GetSize());
            const CDrillPoint from = RandomPoints(rng, 1)[0];
            const std::vector<int> expected = ScanOrder(live, from);
            ASSERT_EQ(expected.empty() ? -1 : expected[0], tree.FindNearest(from)) << "n " << n;
            const int k = int(rng() % 12);
            tree.FindNearest(from, k, keys);
            const size_t kept = std::min(size_t(k), expected.size());
            ASSERT_EQ(std::vector<int>(expected.begin(), expected.begin() + long(kept)), keys);
            if (live.empty())
                break;
            // Take one point out; now and then give another one a free key.
            const size_t victim = size_t(rng() % live.size());
            ASSERT_TRUE(tree.Contains(live[victim].key));
            tree.Remove(live[victim].key);
            ASSERT_FALSE(tree.Contains(live[victim].key));
            freeKeys.push_back(live[victim].key);
            live.erase(live.begin() + long(victim));
            if (!live.empty() && rng() % 2) {
                Keyed& moved = live[size_t(rng() % live.size())];
                const int newKey = freeKeys.back();
                freeKeys.back() = moved.key;
                tree.Renumber(moved.key, newKey);
                moved.key = newKey;
                const CDrillPoint at = tree.GetPoint(newKey);
                ASSERT_EQ(moved.point.x, at.x);
                ASSERT_EQ(moved.point.y, at.y);
            }
        }
    }
}

TEST_P(KdTreeTest, NeighboursLeaveOutThePointItself)
{
    std::mt19937_64 rng(11);
    const int n = 300;
    const std::vector<CDrillPoint> points = GetParam().make(rng, n);
    CKdTree tree(points.data(), n);
    std::vector<Keyed> all;
    for (int i = 0; i < n; ++i)
        all.push_back({points[size_t(i)], i});
    std::vector<int> keys;
    for (int key = 0; key < n; key += 7) {
        std::vector<int> expected = ScanOrder(all, points[size_t(key)]);
        expected.erase(std::find(expected.begin(), expected.end(), key));
        for (int k : {1, 6, n}) {
            tree.FindNeighbours(key, k, keys);
            const size_t kept = std::min(size_t(k), expected.size());
            ASSERT_EQ(std::vector<int>(expected.begin(), expected.begin() + long(kept)), keys)
                << "key " << key << " k " << k;
        }
    }
}

// Quadrant q around `from`, as documented, written out case by case: 0 is
// x > 0, y >= 0 and the positive y axis; 1 is x < 0, y > 0; 3 is x > 0,
// y < 0; 2 the rest: x < 0, y <= 0 and the negative y axis, with `from` itself.
int ExpectedQuadrant(const CDrillPoint& from, const CDrillPoint& p)
{
    const double dx = p.x - from.x, dy = p.y - from.y;
    if (dx > 0.0 && dy >= 0.0)
        return 0;
    if (dx == 0.0 && dy > 0.0)
        return 0;
    if (dx < 0.0 && dy > 0.0)
        return 1;
    if (dx > 0.0 && dy < 0.0)
        return 3;
    return 2; // dx < 0 with dy <= 0, or dx == 0 with dy <= 0
}

TEST_P(KdTreeTest, QuadrantQueriesMatchAScan)
{
    std::mt19937_64 rng(13);
    const int n = 400;
    const std::vector<CDrillPoint> points = GetParam().make(rng, n);
    const CKdTree tree(points.data(), n);
    std::vector<Keyed> all;
    for (int i = 0; i < n; ++i)
        all.push_back({points[size_t(i)], i});
    std::vector<int> keys;
    for (int probe = 0; probe < 60; ++probe) {
        // Half the queries from a point of the index, leaving it out.
        const bool own = probe % 2 == 0;
        const int except = own ? int(rng() % n) : -1;
        const CDrillPoint from = own ? points[size_t(except)] : RandomPoints(rng, 1)[0];
        for (int q = 0; q < 4; ++q) {
            std::vector<int> expected;
            for (const int key : ScanOrder(all, from))
                if (key != except && ExpectedQuadrant(from, points[size_t(key)]) == q)
                    expected.push_back(key);
            for (const int k : {1, 2, 7}) {
                tree.FindNearestInQuadrant(from, q, k, except, keys);
                const size_t kept = std::min(size_t(k), expected.size());
                ASSERT_EQ(std::vector<int>(expected.begin(), expected.begin() + long(kept)), keys)
                    << "probe " << probe << " quadrant " << q << " k " << k;
            }
        }
    }
}

TEST(KdTreeQuadrant, AxesAndTheSamePlace)
{
    const CDrillPoint o(1.0, 1.0);
    EXPECT_EQ(CKdTree::Quadrant(o, 2.0, 1.0), 0); // east
    EXPECT_EQ(CKdTree::Quadrant(o, 1.0, 2.0), 0); // north
    EXPECT_EQ(CKdTree::Quadrant(o, 0.0, 2.0), 1); // north-west
    EXPECT_EQ(CKdTree::Quadrant(o, 0.0, 1.0), 2); // west
    EXPECT_EQ(CKdTree::Quadrant(o, 1.0, 0.0), 2); // south
    EXPECT_EQ(CKdTree::Quadrant(o, 1.0, 1.0), 2); // the same place
    EXPECT_EQ(CKdTree::Quadrant(o, 2.0, 0.0), 3); // south-east
}

INSTANTIATE_TEST_SUITE_P(KdTree, KdTreeTest, ::testing::ValuesIn(kLayouts), CaseName());

} // namespace
