#include "model/Improve.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "model/KdTree.h"
#include "model/Travel.h"

namespace {

// Candidate neighbours per point, and the longest segment an Or-opt move
// carries.
const int kNeighbours = 12;
const int kMaxSegment = 5;

// Kicks per point after the local optimum, and the longest piece a kick moves.
const int kKicksPerPoint = 1;
const int kMaxKickPiece = 30;

// How often a search shows its travel (CImproveProgress): every this many
// moves looked for, or kicks; powers of two.
const unsigned kMovesPerReport = 4096;
const unsigned kKicksPerReport = 256;

using Clock = std::chrono::steady_clock;

// Longer limits are taken as this one (about 31 years), which the clock's
// 64-bit nanoseconds hold without overflow.
const double kLongestLimitSeconds = 1e9;

// The time limit and the stop flag.
class CDeadline
{
public:
    CDeadline(double seconds, const std::atomic<bool>* stop) : m_bLimited(seconds > 0.0), m_pStop(stop)
    {
        if (m_bLimited)
            m_end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                       seconds < kLongestLimitSeconds ? seconds : kLongestLimitSeconds));
    }

    // Reads the clock and the flag at the first call and then every few
    // calls: a call is a few neighbour scans.
    bool Passed()
    {
        if (m_bPassed || (!m_bLimited && !m_pStop))
            return m_bPassed;
        if (m_nCalls++ % 64 == 0)
            m_bPassed = (m_pStop && m_pStop->load(std::memory_order_relaxed)) ||
                        (m_bLimited && Clock::now() >= m_end);
        return m_bPassed;
    }

private:
    bool m_bLimited;
    const std::atomic<bool>* m_pStop;
    bool m_bPassed = false;
    unsigned m_nCalls = 0;
    Clock::time_point m_end;
};

// One tool's path as a cycle in an array: nodes 0 .. n-1 are the points (by
// their index in the tool), node S = n is the start and node E = n+1 is an
// end at distance 0 from every node. The edge S-E is fixed, so reading
// the cycle from S away from E always gives a path from the start, and moves
// that change the node next to E change where the path ends. A 2-opt move
// reverses the shorter side of the cycle, which is the same cycle.
class CPathSearch
{
public:
    // With `keepLast` the path keeps ending at the tool's last point: its
    // edge to E is fixed too. Otherwise it may end anywhere.
    CPathSearch(const CDrillTool& tool, const CDrillPoint& start, bool keepLast)
        : m_n(tool.GetSize()), m_nStart(m_n), m_nEnd(m_n + 1), m_nNodes(m_n + 2),
          m_nFixedLast(keepLast ? m_n - 1 : -1)
    {
        m_x.resize(size_t(m_n) + 1);
        m_y.resize(size_t(m_n) + 1);
        double scale = std::fmax(std::fabs(start.x), std::fabs(start.y));
        for (int i = 0; i < m_n; ++i) {
            m_x[size_t(i)] = tool.m_pData[i].x;
            m_y[size_t(i)] = tool.m_pData[i].y;
            scale = std::fmax(scale, std::fmax(std::fabs(m_x[size_t(i)]), std::fabs(m_y[size_t(i)])));
        }
        m_x[size_t(m_nStart)] = start.x;
        m_y[size_t(m_nStart)] = start.y;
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

        FindNeighbours(tool, start);
        m_queued.assign(size_t(m_nNodes), 0);
        for (int p = 0; p < m_nNodes; ++p)
            Push(m_tour[size_t(p)]);
    }

    // From now on, stores in `travel` (relaxed) the job's travel with this
    // path as it stands, now and then: `before` less what the moves kept so
    // far saved. `before` is the job's travel with the path as it came; the
    // move to the next tool is counted as it was then.
    void ShowTravel(std::atomic<double>* travel, double before)
    {
        m_pTravel = travel;
        m_dTravelBefore = before;
    }

    // Applies improving moves until none is left (true) or time is up (false).
    bool Run(CDeadline& deadline)
    {
        while (!m_queue.empty()) {
            if (deadline.Passed())
                return false;
            const int v = m_queue.front();
            m_queue.pop_front();
            m_queued[size_t(v)] = 0;
            if (!TryTwoOpt(v) && !TryOrOpt(v))
                TryThreeOpt(v);
            // Within a kick the moves may yet be undone: Perturb shows those.
            if (m_pTravel && !m_bJournal && (++m_nMovesLooked & (kMovesPerReport - 1)) == 0)
                m_pTravel->store(m_dTravelBefore - m_dGained, std::memory_order_relaxed);
        }
        if (!m_bJournal)
            m_dSaved = m_dGained;
        return true;
    }

