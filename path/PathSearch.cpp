#include "path/PathSearch.h"

#include <cmath>

namespace {

// The longest segment an Or-opt move carries.
const int kMaxSegment = 5;

// The longest piece a kick moves. Long pieces let a kick swap whole runs of
// the path (a row of holes, a part's pins) where short ones only reshuffle
// a few neighbours: on 100k-hole panels, pieces of up to 200 give a path
// about 0.5 % shorter than pieces of up to 30 for the same kicks.
const int kMaxKickPiece = 200;

} // namespace

CPathSearch::CPathSearch(const CDrillPoint* points, int n, const CDrillPoint& start, const CDrillPoint* exit,
                         std::vector<int> neighbours, int k, const std::vector<char>& dirty, uint64_t seed,
                         const std::vector<double>* levels)
    : m_n(n), m_nStart(n), m_nEnd(n + 1), m_nNodes(n + 2), m_bFreeEnd(exit == nullptr), m_nK(k),
      m_neighbours(std::move(neighbours)), m_nRandom(seed)
{
    m_xy.resize(size_t(n) + 2);
    double scale = std::fmax(std::fabs(start.x), std::fabs(start.y));
    for (int i = 0; i < n; ++i) {
        m_xy[size_t(i)] = XY{points[i].x, points[i].y};
        scale = std::fmax(scale, std::fmax(std::fabs(points[i].x), std::fabs(points[i].y)));
    }
    m_xy[size_t(m_nStart)] = XY{start.x, start.y};
    if (exit) {
        m_xy[size_t(m_nEnd)] = XY{exit->x, exit->y};
        scale = std::fmax(scale, std::fmax(std::fabs(exit->x), std::fabs(exit->y)));
    }
    if (levels) {
        m_levels = *levels;
        for (const double level : m_levels)
            scale = std::fmax(scale, level);
    }
    // A gain sums six distances of at most 2 * scale each; its rounding
    // error stays far below this, so a kept move really shortens the path.
    m_dEpsilon = 1e-9 * (1.0 + scale);

    m_tour.resize(size_t(m_nNodes));
    m_pos.resize(size_t(m_nNodes));
    m_tour[0] = m_nStart;
    for (int i = 0; i < m_n; ++i)
        m_tour[size_t(i) + 1] = i;
    m_tour[size_t(m_nNodes) - 1] = m_nEnd;
    for (int p = 0; p < m_nNodes; ++p)
        m_pos[size_t(m_tour[size_t(p)])] = p;

    m_queued.assign(size_t(m_nNodes), 0);
    m_queue.resize(size_t(m_nNodes));
    Push(m_nStart);
    for (int i = 0; i < m_n; ++i)
        if (dirty[size_t(i)])
            Push(i);
}

bool CPathSearch::Run(CDeadline& deadline)
{
    while (m_nQueued > 0) {
        if (deadline.Passed())
            return false;
        const int v = m_queue[m_nQueueFront];
        m_nQueueFront = m_nQueueFront + 1 == m_queue.size() ? 0 : m_nQueueFront + 1;
        --m_nQueued;
        m_queued[size_t(v)] = 0;
        if (!TryTwoOpt(v) && !TryOrOpt(v))
            TryThreeOpt(v);
    }
    return true;
}

bool CPathSearch::Perturb(CDeadline& deadline, long long kicks)
{
    for (long long k = 0; k < kicks; ++k)
        if (!Kick(deadline))
            return false;
    return true;
}

std::vector<int> CPathSearch::Order() const
{
    std::vector<int> order;
    order.reserve(size_t(m_n));
    const bool forward = Succ(m_nStart) != m_nEnd;
    for (int v = Step(m_nStart, forward); v != m_nEnd; v = Step(v, forward))
        order.push_back(v);
    return order;
}

std::vector<int> CPathSearch::TakeOrder()
{
    std::vector<int> order = std::move(m_queue);
    order.clear();
    const bool forward = Succ(m_nStart) != m_nEnd;
    for (int v = Step(m_nStart, forward); v != m_nEnd; v = Step(v, forward))
        order.push_back(v);
    return order;
}

