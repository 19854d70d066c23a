#include "path/SearchPlan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

namespace search_plan {

int SectionPointsOf(int points)
{
    return std::max(kSectionPoints, std::min(kLargestSection, points / kSectionsPerTool));
}

bool IsFinite(const CDrillPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Piece MovableRange(const CDrillData& job, const std::vector<PathTool>& path, size_t k, int side)
{
    const int n = job.GetTool(path[k].tool)->GetSize();
    // Boundary k-1 is before this tool, boundary k after it.
    const bool pinFirst = k > 0 && path[k - 1].searched && (side + int(k) - 1) % 2 == 1;
    const bool pinLast = k + 1 < path.size() && path[k + 1].searched && (side + int(k)) % 2 == 0;
    return Piece{pinFirst ? 1 : 0, pinLast ? n - 1 : n};
}

std::vector<Section> SectionsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan,
                                     int most)
{
    std::vector<Section> sections;
    for (size_t k = 0; k < path.size(); ++k) {
        if (!path[k].searched)
            continue;
        const int n = job.GetTool(path[k].tool)->GetSize();
        const int period = (most > 0 ? most : SectionPointsOf(n)) + 1;
        const int shift = plan.shifted ? period / 2 : 0;
        const Piece range = MovableRange(job, path, k, plan.side);
        int begin = range.begin;
        for (int j = begin; j <= range.end; ++j) {
            if (j == range.end || (j + shift) % period == period - 1) {
                if (j - begin >= 2)
                    sections.push_back(Section{path[k].tool, {Piece{begin, j}}});
                begin = j + 1;
            }
        }
    }
    return sections;
}

std::vector<int> CellsOfTool(const CDrillTool& tool, int most, bool xFirst, const CDrillPoint& from)
{
    std::vector<int> ids(size_t(tool.GetSize()));
    std::iota(ids.begin(), ids.end(), 0);
    std::vector<int> cells(ids.size(), 0);
    if (ids.empty())
        return cells;
    double sumX = 0.0, sumY = 0.0;
    for (int i = 0; i < tool.GetSize(); ++i) {
        sumX += tool.m_pData[i].x;
        sumY += tool.m_pData[i].y;
    }
    int next = 0;
    std::function<void(size_t, size_t, bool, bool, bool)> split = [&](size_t begin, size_t end, bool alongX, bool upX,
                                                                      bool upY) {
        if (end - begin <= size_t(most)) {
            for (size_t i = begin; i < end; ++i)
                cells[size_t(ids[i])] = next;
            ++next;
            return;
        }
        const size_t middle = begin + (end - begin) / 2;
        std::nth_element(ids.begin() + ptrdiff_t(begin), ids.begin() + ptrdiff_t(middle), ids.begin() + ptrdiff_t(end),
                         [&](int a, int b) {
                             const CDrillPoint &p = tool.m_pData[a], &q = tool.m_pData[b];
                             const double u = alongX ? p.x : p.y, v = alongX ? q.x : q.y;
                             return u < v || (u == v && a < b);
                         });
        const bool up = alongX ? upX : upY;
        const size_t firstBegin = up ? begin : middle, firstEnd = up ? middle : end;
        const size_t secondBegin = up ? middle : begin, secondEnd = up ? end : middle;
        split(firstBegin, firstEnd, !alongX, upX, upY);
        split(secondBegin, secondEnd, !alongX, alongX ? upX : !upX, alongX ? !upY : upY);
    };
    const double n = double(tool.GetSize());
    split(0, ids.size(), xFirst, from.x <= sumX / n, from.y <= sumY / n);
    return cells;
}

std::vector<Section> CellsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan,
                                  const std::vector<const std::vector<int>*>& ids,
                                  const std::vector<const std::vector<int>*>& cells)
{
    std::vector<Section> sections;
    for (size_t k = 0; k < path.size(); ++k) {
        if (!path[k].searched)
            continue;
        const int t = path[k].tool;
        const Piece range = MovableRange(job, path, k, plan.side);
        if (!cells[size_t(t)]) {
            if (range.end - range.begin >= 2)
                sections.push_back(Section{t, {range}});
            continue;
        }
        const std::vector<int>& cellOf = *cells[size_t(t)];
        const std::vector<int>& at = *ids[size_t(t)];
        const size_t first = sections.size();
        sections.resize(first + size_t(*std::max_element(cellOf.begin(), cellOf.end()) + 1), Section{t, {}});
        for (int begin = range.begin; begin < range.end;) {
            const int cell = cellOf[size_t(at[size_t(begin)])];
            int end = begin + 1;
            while (end < range.end && cellOf[size_t(at[size_t(end)])] == cell)
                ++end;
            const int from = begin == range.begin ? begin : begin + 1;
            if (end > from)
                sections[first + size_t(cell)].pieces.push_back(Piece{from, end});
            begin = end;
        }
        sections.erase(std::remove_if(sections.begin() + ptrdiff_t(first), sections.end(),
                                      [](const Section& s) {
                                          int points = 0;
                                          for (const Piece& p : s.pieces)
                                              points += p.end - p.begin;
                                          return points < 2;
                                      }),
                       sections.end());
    }
    return sections;
}

