#include "path/KdTree.h"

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
    bool operator<(const Candidate& other) const { return Precedes(distance, key, other.distance, other.key); }
};

const CKdTree::Box kEverywhere{-kInfinity, -kInfinity, kInfinity, kInfinity};
const CKdTree::Box kNowhere{kInfinity, kInfinity, -kInfinity, -kInfinity};

// A lower bound of the distance from (x, y) to any point in the box.
inline double BoxGap(const CKdTree::Box& b, double x, double y)
{
    return std::max(AxisGap(x, b.minX, b.maxX), AxisGap(y, b.minY, b.maxY));
}

// For (x, y) inside the region: a lower bound of the distance to any point
// outside it (on its border or beyond), by the same monotonic rounding.
inline double RegionGap(const CKdTree::Box& r, double x, double y)
{
    return std::min(std::min(x - r.minX, r.maxX - x), std::min(y - r.minY, r.maxY - y));
}

inline bool Inside(const CKdTree::Box& r, double x, double y)
{
    return r.minX <= x && x <= r.maxX && r.minY <= y && y <= r.maxY;
}

inline bool SameBox(const CKdTree::Box& a, const CKdTree::Box& b)
{
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

} // namespace

CKdTree::CKdTree(const CDrillPoint* points, int count)
{
    const int32_t n = count > 0 ? count : 0;
    m_entries.resize(size_t(n));
    m_entryOf.resize(size_t(n));
    Box extent = kNowhere;
    for (int32_t i = 0; i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        m_entries[size_t(i)] = Entry{x, y, i, 0};
        extent =
            Box{std::min(extent.minX, x), std::min(extent.minY, y), std::max(extent.maxX, x), std::max(extent.maxY, y)};
    }
    // The shallowest complete tree whose leaves hold at most kLeafSize points;
    // halving by count keeps it balanced whatever the coordinates.
    int depth = 0;
    while ((int64_t(n) + (int64_t(1) << depth) - 1) >> depth > kLeafSize)
        ++depth;
    m_nDepth = depth;
    m_nFirstLeaf = (int32_t(1) << depth) - 1;
    m_nLastLeaf = m_nFirstLeaf;
    m_nodes.resize((size_t(1) << (depth + 1)) - 1);
    m_nLive = n;
    Build(0, 0, n, 0, kEverywhere, extent);
    for (int32_t e = 0; e < n; ++e) // the median splits moved the entries
        m_entryOf[size_t(m_entries[size_t(e)].key)] = e;
}

// `region` is the part of the plane the node covers; `extent` a box around
// its points (the parent's, cut at the split), which picks the split axis.
void CKdTree::Build(int32_t node, int32_t begin, int32_t end, int depth, const Box& region, const Box& extent)
{
    m_nodes[size_t(node)].region = region;
    if (depth == m_nDepth) {
        Node& leaf = m_nodes[size_t(node)];
        leaf.begin = begin;
        leaf.live = end - begin;
        leaf.minKey = kNoKey;
        for (int32_t e = begin; e < end; ++e)
            m_entries[size_t(e)].leaf = node;
        RefreshLeaf(node);
        return;
    }
    const bool alongX = extent.maxX - extent.minX >= extent.maxY - extent.minY;
    const int32_t middle = begin + (end - begin) / 2;
    const auto first = m_entries.begin() + begin, nth = m_entries.begin() + middle, last = m_entries.begin() + end;
    // Points before the middle are <= the split, the rest >= it, so the
    // children's closed regions meet at the split line.
    Box lowRegion = region, highRegion = region, lowExtent = extent, highExtent = extent;
    if (middle < end) {
        if (alongX) {
            std::nth_element(first, nth, last, [](const Entry& a, const Entry& b) { return a.x < b.x; });
            lowRegion.maxX = highRegion.minX = lowExtent.maxX = highExtent.minX = nth->x;
        } else {
            std::nth_element(first, nth, last, [](const Entry& a, const Entry& b) { return a.y < b.y; });
            lowRegion.maxY = highRegion.minY = lowExtent.maxY = highExtent.minY = nth->y;
        }
    }
    Build(2 * node + 1, begin, middle, depth + 1, lowRegion, lowExtent);
    Build(2 * node + 2, middle, end, depth + 1, highRegion, highExtent);
    m_nodes[size_t(node)].minKey = kNoKey;
    RefreshInner(node);
}

