// The section engine on its own: sections of several pieces, whose points
// move between the pieces while each piece keeps its own pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "path/PathSearch.h"

namespace {

struct PieceSpec {
    CDrillPoint before, after;
    std::vector<CDrillPoint> points;
};

// A section made of `pieces`, searched with no time limit and `kicks` kicks.
class Section
{
public:
    explicit Section(const std::vector<PieceSpec>& pieces) : m_pieces(pieces)
    {
        for (const PieceSpec& p : pieces) {
            m_sizes.push_back(int(p.points.size()));
            m_points.insert(m_points.end(), p.points.begin(), p.points.end());
            m_pins.push_back(PathPin{p.before});
            m_pins.push_back(PathPin{p.after});
        }
    }

    // The pieces' points (by index into the section) after the search.
    std::vector<std::vector<int>> Search(long long kicks)
    {
        // Candidates: every other node, nearest first (the sections are small).
        const int nodes = int(m_points.size() + m_pins.size());
        auto at = [&](int v) {
            return v < int(m_points.size()) ? m_points[size_t(v)] : m_pins[size_t(v) - m_points.size()].point;
        };
        const int k = nodes - 1;
        std::vector<int> lists;
        for (int v = 0; v < nodes; ++v) {
            std::vector<int> others;
            for (int u = 0; u < nodes; ++u)
                if (u != v)
                    others.push_back(u);
            std::stable_sort(others.begin(), others.end(),
                             [&](int a, int b) { return at(v).Distance(at(a)) < at(v).Distance(at(b)); });
            lists.insert(lists.end(), others.begin(), others.end());
        }
        CPathSearch search(m_points.data(), int(m_points.size()), m_sizes, m_pins, lists, k,
                           std::vector<char>(m_points.size(), 1), 12345);
        CDeadline none(0.0, nullptr);
        EXPECT_TRUE(search.Run(none));
        EXPECT_TRUE(search.Perturb(none, kicks));
        return search.Pieces();
    }

    // Each piece from its own pin through its points to its own pin.
    double Length(const std::vector<std::vector<int>>& pieces) const
    {
        double length = 0.0;
        for (size_t p = 0; p < pieces.size(); ++p) {
            CDrillPoint at = m_pieces[p].before;
            for (const int v : pieces[p]) {
                length += at.Distance(m_points[size_t(v)]);
                at = m_points[size_t(v)];
            }
            length += at.Distance(m_pieces[p].after);
        }
        return length;
    }

    std::vector<std::vector<int>> AsGiven() const
    {
        std::vector<std::vector<int>> pieces;
        int next = 0;
        for (const int size : m_sizes) {
            pieces.emplace_back();
            for (int i = 0; i < size; ++i)
                pieces.back().push_back(next++);
        }
        return pieces;
    }

    const std::vector<CDrillPoint>& Points() const { return m_points; }

private:
    std::vector<PieceSpec> m_pieces;
    std::vector<int> m_sizes;
    std::vector<CDrillPoint> m_points;
    std::vector<PathPin> m_pins;
};

std::vector<int> Sorted(const std::vector<std::vector<int>>& pieces)
{
    std::vector<int> all;
    for (const std::vector<int>& p : pieces)
        all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<int> Identity(size_t n)
{
    std::vector<int> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int(i);
    return v;
}

// The first piece runs along y = 0 but detours to (6,5), which lies on the
// second piece's line: carried over between (3,5) and (7,5) it costs the
// second piece nothing and saves the first 4. That is the only shortest pair.
TEST(PathSearchPieces, PointsMoveToAnotherPiece)
{
    Section section({{{0, 0}, {10, 0}, {{2, 0}, {4, 0}, {6, 5}}}, {{0, 5}, {10, 5}, {{3, 5}, {7, 5}}}});
    const std::vector<std::vector<int>> pieces = section.Search(0);
    EXPECT_EQ(pieces, (std::vector<std::vector<int>>{{0, 1}, {3, 2, 4}}));
    EXPECT_DOUBLE_EQ(section.Length(pieces), section.Length(section.AsGiven()) - 4.0);
}

// The pins ask for two crossing paths, (0,0) to (10,1) and (0,1) to (10,0):
// 20 whichever piece takes which point. Joining (0,0) to (0,1) and (10,1) to
// (10,0) instead would be 12, but it pairs the pins the other way: the rest
// of the path between them would run backwards, so it must not be found.
TEST(PathSearchPieces, EachPieceKeepsItsPins)
{
    Section section({{{0, 0}, {10, 1}, {{5, 0}}}, {{0, 1}, {10, 0}, {{5, 1}}}});
    const std::vector<std::vector<int>> pieces = section.Search(50);
    EXPECT_EQ(Sorted(pieces), Identity(2));
    EXPECT_DOUBLE_EQ(section.Length(pieces), 20.0);
}

// Random sections of two to five pieces: the points stay the same set and
// the pieces, each between its own pins, get no longer, and shorter when
// they start in a random order.
TEST(PathSearchPieces, RandomSectionsGetShorterAndKeepTheirPoints)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(0.0, 40.0);
    for (int i = 0; i < 40; ++i) {
        std::vector<PieceSpec> specs(size_t(2 + random() % 4));
        for (PieceSpec& spec : specs) {
            spec.before = CDrillPoint(unit(random), unit(random));
            spec.after = CDrillPoint(unit(random), unit(random));
            for (int k = int(random() % 12); k > 0; --k)
                spec.points.emplace_back(unit(random), unit(random));
        }
        Section section(specs);
        const double before = section.Length(section.AsGiven());
        const std::vector<std::vector<int>> pieces = section.Search(20);
        ASSERT_EQ(pieces.size(), specs.size());
        EXPECT_EQ(Sorted(pieces), Identity(section.Points().size())) << "section " << i;
        EXPECT_LE(section.Length(pieces), before) << "section " << i;
        if (section.Points().size() >= 10) {
            EXPECT_LT(section.Length(pieces), before) << "section " << i;
        }
    }
}

} // namespace