std::vector<Junction> JunctionsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan)
{
    std::vector<Junction> junctions;
    for (size_t k = size_t(plan.side); k + 1 < path.size(); k += 2) {
        if (!path[k].searched || !path[k + 1].searched)
            continue;
        const int n1 = job.GetTool(path[k].tool)->GetSize();
        const int n2 = job.GetTool(path[k + 1].tool)->GetSize();
        const bool last = k + 2 == path.size();
        const int headEnd = std::min(last ? n2 : n2 - 1, kJunctionPoints);
        if (headEnd >= 1)
            junctions.push_back(Junction{path[k].tool, path[k + 1].tool, std::max(0, n1 - kJunctionPoints), headEnd});
    }
    return junctions;
}

double SectionLength(const CDrillPoint* points, int n, CDrillPoint from, const CDrillPoint* to)
{
    double length = 0.0;
    for (int i = 0; i < n; ++i) {
        length += from.Distance(points[i]);
        from = points[i];
    }
    return to ? length + from.Distance(*to) : length;
}

uint64_t SectionSeed(int tool, int begin, int end, int round, int replica)
{
    uint64_t z = 0x9E3779B97F4A7C15u;
    for (const uint64_t v : {uint64_t(tool), uint64_t(begin), uint64_t(end), uint64_t(round), uint64_t(replica)}) {
        z ^= v + 0x9E3779B97F4A7C15u + (z << 6) + (z >> 2);
        z *= 0xBF58476D1CE4E5B9u;
    }
    return z;
}

uint64_t HilbertIndex(uint32_t x, uint32_t y, int order)
{
    uint64_t d = 0;
    for (uint32_t s = uint32_t(1) << (order - 1); s > 0; s >>= 1) {
        const uint32_t rx = (x & s) ? 1 : 0;
        const uint32_t ry = (y & s) ? 1 : 0;
        d += uint64_t(s) * uint64_t(s) * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - (x & (s - 1));
                y = s - 1 - (y & (s - 1));
            }
            std::swap(x, y);
        }
        x &= s - 1;
        y &= s - 1;
    }
    return d;
}

uint64_t MooreIndex(uint32_t x, uint32_t y, int order)
{
    const uint32_t h = uint32_t(1) << (order - 1);
    const bool right = x >= h, upper = y >= h;
    const uint32_t X = x & (h - 1), Y = y & (h - 1);
    const uint64_t quadrant = right ? (upper ? 2 : 3) : (upper ? 1 : 0);
    // Left quadrants run up their right side, right ones down their left side.
    const uint64_t local = right ? HilbertIndex(h - 1 - Y, X, order - 1) : HilbertIndex(Y, h - 1 - X, order - 1);
    return quadrant * uint64_t(h) * uint64_t(h) + local;
}

std::vector<int> CurveOrder(const CDrillPoint* points, int n, const CDrillPoint& from)
{
    const int order = 16;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const double side = std::max(maxX * 0.5 - minX * 0.5, maxY * 0.5 - minY * 0.5);
    const double scale = side > 0.0 ? (double(1 << order) - 1.0) / side : 0.0;
    std::vector<std::pair<uint64_t, int>> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint32_t x = uint32_t(std::min(65535.0, (points[i].x * 0.5 - minX * 0.5) * scale));
        const uint32_t y = uint32_t(std::min(65535.0, (points[i].y * 0.5 - minY * 0.5) * scale));
        keys[size_t(i)] = {MooreIndex(x, y, order), i};
    }
    std::sort(keys.begin(), keys.end());
    size_t first = 0;
    double nearest = -1.0;
    for (size_t k = 0; k < keys.size(); ++k) {
        const double d = from.Distance(points[keys[k].second]);
        if (nearest < 0.0 || d < nearest) {
            nearest = d;
            first = k;
        }
    }
    std::vector<int> result;
    result.reserve(size_t(n));
    for (size_t k = 0; k < keys.size(); ++k)
        result.push_back(keys[(first + k) % keys.size()].second);
    return result;
}

