#include "model/PointGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// The same expression as CDrillPoint::Distance(from -> point), inlined: the
// results must be the identical doubles, or ties would resolve differently.
inline double ChebyshevDistance(double fromX, double fromY, double x, double y)
{
    const double dx = std::fabs(fromX - x);
    const double dy = std::fabs(fromY - y);
    return dx >= dy ? dx : dy;
}

// Distance from v to the interval [lo, hi] along one axis. For any p in the
// interval the rounded |v - p| is at least this rounded difference, because
// rounding is monotonic; so it never exceeds the distance Distance computes.
inline double AxisGap(double v, double lo, double hi)
{
    if (v < lo)
        return lo - v;
    if (v > hi)
        return v - hi;
    return 0.0;
}

// True when (distance, key) orders before (bestDistance, bestKey).
inline bool Precedes(double distance, int32_t key, double bestDistance, int32_t bestKey)
{
    return distance < bestDistance || (distance == bestDistance && key < bestKey);
}

struct Candidate {
    double distance;
    int32_t key;
    bool operator<(const Candidate& other) const
    {
        return Precedes(distance, key, other.distance, other.key);
    }
};

} // namespace

CPointGrid::CPointGrid(const CDrillPoint* points, int count)
{
    const int32_t n = count > 0 ? count : 0;
    m_entries.resize(size_t(n));
    m_entryOf.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        m_entries[size_t(i)] = Entry{points[i].x, points[i].y, i, 0};
        m_entryOf[size_t(i)] = i;
    }
    // The shallowest complete tree whose leaves hold at most kLeafSize points;
    // halving by count keeps it balanced whatever the coordinates.
    int depth = 0;
    while ((int64_t(n) + (int64_t(1) << depth) - 1) >> depth > kLeafSize)
        ++depth;
    m_nDepth = depth;
    m_nFirstLeaf = (int32_t(1) << depth) - 1;
    m_nodes.resize((size_t(1) << (depth + 1)) - 1);
    m_nLive = n;
    Build(0, 0, n, 0);
    for (int32_t e = 0; e < n; ++e) // the median splits moved the entries
        m_entryOf[size_t(m_entries[size_t(e)].key)] = e;
}