bool CKdTree::Contains(int key) const
{
    return key >= 0 && size_t(key) < m_entryOf.size() && m_entryOf[size_t(key)] >= 0;
}

CDrillPoint CKdTree::GetPoint(int key) const
{
    const Entry& p = m_entries[size_t(m_entryOf[size_t(key)])];
    return CDrillPoint(p.x, p.y);
}

void CKdTree::Remove(int key)
{
    const int32_t e = m_entryOf[size_t(key)];
    const int32_t leafIndex = m_entries[size_t(e)].leaf;
    Node& leaf = m_nodes[size_t(leafIndex)];
    const int32_t last = leaf.begin + leaf.live - 1;
    // A point strictly inside its leaf's box and without the smallest key
    // leaves box and bound as they are: nothing above needs refreshing.
    const Entry& removed = m_entries[size_t(e)];
    const bool interior = leaf.box.minX < removed.x && removed.x < leaf.box.maxX && leaf.box.minY < removed.y &&
                          removed.y < leaf.box.maxY && leaf.minKey < key;
    if (e != last) {
        std::swap(m_entries[size_t(e)], m_entries[size_t(last)]);
        m_entryOf[size_t(m_entries[size_t(e)].key)] = e;
    }
    m_entryOf[size_t(key)] = -1;
    --leaf.live;
    --m_nLive;
    m_nLastLeaf = leafIndex;
    if (!interior)
        Propagate(leafIndex);
}

void CKdTree::Renumber(int oldKey, int newKey)
{
    const int32_t e = m_entryOf[size_t(oldKey)];
    m_entries[size_t(e)].key = newKey;
    m_entryOf[size_t(oldKey)] = -1;
    m_entryOf[size_t(newKey)] = e;
    // A node's smallest key only has to be a lower bound of its live keys.
    // A larger key keeps it one (Remove refreshes it later); a smaller key
    // lowers it on the way up.
    for (int32_t node = m_entries[size_t(e)].leaf;; node = (node - 1) / 2) {
        Node& nd = m_nodes[size_t(node)];
        if (nd.minKey <= newKey)
            break;
        nd.minKey = newKey;
        if (node == 0)
            break;
    }
}

bool CKdTree::RefreshLeaf(int32_t leafIndex)
{
    Node& leaf = m_nodes[size_t(leafIndex)];
    Box box = kNowhere;
    int32_t minKey = kNoKey;
    for (int32_t e = leaf.begin; e < leaf.begin + leaf.live; ++e) {
        const Entry& p = m_entries[size_t(e)];
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
        minKey = std::min(minKey, p.key);
    }
    const bool changed = minKey != leaf.minKey || !SameBox(box, leaf.box);
    leaf.box = box;
    leaf.minKey = minKey;
    return changed;
}

bool CKdTree::RefreshInner(int32_t node)
{
    const Node& low = m_nodes[size_t(2 * node + 1)];
    const Node& high = m_nodes[size_t(2 * node + 2)];
    Box box;
    if (low.minKey == kNoKey || high.minKey == kNoKey) {
        box = low.minKey == kNoKey ? high.box : low.box; // may be empty too
    } else {
        box = Box{std::min(low.box.minX, high.box.minX), std::min(low.box.minY, high.box.minY),
                  std::max(low.box.maxX, high.box.maxX), std::max(low.box.maxY, high.box.maxY)};
    }
    const int32_t minKey = std::min(low.minKey, high.minKey);
    Node& parent = m_nodes[size_t(node)];
    const bool changed = minKey != parent.minKey || !SameBox(box, parent.box);
    parent.box = box;
    parent.minKey = minKey;
    return changed;
}

void CKdTree::Propagate(int32_t leafIndex)
{
    if (!RefreshLeaf(leafIndex))
        return;
    for (int32_t node = leafIndex; node > 0;) {
        node = (node - 1) / 2;
        if (!RefreshInner(node))
            return;
    }
}