double CPathSearch::Dist(int a, int b) const
{
    if (m_bFreeEnd && (a == m_nEnd || b == m_nEnd))
        return 0.0;
    const XY& p = m_xy[size_t(a)];
    const XY& q = m_xy[size_t(b)];
    const double dx = std::fabs(p.x - q.x);
    const double dy = std::fabs(p.y - q.y);
    const double d = dx >= dy ? dx : dy;
    return m_levels.empty() ? d : d + std::fabs(m_levels[size_t(a)] - m_levels[size_t(b)]);
}

int CPathSearch::Succ(int v) const
{
    const int p = m_pos[size_t(v)] + 1;
    return m_tour[size_t(p == m_nNodes ? 0 : p)];
}

int CPathSearch::Pred(int v) const
{
    const int p = m_pos[size_t(v)];
    return m_tour[size_t(p == 0 ? m_nNodes - 1 : p - 1)];
}

bool CPathSearch::IsFixed(int a, int b) const
{
    return (a == m_nEnd && b == m_nStart) || (a == m_nStart && b == m_nEnd);
}

int CPathSearch::LastPoint() const
{
    const int s = Succ(m_nEnd);
    return s == m_nStart ? Pred(m_nEnd) : s;
}

void CPathSearch::Push(int v)
{
    if (v == m_nEnd || m_queued[size_t(v)])
        return;
    m_queued[size_t(v)] = 1;
    size_t back = m_nQueueFront + m_nQueued;
    m_queue[back >= m_queue.size() ? back - m_queue.size() : back] = v;
    ++m_nQueued;
}

void CPathSearch::Reverse(int from, int to)
{
    int i = m_pos[size_t(from)];
    int j = m_pos[size_t(to)];
    int length = j - i;
    if (length < 0)
        length += m_nNodes;
    ++length;
    if (2 * length > m_nNodes) {
        const int oldI = i;
        i = j + 1 == m_nNodes ? 0 : j + 1;
        j = oldI == 0 ? m_nNodes - 1 : oldI - 1;
        length = m_nNodes - length;
    }
    if (m_bJournal)
        m_journal.emplace_back(i, length);
    ReverseRange(i, length);
}

void CPathSearch::ReverseRange(int i, int length)
{
    int j = (i + length - 1) % m_nNodes;
    for (int k = 0; k < length / 2; ++k) {
        const int a = m_tour[size_t(i)];
        const int b = m_tour[size_t(j)];
        m_tour[size_t(i)] = b;
        m_pos[size_t(b)] = i;
        m_tour[size_t(j)] = a;
        m_pos[size_t(a)] = j;
        i = i + 1 == m_nNodes ? 0 : i + 1;
        j = j == 0 ? m_nNodes - 1 : j - 1;
    }
}

void CPathSearch::Move2(int a, int b, int c, int d)
{
    (void)d;
    if (Succ(a) == b)
        Reverse(b, c);
    else
        Reverse(c, b);
}

bool CPathSearch::TryTwoOpt(int t1)
{
    for (const bool forward : {true, false}) {
        const int t2 = Step(t1, forward);
        if (IsFixed(t1, t2))
            continue;
        const double d12 = Dist(t1, t2);
        auto tryWith = [&](int t3) {
            if (t3 == t1 || t3 == t2 || t3 < 0)
                return false;
            const int t4 = Step(t3, forward);
            if (t4 == t1 || IsFixed(t3, t4))
                return false;
            const double gain = d12 + Dist(t3, t4) - Dist(t1, t3) - Dist(t2, t4);
            if (gain <= m_dEpsilon)
                return false;
            Move2(t1, t2, t3, t4);
            m_dGained += gain;
            Push(t1);
            Push(t2);
            Push(t3);
            Push(t4);
            return true;
        };
        const int* near = NeighboursOf(t1);
        for (int k = 0; k < m_nK && near[k] >= 0; ++k) {
            if (Dist(t1, near[k]) >= d12)
                break; // the new edge alone is as long as the one it replaces
            if (tryWith(near[k]))
                return true;
        }
        // A free end is in no list, nor is the point next to it in every list.
        if (m_bFreeEnd && (tryWith(m_nEnd) || tryWith(LastPoint())))
            return true;
    }
    return false;
}