    // After Run: `kicks` kicks (see Kick), each kept only when it shortens
    // the path; the path stays a local optimum of the moves. False when time
    // ran out.
    bool Perturb(CDeadline& deadline, long long kicks)
    {
        for (long long k = 0; k < kicks; ++k) {
            if (!Kick(deadline))
                return false;
            if (m_pTravel && (k & (kKicksPerReport - 1)) == 0)
                m_pTravel->store(m_dTravelBefore - m_dSaved, std::memory_order_relaxed);
        }
        return true;
    }

    // The point indices along the path, from the start to the free end.
    std::vector<int> Order() const
    {
        std::vector<int> order;
        order.reserve(size_t(m_n));
        const bool forward = Succ(m_nStart) != m_nEnd;
        for (int v = Step(m_nStart, forward); v != m_nEnd; v = Step(v, forward))
            order.push_back(v);
        return order;
    }

private:
    void FindNeighbours(const CDrillTool& tool, const CDrillPoint& start)
    {
        const CKdTree tree(tool.m_pData, m_n);
        m_nK = m_n - 1 < kNeighbours ? m_n - 1 : kNeighbours;
        if (m_nK < 1)
            m_nK = 1;
        m_neighbours.assign(size_t(m_n + 1) * size_t(m_nK), -1);
        std::vector<int> keys;
        for (int i = 0; i <= m_n; ++i) {
            if (i == m_nStart)
                tree.FindNearest(start, m_nK, keys);
            else
                tree.FindNeighbours(i, m_nK, keys);
            for (size_t k = 0; k < keys.size() && k < size_t(m_nK); ++k)
                m_neighbours[size_t(i) * size_t(m_nK) + k] = keys[k];
        }
    }

    double Dist(int a, int b) const
    {
        if (a == m_nEnd || b == m_nEnd)
            return 0.0;
        const double dx = std::fabs(m_x[size_t(a)] - m_x[size_t(b)]);
        const double dy = std::fabs(m_y[size_t(a)] - m_y[size_t(b)]);
        return dx >= dy ? dx : dy;
    }

    int Succ(int v) const
    {
        const int p = m_pos[size_t(v)] + 1;
        return m_tour[size_t(p == m_nNodes ? 0 : p)];
    }
    int Pred(int v) const
    {
        const int p = m_pos[size_t(v)];
        return m_tour[size_t(p == 0 ? m_nNodes - 1 : p - 1)];
    }
    int Step(int v, bool forward) const { return forward ? Succ(v) : Pred(v); }

    bool IsFixed(int a, int b) const
    {
        if (a == m_nEnd)
            std::swap(a, b);
        return b == m_nEnd && (a == m_nStart || a == m_nFixedLast);
    }

    // The point next to the free end: where the path ends now.
    int LastPoint() const
    {
        const int s = Succ(m_nEnd);
        return s == m_nStart ? Pred(m_nEnd) : s;
    }

    void Push(int v)
    {
        if (v == m_nEnd || m_queued[size_t(v)])
            return;
        m_queued[size_t(v)] = 1;
        m_queue.push_back(v);
    }

    // Reverses the cycle from node `from` forward to node `to`, or the rest
    // of the cycle when that is shorter.
    void Reverse(int from, int to)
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

    // Reverses the `length` positions from position i on, cyclically.
    void ReverseRange(int i, int length)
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

    // Replaces the edges a-b and c-d by a-c and b-d, where b follows a and d
    // follows c in one direction of the cycle.
    void Move2(int a, int b, int c, int d)
    {
        (void)d;
        if (Succ(a) == b)
            Reverse(b, c);
        else
            Reverse(c, b);
    }

    const int* NeighboursOf(int v) const { return &m_neighbours[size_t(v) * size_t(m_nK)]; }