int32_t CKdTree::LeafContaining(double x, double y) const
{
    if (Inside(m_nodes[size_t(m_nLastLeaf)].region, x, y))
        return m_nLastLeaf;
    int32_t node = 0; // the children's regions cover their parent's
    while (!IsLeaf(node))
        node = Inside(m_nodes[size_t(2 * node + 1)].region, x, y) ? 2 * node + 1 : 2 * node + 2;
    return node;
}

// Depth-first, the more promising child first. A node's smallest key is a
// lower bound that Renumber may leave below the truth; a visit raises it to
// what the node's children or entries show, so a stale bound misleads once.
void CKdTree::SearchSubtree(int32_t root, double x, double y, double& bestDistance, int32_t& bestKey)
{
    int32_t stack[64]; // at most one pending sibling per level
    int top = 0;
    stack[top++] = root;
    while (top > 0) {
        const int32_t node = stack[--top];
        Node& nd = m_nodes[size_t(node)];
        const double gap = BoxGap(nd.box, x, y);
        if (nd.minKey == kNoKey || !Precedes(gap, nd.minKey, bestDistance, bestKey))
            continue;
        if (IsLeaf(node)) {
            int32_t minKey = kNoKey;
            for (int32_t e = nd.begin; e < nd.begin + nd.live; ++e) {
                const Entry& p = m_entries[size_t(e)];
                minKey = std::min(minKey, p.key);
                const double d = ChebyshevDistance(x, y, p.x, p.y);
                if (Precedes(d, p.key, bestDistance, bestKey)) {
                    bestDistance = d;
                    bestKey = p.key;
                }
            }
            nd.minKey = minKey;
            continue;
        }
        int32_t near = 2 * node + 1, far = 2 * node + 2;
        const Node& nn = m_nodes[size_t(near)];
        const Node& nf = m_nodes[size_t(far)];
        nd.minKey = std::max(nd.minKey, std::min(nn.minKey, nf.minKey));
        if (!Precedes(gap, nd.minKey, bestDistance, bestKey))
            continue;
        if (Precedes(BoxGap(nf.box, x, y), nf.minKey, BoxGap(nn.box, x, y), nn.minKey))
            std::swap(near, far);
        stack[top++] = far;
        stack[top++] = near;
    }
}

// Starts in the leaf whose region holds `from` and widens to the siblings of
// its ancestors until every point left outside is farther than the best.
int CKdTree::FindNearest(const CDrillPoint& from)
{
    if (m_nLive == 0)
        return -1;
    const double x = from.x, y = from.y;
    double bestDistance = kInfinity;
    int32_t bestKey = kNoKey;
    int32_t node = LeafContaining(x, y);
    SearchSubtree(node, x, y, bestDistance, bestKey);
    while (node > 0 && !(bestKey != kNoKey && bestDistance < RegionGap(m_nodes[size_t(node)].region, x, y))) {
        SearchSubtree(node % 2 == 1 ? node + 1 : node - 1, x, y, bestDistance, bestKey);
        node = (node - 1) / 2;
    }
    return bestKey;
}