std::vector<int> OrOptAlongPath(const CDrillPoint* points, int n, const CDrillPoint& from, CDeadline& deadline,
                                std::vector<int>& near)
{
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const int start = n, k = kQuickNeighbours; // node `start` is `from`; points[n-1] is the end
    const CKdTree tree(points, n);
    std::vector<int> keys;
    near.assign(size_t(n) * k, -1);
    for (int i = 0; i < n; ++i) {
        if (i % 1024 == 0 && deadline.Passed()) {
            near.clear();
            return order;
        }
        tree.FindNeighbours(i, k, keys);
        std::copy(keys.begin(), keys.end(), near.begin() + ptrdiff_t(i) * k);
    }
    if (n < 4)
        return order;
    std::vector<int> next(size_t(n) + 1), prev(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        next[size_t(i)] = i + 1 < n ? i + 1 : start;
        prev[size_t(i)] = i > 0 ? i - 1 : start;
    }
    next[size_t(start)] = 0;
    prev[size_t(start)] = n - 1;
    auto at = [&](int v) { return v == start ? from : points[v]; };
    auto dist = [&](int a, int b) { return at(a).Distance(at(b)); };
    const double epsilon = 1e-9 * (1.0 + std::fabs(from.x) + std::fabs(from.y) + 1e6);
    std::vector<int> queue(order.begin(), order.end() - 1);
    std::vector<char> queued(size_t(n), 1);
    queued[size_t(n) - 1] = 0;
    auto push = [&](int v) {
        if (v != start && v != n - 1 && !queued[size_t(v)]) {
            queued[size_t(v)] = 1;
            queue.push_back(v);
        }
    };
    for (size_t head = 0; head < queue.size(); ++head) {
        if (head % 64 == 0 && deadline.Passed())
            break;
        const int s1 = queue[head];
        queued[size_t(s1)] = 0;
        bool moved = false;
        for (int length = 1; length <= 3 && !moved; ++length) {
            int s2 = s1;
            for (int i = 1; i < length && s2 != start && s2 != n - 1; ++i)
                s2 = next[size_t(s2)];
            if (s2 == start || s2 == n - 1)
                break;
            const int p = prev[size_t(s1)], q = next[size_t(s2)];
            const double removed = dist(p, s1) + dist(s2, q) - dist(p, q);
            if (removed <= epsilon)
                continue;
            auto inSegment = [&](int v) {
                for (int u = s1;; u = next[size_t(u)]) {
                    if (u == v)
                        return true;
                    if (u == s2)
                        return false;
                }
            };
            for (const int end : {s1, s2}) {
                for (int c = 0; c < k && !moved; ++c) {
                    const int a = near[size_t(end) * k + size_t(c)];
                    if (a < 0 || dist(end, a) >= removed || inSegment(a))
                        break;
                    // Between a and its next, or its previous and a.
                    for (const int b : {next[size_t(a)], prev[size_t(a)]}) {
                        const int x = b == next[size_t(a)] ? a : b, y = b == next[size_t(a)] ? b : a; // x then y
                        if (inSegment(x) || inSegment(y) || (x == p && y == q) || x == n - 1)
                            continue;
                        const double forward = dist(x, s1) + dist(s2, y), backward = dist(x, s2) + dist(s1, y);
                        const double added = std::min(forward, backward) - dist(x, y);
                        if (removed - added <= epsilon)
                            continue;
                        // Unlink the segment, then link it between x and y.
                        next[size_t(p)] = q;
                        prev[size_t(q)] = p;
                        std::vector<int> segment;
                        for (int u = s1;; u = next[size_t(u)]) {
                            segment.push_back(u);
                            if (u == s2)
                                break;
                        }
                        if (backward < forward)
                            std::reverse(segment.begin(), segment.end());
                        int before = x;
                        for (const int u : segment) {
                            next[size_t(before)] = u;
                            prev[size_t(u)] = before;
                            before = u;
                        }
                        next[size_t(before)] = y;
                        prev[size_t(y)] = before;
                        for (const int v : {p, q, x, y, s1, s2})
                            push(v);
                        moved = true;
                        break;
                    }
                }
            }
        }
    }
    order.clear();
    for (int v = next[size_t(start)]; v != start; v = next[size_t(v)])
        order.push_back(v);
    return order;
}

int QuadrantOf(const CDrillPoint& from, const CDrillPoint& to)
{
    return CKdTree::Quadrant(from, to.x, to.y);
}

void CandidatePool(const CKdTree& tree, int key, int perQuadrant, std::vector<int>& keys, std::vector<int>& scratch)
{
    tree.FindNeighbours(key, kNeighbourPool, keys);
    const CDrillPoint from = tree.GetPoint(key);
    for (int q = 0; q < 4; ++q) {
        tree.FindNearestInQuadrant(from, q, perQuadrant, key, scratch);
        for (const int k : scratch)
            if (std::find(keys.begin(), keys.end(), k) == keys.end())
                keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(), [&](int a, int b) {
        const double da = from.Distance(tree.GetPoint(a)), db = from.Distance(tree.GetPoint(b));
        return da < db || (da == db && a < b);
    });
}

} // namespace search_plan