    // 2-opt from t1: drop t1-t2 and t3-t4, add t1-t3 and t2-t4. With t4 the
    // free end this reverses the tail of the path behind t1.
    bool TryTwoOpt(int t1)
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
            // The start and the current last point are not in every list.
            if (tryWith(m_nStart) || tryWith(LastPoint()))
                return true;
        }
        return false;
    }

    // Or-opt from t1: carry the segment of 1 to kMaxSegment nodes that starts
    // at t1 to an edge c-d near either of its ends, in either orientation.
    bool TryOrOpt(int t1)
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

    // Steps from a to b going `forward`.
    int Offset(int a, int b, bool forward) const
    {
        int offset = forward ? m_pos[size_t(b)] - m_pos[size_t(a)] : m_pos[size_t(a)] - m_pos[size_t(b)];
        return offset < 0 ? offset + m_nNodes : offset;
    }

    // Sequential 3-opt from t1, in the order of the direction chosen:
    //   t1 t2 .. t3 t4  with t5 t6 two neighbours between t2 and t3.
    // Dropping t1-t2, t3-t4, t5-t6 and adding t2-t3, t4-t5, t6-t1 either
    // swaps the pieces t2..t5 and t6..t3 (t6 after t5) or reverses both in
    // place (t6 before t5); neither is a 2-opt or a short segment move.
    bool TryThreeOpt(int t1)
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

    bool TryCloseThreeOpt(int t1, int t2, int t3, int t4, double g2Base, bool forward)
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

    // t1 [t2..t5][t6..t3] t4  ->  t1 [t6..t3][t2..t5] t4, where each node
    // follows the one before it in one direction of the cycle.
    void SwapPieces(int t1, int t2, int t5, int t6, int t3, int t4)
    {
        Move2(t1, t2, t3, t4);
        Move2(t1, t3, t6, t5);
        Move2(t3, t5, t2, t4);
    }

    // Pseudo-random numbers (splitmix64): the same kicks on every machine.
    uint64_t NextRandom()
    {
        uint64_t z = (m_nRandom += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // One kick: swap two short neighbouring pieces of the path (a double
    // bridge, which the moves above cannot undo in one step), look for
    // improving moves around it, and undo it all unless the path is now
    // shorter. False when time ran out.
    bool Kick(CDeadline& deadline)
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
            for (const int v : m_queue)
                m_queued[size_t(v)] = 0;
            m_queue.clear();
        } else {
            m_dSaved += m_dGained;
        }
        m_bJournal = false;
        return done;
    }

    // True when v is one of the `length` nodes from s1 onwards.
    bool InSegment(int v, int s1, int length, bool forward) const
    {
        return Offset(s1, v, forward) < length;
    }

    bool TryInsert(int s1, int s2, int length, bool forward, int p, int next, double removed)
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
            if (tryAt(m_nStart) || tryAt(LastPoint()))
                return true;
        }
        return false;
    }

    // Moves the segment s1 .. s2 (s2 reached from s1 going `forward`; p
    // before it, next after it) between c and d, with `end` next to c. Done
    // as two or three 2-opt moves:
    //   p s1..s2 next X c' d'  ->  p c' X' next s2..s1 d'  ->  p next X c' s2..s1 d'
    // and, for the other orientation, a last reversal of the segment itself.
    void MoveSegment(int s1, int s2, bool forward, int p, int next, int c, int d, int end)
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

    int m_n;       // points
    int m_nStart;  // node S
    int m_nEnd;    // node E
    int m_nNodes;  // points, S and E
    int m_nFixedLast; // the point whose edge to E is fixed, or -1
    int m_nK = 1;  // neighbours per node in m_neighbours
    double m_dEpsilon = 0.0;
    std::vector<double> m_x, m_y;   // of the points and S
    std::vector<int> m_tour, m_pos; // node at each position, position of each node
    std::vector<int> m_neighbours;  // m_nK per point and for S, nearest first, -1 padded
    std::deque<int> m_queue;        // nodes to look at, each at most once
    std::vector<char> m_queued;
    double m_dGained = 0.0;         // by the moves made since it was last reset
    double m_dSaved = 0.0;          // by the first Run and the kicks kept since
    std::atomic<double>* m_pTravel = nullptr; // where ShowTravel stores, or null
    double m_dTravelBefore = 0.0;
    unsigned m_nMovesLooked = 0;
    bool m_bJournal = false;        // record reversals so that a kick can be undone
    std::vector<std::pair<int, int>> m_journal; // first position and length
    uint64_t m_nRandom = 0x9E3779B97F4A7C15u;  // state of the kicks' generator
};

double PathLength(const CDrillTool& tool, CDrillPoint from)
{
    return ToolTravel(tool, from);
}

// The move from a tool's last point to where the next tool starts (nothing
// when no tool with points follows).
double MoveToNext(const CDrillTool& tool, const CDrillPoint* next)
{
    if (!next || tool.GetSize() == 0)
        return 0.0;
    return tool.GetAt(tool.GetSize() - 1).Distance(*next);
}