bool CPathSearch::TryOrOpt(int t1)
{
    if (t1 == m_nStart)
        return false;
    for (const bool forward : {true, false}) {
        int s2 = t1;
        for (int length = 1; length <= kMaxSegment; ++length) {
            if (length > 1)
                s2 = Step(s2, forward);
            if (s2 == m_nStart || s2 == m_nEnd)
                break;
            const int p = Step(t1, !forward);
            const int next = Step(s2, forward);
            if (p == next)
                break;
            if (IsFixed(p, t1) || IsFixed(s2, next))
                continue;
            const double removed = Dist(p, t1) + Dist(s2, next) - Dist(p, next);
            if (removed <= m_dEpsilon)
                continue;
            if (TryInsert(t1, s2, length, forward, p, next, removed))
                return true;
        }
    }
    return false;
}

int CPathSearch::Offset(int a, int b, bool forward) const
{
    int offset = forward ? m_pos[size_t(b)] - m_pos[size_t(a)] : m_pos[size_t(a)] - m_pos[size_t(b)];
    return offset < 0 ? offset + m_nNodes : offset;
}

bool CPathSearch::TryThreeOpt(int t1)
{
    for (const bool forward : {true, false}) {
        const int t2 = Step(t1, forward);
        if (IsFixed(t1, t2) || t2 == m_nEnd)
            continue;
        const double d12 = Dist(t1, t2);
        const int* near2 = NeighboursOf(t2);
        for (int k = 0; k < m_nK && near2[k] >= 0; ++k) {
            const int t3 = near2[k];
            const double g1 = d12 - Dist(t2, t3);
            if (g1 <= m_dEpsilon)
                break;
            if (t3 == t1)
                continue;
            const int t4 = Step(t3, forward);
            if (t4 == t1 || t4 == m_nEnd || IsFixed(t3, t4) || Offset(t2, t3, forward) < 1)
                continue;
            if (TryCloseThreeOpt(t1, t2, t3, t4, g1 + Dist(t3, t4), forward))
                return true;
        }
    }
    return false;
}

bool CPathSearch::TryCloseThreeOpt(int t1, int t2, int t3, int t4, double g2Base, bool forward)
{
    const int span = Offset(t2, t3, forward);
    const int* near4 = NeighboursOf(t4);
    for (int k = 0; k < m_nK && near4[k] >= 0; ++k) {
        const int t5 = near4[k];
        const double g2 = g2Base - Dist(t4, t5);
        if (g2 <= m_dEpsilon)
            break;
        const int at = Offset(t2, t5, forward);
        if (t5 == t4 || at > span)
            continue; // t5 must lie on t2 .. t3
        for (const bool after : {true, false}) {
            if ((after && at == span) || (!after && at == 0))
                continue;
            const int t6 = Step(t5, after ? forward : !forward);
            if (IsFixed(t5, t6))
                continue;
            const double gain = g2 + Dist(t5, t6) - Dist(t6, t1);
            if (gain <= m_dEpsilon)
                continue;
            m_dGained += gain;
            if (after) {
                SwapPieces(t1, t2, t5, t6, t3, t4);
            } else {
                // t1 [t2..t6][t5..t3] t4  ->  t1 [t6..t2][t3..t5] t4
                Move2(t1, t2, t6, t5);
                Move2(t2, t5, t3, t4);
            }
            for (const int v : {t1, t2, t3, t4, t5, t6})
                Push(v);
            return true;
        }
    }
    return false;
}

void CPathSearch::SwapPieces(int t1, int t2, int t5, int t6, int t3, int t4)
{
    Move2(t1, t2, t3, t4);
    Move2(t1, t3, t6, t5);
    Move2(t3, t5, t2, t4);
}