void CPointGrid::Build(int32_t node, int32_t begin, int32_t end, int depth)
{
    if (depth == m_nDepth) {
        Node& leaf = m_nodes[size_t(node)];
        leaf.begin = begin;
        leaf.live = end - begin;
        for (int32_t e = begin; e < end; ++e)
            m_entries[size_t(e)].leaf = node;
        RefreshLeaf(node);
        return;
    }
    double minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
    for (int32_t e = begin; e < end; ++e) {
        const Entry& p = m_entries[size_t(e)];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const bool alongX = maxX - minX >= maxY - minY;
    const int32_t middle = begin + (end - begin) / 2;
    std::nth_element(m_entries.begin() + begin, m_entries.begin() + middle,
                     m_entries.begin() + end, [alongX](const Entry& a, const Entry& b) {
                         return alongX ? a.x < b.x : a.y < b.y;
                     });
    Build(2 * node + 1, begin, middle, depth + 1);
    Build(2 * node + 2, middle, end, depth + 1);
    RefreshInner(node);
}

bool CPointGrid::Contains(int key) const
{
    return key >= 0 && size_t(key) < m_entryOf.size() && m_entryOf[size_t(key)] >= 0;
}

CDrillPoint CPointGrid::GetPoint(int key) const
{
    const Entry& p = m_entries[size_t(m_entryOf[size_t(key)])];
    return CDrillPoint(p.x, p.y);
}

void CPointGrid::Remove(int key)
{
    const int32_t e = m_entryOf[size_t(key)];
    const int32_t leafIndex = m_entries[size_t(e)].leaf;
    Node& leaf = m_nodes[size_t(leafIndex)];
    const int32_t last = leaf.begin + leaf.live - 1;
    if (e != last) {
        std::swap(m_entries[size_t(e)], m_entries[size_t(last)]);
        m_entryOf[size_t(m_entries[size_t(e)].key)] = e;
    }
    m_entryOf[size_t(key)] = -1;
    --leaf.live;
    --m_nLive;
    Propagate(leafIndex);
}

void CPointGrid::Renumber(int oldKey, int newKey)
{
    const int32_t e = m_entryOf[size_t(oldKey)];
    m_entries[size_t(e)].key = newKey;
    m_entryOf[size_t(oldKey)] = -1;
    m_entryOf[size_t(newKey)] = e;
    Propagate(m_entries[size_t(e)].leaf);
}

bool CPointGrid::RefreshLeaf(int32_t leafIndex)
{
    Node& leaf = m_nodes[size_t(leafIndex)];
    Node fresh = leaf;
    fresh.minX = fresh.minY = kInfinity;
    fresh.maxX = fresh.maxY = -kInfinity;
    fresh.minKey = kNoKey;
    for (int32_t e = leaf.begin; e < leaf.begin + leaf.live; ++e) {
        const Entry& p = m_entries[size_t(e)];
        fresh.minX = std::min(fresh.minX, p.x);
        fresh.maxX = std::max(fresh.maxX, p.x);
        fresh.minY = std::min(fresh.minY, p.y);
        fresh.maxY = std::max(fresh.maxY, p.y);
        fresh.minKey = std::min(fresh.minKey, p.key);
    }
    const bool changed = fresh.minKey != leaf.minKey || fresh.minX != leaf.minX ||
                         fresh.minY != leaf.minY || fresh.maxX != leaf.maxX ||
                         fresh.maxY != leaf.maxY;
    leaf = fresh;
    return changed;
}

bool CPointGrid::RefreshInner(int32_t node)
{
    const Node& left = m_nodes[size_t(2 * node + 1)];
    const Node& right = m_nodes[size_t(2 * node + 2)];
    Node& parent = m_nodes[size_t(node)];
    Node fresh = parent;
    if (left.minKey == kNoKey || right.minKey == kNoKey) {
        const Node& only = left.minKey == kNoKey ? right : left; // may be empty too
        fresh.minX = only.minX;
        fresh.minY = only.minY;
        fresh.maxX = only.maxX;
        fresh.maxY = only.maxY;
        fresh.minKey = only.minKey;
    } else {
        fresh.minX = std::min(left.minX, right.minX);
        fresh.minY = std::min(left.minY, right.minY);
        fresh.maxX = std::max(left.maxX, right.maxX);
        fresh.maxY = std::max(left.maxY, right.maxY);
        fresh.minKey = std::min(left.minKey, right.minKey);
    }
    const bool changed = fresh.minKey != parent.minKey || fresh.minX != parent.minX ||
                         fresh.minY != parent.minY || fresh.maxX != parent.maxX ||
                         fresh.maxY != parent.maxY;
    parent = fresh;
    return changed;
}

void CPointGrid::Propagate(int32_t leafIndex)
{
    if (!RefreshLeaf(leafIndex))
        return;
    for (int32_t node = leafIndex; node > 0;) {
        node = (node - 1) / 2;
        if (!RefreshInner(node))
            return;
    }
}

int CPointGrid::FindNearest(const CDrillPoint& from) const
{
    if (m_nLive == 0)
        return -1;
    const double fx = from.x, fy = from.y;
    auto lowerBound = [fx, fy](const Node& nd) {
        return std::max(AxisGap(fx, nd.minX, nd.maxX), AxisGap(fy, nd.minY, nd.maxY));
    };
    double bestDistance = kInfinity;
    int32_t bestKey = kNoKey;
    struct Pending {
        int32_t node;
        double bound;
    };
    Pending stack[2 * 64]; // depth-first: at most two entries per level
    int top = 0;
    stack[top++] = Pending{0, lowerBound(m_nodes[0])};
    while (top > 0) {
        const Pending item = stack[--top];
        const Node& nd = m_nodes[size_t(item.node)];
        if (nd.minKey == kNoKey || !Precedes(item.bound, nd.minKey, bestDistance, bestKey))
            continue;
        if (IsLeaf(item.node)) {
            for (int32_t e = nd.begin; e < nd.begin + nd.live; ++e) {
                const Entry& p = m_entries[size_t(e)];
                const double d = ChebyshevDistance(fx, fy, p.x, p.y);
                if (Precedes(d, p.key, bestDistance, bestKey)) {
                    bestDistance = d;
                    bestKey = p.key;
                }
            }
            continue;
        }
        Pending a{2 * item.node + 1, 0.0}, b{2 * item.node + 2, 0.0};
        const Node& na = m_nodes[size_t(a.node)];
        const Node& nb = m_nodes[size_t(b.node)];
        a.bound = lowerBound(na);
        b.bound = lowerBound(nb);
        // The more promising child is searched first, so it goes on top.
        if (Precedes(a.bound, na.minKey, b.bound, nb.minKey))
            std::swap(a, b);
        stack[top++] = a;
        stack[top++] = b;
    }
    return bestKey;
}

void CPointGrid::FindNearest(const CDrillPoint& from, int k, std::vector<int>& keys) const
{
    keys.clear();
    if (k <= 0 || m_nLive == 0)
        return;
    const size_t wanted = size_t(std::min(k, m_nLive));
    const double fx = from.x, fy = from.y;
    auto lowerBound = [fx, fy](const Node& nd) {
        return std::max(AxisGap(fx, nd.minX, nd.maxX), AxisGap(fy, nd.minY, nd.maxY));
    };
    std::vector<Candidate> heap; // max-heap: the worst kept candidate on top
    heap.reserve(wanted);
    auto admits = [&](double bound, int32_t key) {
        return heap.size() < wanted || Precedes(bound, key, heap.front().distance, heap.front().key);
    };
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
        const int32_t node = stack.back();
        stack.pop_back();
        const Node& nd = m_nodes[size_t(node)];
        if (nd.minKey == kNoKey || !admits(lowerBound(nd), nd.minKey))
            continue;
        if (IsLeaf(node)) {
            for (int32_t e = nd.begin; e < nd.begin + nd.live; ++e) {
                const Entry& p = m_entries[size_t(e)];
                const double d = ChebyshevDistance(fx, fy, p.x, p.y);
                if (!admits(d, p.key))
                    continue;
                if (heap.size() == wanted) {
                    std::pop_heap(heap.begin(), heap.end());
                    heap.pop_back();
                }
                heap.push_back(Candidate{d, p.key});
                std::push_heap(heap.begin(), heap.end());
            }
            continue;
        }
        int32_t near = 2 * node + 1, far = 2 * node + 2;
        const Node& nn = m_nodes[size_t(near)];
        const Node& nf = m_nodes[size_t(far)];
        if (Precedes(lowerBound(nf), nf.minKey, lowerBound(nn), nn.minKey))
            std::swap(near, far);
        stack.push_back(far);
        stack.push_back(near);
    }
    std::sort_heap(heap.begin(), heap.end());
    for (const Candidate& c : heap)
        keys.push_back(c.key);
}

void CPointGrid::FindNeighbours(int key, int k, std::vector<int>& keys) const
{
    keys.clear();
    if (k <= 0)
        return;
    // The k + 1 nearest include the point itself unless k + 1 other points
    // precede it (duplicates with smaller keys); either way dropping one
    // leaves the k nearest others.
    FindNearest(GetPoint(key), k == INT32_MAX ? k : k + 1, keys);
    const auto self = std::find(keys.begin(), keys.end(), key);
    if (self != keys.end())
        keys.erase(self);
    else if (keys.size() > size_t(k))
        keys.pop_back();
}