// Improves one tool from `start`; false when time ran out. The new order is
// kept only when its path is no longer than before and, counting the move to
// the next tool's first point `next`, the job gets no longer either. The
// search first leaves the end free; when the end it found is too far from
// the next tool, it runs again with the end kept.
// `order` receives the new order as indices into the tool's order before.
// `travel`, when given, is shown the search's travel (CPathSearch::ShowTravel)
// from `jobTravel`, the job's travel with the tool as it is.
bool ImproveTool(CDrillTool& tool, const CDrillPoint& start, const CDrillPoint* next, CDeadline& deadline,
                 std::vector<int>& order, std::atomic<double>* travel, double jobTravel)
{
    const int n = tool.GetSize();
    if (n < 2 || !AllFinite(tool, start))
        return true;
    const double before = PathLength(tool, start);
    const double beforeWithMove = before + MoveToNext(tool, next);
    bool done = true;
    for (const bool keepLast : {false, true}) {
        CPathSearch search(tool, start, keepLast);
        if (travel)
            search.ShowTravel(travel, jobTravel);
        done = search.Run(deadline) && search.Perturb(deadline, (long long)n * kKicksPerPoint);
        const std::vector<int> found = search.Order();
        if (found.size() != size_t(n))
            return done;
        CDrillTool improved(tool.m_nNumber, tool.m_dDiameter);
        for (const int i : found)
            improved.Add(tool.m_pData[i]);
        const double after = PathLength(improved, start);
        if (after <= before && after + MoveToNext(improved, next) <= beforeWithMove) {
            for (int j = 0; j < n; ++j)
                tool.SetAt(j, improved.m_pData[j]);
            order = found;
            return done;
        }
        // The free end cost more at the next tool than the path saved:
        // search again with the path ending where it did.
        if (!done || !next)
            return done;
    }
    return done;
}

// The first point of the first tool with points after tool t, or null.
const CDrillPoint* NextStart(const CDrillData& job, int t)
{
    for (int u = t + 1; u < job.GetSize(); ++u)
        if (job.GetTool(u)->GetSize() > 0)
            return &job.GetTool(u)->m_pData[0];
    return nullptr;
}

} // namespace

bool ImproveOrder(CDrillData& job, double seconds)
{
    CImproveControl control;
    control.m_dSeconds = seconds;
    return ImproveOrder(job, control);
}

bool ImproveOrder(CDrillData& job, const CImproveControl& control, std::vector<std::vector<int>>* orders)
{
    CDeadline deadline(control.m_dSeconds, control.m_pStop);
    const int tools = job.GetSize();
    auto isFixed = [&](int t) { return size_t(t) < control.m_vbFixed.size() && control.m_vbFixed[size_t(t)]; };
    std::vector<std::vector<int>> found{size_t(tools)};
    for (int t = 0; t < tools; ++t) {
        found[size_t(t)].resize(size_t(job.GetTool(t)->GetSize()));
        std::iota(found[size_t(t)].begin(), found[size_t(t)].end(), 0);
    }
    const double before = JobTravel(job);
    CImproveProgress* progress = control.m_pProgress;
    if (progress) {
        int searched = 0;
        int64_t points = 0;
        for (int t = 0; t < tools; ++t)
            if (!isFixed(t) && job.GetTool(t)->GetSize() > 0) {
                ++searched;
                points += job.GetTool(t)->GetSize();
            }
        progress->m_dGreedyTravel.store(before, std::memory_order_relaxed);
        progress->m_dBestTravel.store(before, std::memory_order_relaxed);
        progress->m_nTools.store(searched, std::memory_order_relaxed);
        progress->m_nPoints.store(points, std::memory_order_relaxed);
    }
    std::vector<CDrillTool> original(job.m_pData, job.m_pData + tools);
    bool done = true;
    double travel = before; // the job's, as the tools so far left it
    CDrillPoint at(0.0, 0.0);
    for (int t = 0; t < tools; ++t) {
        CDrillTool& tool = *job.GetTool(t);
        if (isFixed(t) || tool.GetSize() == 0) {
            // Nothing to search: the path runs through the tool as it is.
        } else if (done && !deadline.Passed()) {
            try {
                done = ImproveTool(tool, at, NextStart(job, t), deadline, found[size_t(t)],
                                   progress ? &progress->m_dBestTravel : nullptr, travel);
            } catch (const std::bad_alloc&) {
                // No memory for the search: this tool keeps its order.
            }
            if (progress) {
                travel = JobTravel(job);
                progress->m_dBestTravel.store(travel, std::memory_order_relaxed);
                progress->m_nToolsDone.fetch_add(1, std::memory_order_relaxed);
                progress->m_nPointsDone.fetch_add(tool.GetSize(), std::memory_order_relaxed);
            }
        } else {
            done = false;
        }
        if (tool.GetSize() > 0)
            at = tool.GetAt(tool.GetSize() - 1);
    }
    // Each kept tool shortens the job as the tools after it then stand; the
    // sums are rounded, so the job's own sum has the last word.
    if (JobTravel(job) > before) {
        for (int t = 0; t < tools; ++t) {
            *job.GetTool(t) = original[size_t(t)];
            std::iota(found[size_t(t)].begin(), found[size_t(t)].end(), 0);
        }
        if (progress)
            progress->m_dBestTravel.store(before, std::memory_order_relaxed);
    }
    if (orders)
        *orders = std::move(found);
    return done;
}