uint64_t CPathSearch::NextRandom()
{
    uint64_t z = (m_nRandom += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

bool CPathSearch::Kick(CDeadline& deadline)
{
    const int longest = kMaxKickPiece < (m_nNodes - 3) / 2 ? kMaxKickPiece : (m_nNodes - 3) / 2;
    if (longest < 1)
        return true;
    const int first = int(NextRandom() % uint64_t(m_nNodes));
    const int piece1 = 1 + int(NextRandom() % uint64_t(longest));
    const int piece2 = 1 + int(NextRandom() % uint64_t(longest));
    auto at = [&](int offset) { return m_tour[size_t((first + offset) % m_nNodes)]; };
    const int t1 = at(0), t2 = at(1), t5 = at(piece1), t6 = at(piece1 + 1);
    const int t3 = at(piece1 + piece2), t4 = at(piece1 + piece2 + 1);
    if (IsFixed(t1, t2) || IsFixed(t5, t6) || IsFixed(t3, t4))
        return true;
    m_bJournal = true;
    m_journal.clear();
    m_dGained = Dist(t1, t2) + Dist(t5, t6) + Dist(t3, t4) - Dist(t1, t6) - Dist(t3, t2) - Dist(t5, t4);
    SwapPieces(t1, t2, t5, t6, t3, t4);
    for (const int v : {t1, t2, t3, t4, t5, t6})
        Push(v);
    const bool done = Run(deadline);
    if (!done || m_dGained <= m_dEpsilon) {
        for (auto r = m_journal.rbegin(); r != m_journal.rend(); ++r)
            ReverseRange(r->first, r->second);
        for (; m_nQueued > 0; --m_nQueued) {
            m_queued[size_t(m_queue[m_nQueueFront])] = 0;
            m_nQueueFront = m_nQueueFront + 1 == m_queue.size() ? 0 : m_nQueueFront + 1;
        }
    }
    m_bJournal = false;
    return done;
}

bool CPathSearch::InSegment(int v, int s1, int length, bool forward) const
{
    return Offset(s1, v, forward) < length;
}

bool CPathSearch::TryInsert(int s1, int s2, int length, bool forward, int p, int next, double removed)
{
    for (const int end : {s1, s2}) {
        const int other = end == s1 ? s2 : s1;
        auto tryAt = [&](int c) {
            if (c < 0 || InSegment(c, s1, length, forward))
                return false;
            for (const int d : {Succ(c), Pred(c)}) {
                if (IsFixed(c, d) || InSegment(d, s1, length, forward))
                    continue;
                if ((c == p && d == next) || (c == next && d == p))
                    continue;
                const double added = Dist(c, end) + Dist(other, d) - Dist(c, d);
                if (removed - added <= m_dEpsilon)
                    continue;
                MoveSegment(s1, s2, forward, p, next, c, d, end);
                m_dGained += removed - added;
                for (const int v : {p, next, s1, s2, c, d})
                    Push(v);
                return true;
            }
            return false;
        };
        const int* near = NeighboursOf(end);
        for (int k = 0; k < m_nK && near[k] >= 0; ++k) {
            if (Dist(end, near[k]) >= removed)
                break;
            if (tryAt(near[k]))
                return true;
        }
        if (m_bFreeEnd && tryAt(LastPoint()))
            return true;
    }
    return false;
}

void CPathSearch::MoveSegment(int s1, int s2, bool forward, int p, int next, int c, int d, int end)
{
    int c1 = c, d1 = d;
    if (Step(c, forward) != d) {
        c1 = d;
        d1 = c;
    }
    const int other = end == s1 ? s2 : s1;
    if (d1 == p) {
        // The edge just before p: seen the other way round it is the edge
        // just after the segment.
        std::swap(s1, s2);
        std::swap(p, next);
        std::swap(c1, d1);
        forward = !forward;
    }
    const int atC1 = c1 == c ? end : other; // the segment end that must touch c1
    Move2(p, s1, c1, d1);
    if (c1 != next)
        Move2(p, c1, next, s2);
    // Now c1 touches s2 and s1 touches d1.
    if (atC1 != s2 && s1 != s2)
        Move2(c1, s2, s1, d1);
}