template <class BoxTest, class EntryTest>
void CKdTree::FindNearestWhere(const CDrillPoint& from, int k, std::vector<int>& keys, BoxTest reaches,
                               EntryTest counts) const
{
    keys.clear();
    if (k <= 0 || m_nLive == 0)
        return;
    const size_t wanted = size_t(std::min(k, m_nLive));
    const double fx = from.x, fy = from.y;
    auto lowerBound = [fx, fy](const Node& nd) { return BoxGap(nd.box, fx, fy); };
    // The kept candidates, best first: in place for the few that neighbour
    // lists ask for (no allocation a query), else a max-heap.
    const size_t kFew = 32;
    Candidate few[kFew];
    size_t kept = 0;
    std::vector<Candidate> heap; // the worst kept candidate on top
    const bool small = wanted <= kFew;
    auto worst = [&]() -> const Candidate& { return small ? few[kept - 1] : heap.front(); };
    auto admits = [&](double bound, int32_t key) {
        return (small ? kept : heap.size()) < wanted || Precedes(bound, key, worst().distance, worst().key);
    };
    auto keep = [&](const Candidate& c) {
        if (!small) {
            if (heap.size() == wanted) {
                std::pop_heap(heap.begin(), heap.end());
                heap.pop_back();
            }
            heap.push_back(c);
            std::push_heap(heap.begin(), heap.end());
            return;
        }
        size_t i = kept < wanted ? kept++ : kept - 1;
        for (; i > 0 && c < few[i - 1]; --i)
            few[i] = few[i - 1];
        few[i] = c;
    };
    // A subtree depth first, the nearer child first: the stack holds two
    // entries a level at most, and the tree of 2^31 points is 26 levels deep.
    auto search = [&](int32_t root) {
        int32_t stack[2 * 64];
        size_t top = 0;
        stack[top++] = root;
        while (top > 0) {
            const int32_t node = stack[--top];
            const Node& nd = m_nodes[size_t(node)];
            if (nd.minKey == kNoKey || !reaches(nd.box) || !admits(lowerBound(nd), nd.minKey))
                continue;
            if (IsLeaf(node)) {
                for (int32_t e = nd.begin; e < nd.begin + nd.live; ++e) {
                    const Entry& p = m_entries[size_t(e)];
                    const double d = ChebyshevDistance(fx, fy, p.x, p.y);
                    if (admits(d, p.key) && counts(p))
                        keep(Candidate{d, p.key});
                }
                continue;
            }
            int32_t near = 2 * node + 1, far = 2 * node + 2;
            const Node& nn = m_nodes[size_t(near)];
            const Node& nf = m_nodes[size_t(far)];
            if (Precedes(lowerBound(nf), nf.minKey, lowerBound(nn), nn.minKey))
                std::swap(near, far);
            stack[top++] = far;
            stack[top++] = near;
        }
    };
    // From the leaf whose region holds `from`, widening to the siblings of
    // its ancestors until every point left outside is farther than the
    // worst kept (queries start where the points are: no descent each time).
    int32_t node = LeafContaining(fx, fy);
    search(node);
    while (node > 0 && !((small ? kept : heap.size()) == wanted &&
                         worst().distance < RegionGap(m_nodes[size_t(node)].region, fx, fy))) {
        search(node % 2 == 1 ? node + 1 : node - 1);
        node = (node - 1) / 2;
    }
    if (small) {
        for (size_t i = 0; i < kept; ++i)
            keys.push_back(few[i].key);
        return;
    }
    std::sort_heap(heap.begin(), heap.end());
    for (const Candidate& c : heap)
        keys.push_back(c.key);
}

void CKdTree::FindNearest(const CDrillPoint& from, int k, std::vector<int>& keys) const
{
    FindNearestWhere(
        from, k, keys, [](const Box&) { return true; }, [](const Entry&) { return true; });
}

int CKdTree::Quadrant(const CDrillPoint& from, double x, double y)
{
    const double dx = x - from.x, dy = y - from.y;
    if (dx > 0.0 || (dx == 0.0 && dy > 0.0))
        return dy >= 0.0 ? 0 : 3;
    return dy > 0.0 ? 1 : 2;
}

void CKdTree::FindNearestInQuadrant(const CDrillPoint& from, int quadrant, int k, int except,
                                    std::vector<int>& keys) const
{
    const double fx = from.x, fy = from.y;
    // Whether a box may hold points of the quadrant (closed sides: a box
    // touching it is searched).
    auto reaches = [fx, fy, quadrant](const Box& b) {
        switch (quadrant) {
        case 0:
            return b.maxX >= fx && b.maxY >= fy;
        case 1:
            return b.minX <= fx && b.maxY >= fy;
        case 2:
            return b.minX <= fx && b.minY <= fy;
        default:
            return b.maxX >= fx && b.minY <= fy;
        }
    };
    FindNearestWhere(from, k, keys, reaches,
                     [&](const Entry& p) { return p.key != except && Quadrant(from, p.x, p.y) == quadrant; });
}

void CKdTree::FindNeighbours(int key, int k, std::vector<int>& keys) const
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
