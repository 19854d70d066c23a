#include "path/PathSearch.h"

#include <cmath>

namespace {

// The longest piece a kick moves. Long pieces let a kick swap whole runs of
// the path (a row of holes, a part's pins) where short ones only reshuffle
// a few neighbours: on 100k-hole panels, pieces of up to 200 give a path
// about 0.5 % shorter than pieces of up to 30 for the same kicks.
const int kMaxKickPiece = 200;

// The most steps in a chain of Lin-Kernighan. Longer chains find more (on
// 10k-hole panels 30 steps give paths 0.04 % shorter than 10 for 7 % more
// time), and most chains end long before.
const int kMaxChain = 30;

} // namespace

CPathSearch::CPathSearch(const CDrillPoint* points, int n, const std::vector<int>& pieceSizes,
                         const std::vector<PathPin>& pins, std::vector<int> neighbours, int k,
                         const std::vector<char>& dirty, uint64_t seed, const std::vector<double>* levels)
    : m_n(n), m_nPins(int(pins.size())), m_nNodes(n + int(pins.size())), m_nFree(-1), m_nK(k),
      m_neighbours(std::move(neighbours)), m_nRandom(seed), m_nMaxChain(kMaxChain)
{
    m_xy.resize(size_t(m_nNodes));
    double scale = 0.0;
    for (int i = 0; i < n; ++i) {
        m_xy[size_t(i)] = XY{points[i].x, points[i].y};
        scale = std::fmax(scale, std::fmax(std::fabs(points[i].x), std::fabs(points[i].y)));
    }
    const int pieces = m_nPins / 2;
    m_partner.resize(size_t(m_nPins));
    for (int p = 0; p < m_nPins; ++p) {
        const int node = n + p;
        m_xy[size_t(node)] = XY{pins[size_t(p)].point.x, pins[size_t(p)].point.y};
        if (pins[size_t(p)].free)
            m_nFree = node;
        else
            scale = std::fmax(scale, std::fmax(std::fabs(pins[size_t(p)].point.x), std::fabs(pins[size_t(p)].point.y)));
        const int piece = p / 2;
        m_partner[size_t(p)] =
            p % 2 == 1 ? n + 2 * ((piece + 1) % pieces) : n + 2 * ((piece + pieces - 1) % pieces) + 1;
    }
    if (levels) {
        m_levels = *levels;
        for (const double level : m_levels)
            scale = std::fmax(scale, level);
    }
    // A gain sums six distances of at most 2 * scale each; its rounding
    // error stays far below this, so a kept move really shortens the path.
    m_dEpsilon = 1e-9 * (1.0 + scale);

    m_nearDist.assign(m_neighbours.size(), 0.0);
    for (int v = 0; v < m_nNodes; ++v)
        for (int k = 0; k < m_nK; ++k) {
            const int u = m_neighbours[size_t(v) * size_t(m_nK) + size_t(k)];
            if (u >= 0)
                m_nearDist[size_t(v) * size_t(m_nK) + size_t(k)] = Dist(v, u);
        }
    m_chainMark.assign(size_t(m_nNodes), 0);

    m_tour.reserve(size_t(m_nNodes));
    int next = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        m_tour.push_back(n + 2 * piece);
        for (int i = 0; i < pieceSizes[size_t(piece)]; ++i)
            m_tour.push_back(next++);
        m_tour.push_back(n + 2 * piece + 1);
    }
    m_pos.resize(size_t(m_nNodes));
    for (int p = 0; p < m_nNodes; ++p)
        m_pos[size_t(m_tour[size_t(p)])] = p;

    m_queued.assign(size_t(m_nNodes), 0);
    m_queue.resize(size_t(m_nNodes));
    for (int p = 0; p < m_nPins; ++p)
        Push(n + p);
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
        TryLinKernighan(v);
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

std::vector<std::vector<int>> CPathSearch::Pieces() const
{
    std::vector<std::vector<int>> pieces(size_t(m_nPins / 2));
    const bool forward = Succ(m_n) != m_partner[0];
    size_t piece = 0;
    for (int v = Step(m_n, forward); piece < pieces.size(); v = Step(v, forward)) {
        if (IsPin(v)) {
            if ((v - m_n) % 2 == 1)
                ++piece;
        } else {
            pieces[piece].push_back(v);
        }
    }
    return pieces;
}

double CPathSearch::Dist(int a, int b) const
{
    if (a == m_nFree || b == m_nFree)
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

bool CPathSearch::PiecesKept() const
{
    if (m_nPins == 2)
        return true; // one piece between two pins: always so
    const bool forward = Succ(m_n) != m_partner[0];
    int previous = 0;
    for (int p = 1; p < m_nPins; ++p) {
        const int offset = Offset(m_n, m_n + p, forward);
        if (offset <= previous)
            return false;
        previous = offset;
    }
    return true;
}

int CPathSearch::LastPoint() const
{
    const int s = Succ(m_nFree);
    return IsFixed(m_nFree, s) ? Pred(m_nFree) : s;
}

void CPathSearch::Push(int v)
{
    if (v == m_nFree || m_queued[size_t(v)])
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
    if (m_bChain)
        m_chainFlips.emplace_back(i, length);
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

void CPathSearch::UndoFlips(size_t flips)
{
    while (m_chainFlips.size() > flips) {
        ReverseRange(m_chainFlips.back().first, m_chainFlips.back().second);
        m_chainFlips.pop_back();
        if (m_bJournal)
            m_journal.pop_back();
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

int CPathSearch::Offset(int a, int b, bool forward) const
{
    int offset = forward ? m_pos[size_t(b)] - m_pos[size_t(a)] : m_pos[size_t(a)] - m_pos[size_t(b)];
    return offset < 0 ? offset + m_nNodes : offset;
}

bool CPathSearch::InChain(const std::vector<std::pair<int, int>>& edges, int a, int b) const
{
    if (m_chainMark[size_t(a)] != m_nChainStamp || m_chainMark[size_t(b)] != m_nChainStamp)
        return false; // not both at edges of the chain
    for (const auto& e : edges)
        if ((e.first == a && e.second == b) || (e.first == b && e.second == a))
            return true;
    return false;
}

bool CPathSearch::TryLinKernighan(int t1)
{
    for (const bool forward : {true, false}) {
        int t2 = Step(t1, forward);
        if (IsFixed(t1, t2))
            continue;
        m_chainFlips.clear();
        m_chainAdded.clear();
        m_chainDropped.assign(1, {t1, t2});
        m_chainNodes.assign({t1, t2});
        ++m_nChainStamp;
        m_chainMark[size_t(t1)] = m_chainMark[size_t(t2)] = m_nChainStamp;
        m_bChain = true;
        double gain = Dist(t1, t2);
        bool shorter = false;
        for (int steps = 0; steps < m_nMaxChain && !shorter; ++steps) {
            ChainStep best;
            shorter = BestStep(t1, t2, gain, best);
            if (shorter || best.t6 < 0)
                break;
            MakeStep(t1, t2, best);
            for (const int v : {best.t3, best.t4, best.t5, best.t6})
                m_chainMark[size_t(v)] = m_nChainStamp;
            m_chainAdded.emplace_back(t2, best.t3);
            m_chainDropped.emplace_back(best.t3, best.t4);
            m_chainAdded.emplace_back(best.t4, best.t5);
            m_chainDropped.emplace_back(best.t5, best.t6);
            t2 = best.t6;
            gain = best.gain;
        }
        if (shorter) {
            m_bChain = false;
            for (const int v : m_chainNodes)
                Push(v);
            return true;
        }
        UndoFlips(0);
        m_bChain = false;
    }
    return false;
}

bool CPathSearch::BestStep(int t1, int t2, double gain, ChainStep& best)
{
    const bool forward = Succ(t1) == t2;
    best.gain = m_dEpsilon;
    // The candidates of v, and with a free end the end and the point next
    // to it, which are in no list.
    auto forEachCandidate = [&](int v, double within, auto&& visit) {
        const int* near = NeighboursOf(v);
        const double* nearDist = &m_nearDist[size_t(v) * size_t(m_nK)];
        for (int k = 0; k < m_nK && near[k] >= 0; ++k) {
            if (nearDist[k] >= within)
                break;
            if (visit(near[k], nearDist[k]))
                return true;
        }
        if (m_nFree < 0 || v == m_nFree)
            return false;
        const int last = LastPoint();
        return visit(m_nFree, 0.0) || visit(last, Dist(v, last));
    };
    // Keeps a shorter tour made since `flips` if its pieces are kept.
    auto keep = [&](size_t flips, double gained) {
        if (!PiecesKept()) {
            UndoFlips(flips);
            return false;
        }
        m_dGained += gained;
        return true;
    };
    const int t2Beyond = Step(t2, forward);
    return forEachCandidate(t2, gain, [&](int t3, double d23) {
        if (t3 == t1 || t3 == t2 || t3 == t2Beyond || InChain(m_chainDropped, t2, t3))
            return false;
        const double g1 = gain - d23;
        if (g1 <= m_dEpsilon)
            return false;
        for (const bool swap : {false, true}) {
            // Without swap t4 comes before t3 (t1 t2 .. t4 t3 ..), and t3-t4
            // with t4-t1 is a 2-opt move; with swap t4 comes after t3.
            const int t4 = Step(t3, swap ? forward : !forward);
            if (t4 == t2 || IsFixed(t3, t4) || InChain(m_chainAdded, t3, t4))
                continue;
            const double g2 = g1 + Dist(t3, t4);
            if (!swap && g2 - Dist(t4, t1) > m_dEpsilon) {
                const size_t flips = m_chainFlips.size();
                Flip(t1, t2, t4);
                if (keep(flips, g2 - Dist(t4, t1))) {
                    m_chainNodes.insert(m_chainNodes.end(), {t3, t4});
                    return true;
                }
            }
            const int t4Beyond = Step(t4, swap ? forward : !forward);
            const bool found = forEachCandidate(t4, g2, [&](int t5, double d45) {
                if (t5 == t3 || t5 == t4 || t5 == t4Beyond || InChain(m_chainDropped, t4, t5))
                    return false;
                const double g3 = g2 - d45;
                if (g3 <= m_dEpsilon)
                    return false;
                for (const bool after : {true, false}) {
                    // Where t6 may lie for the three new edges to make one tour.
                    int t6;
                    if (swap) {
                        if (!Between(t2, t5, t3, forward) || (after ? t5 == t3 : t5 == t2))
                            continue;
                        t6 = Step(t5, after ? forward : !forward);
                    } else {
                        if (!after)
                            continue; // one t6 for each t5
                        if (Between(t3, t5, t1, forward)) {
                            if (t5 == t1)
                                continue;
                            t6 = Step(t5, !forward);
                        } else {
                            t6 = Step(t5, forward);
                        }
                        if (t6 == t3 || t6 == t4)
                            continue;
                    }
                    if (t6 == t1 || IsFixed(t5, t6) || InChain(m_chainAdded, t5, t6))
                        continue;
                    const double g4 = g3 + Dist(t5, t6);
                    const ChainStep step{t3, t4, t5, t6, swap, g4};
                    if (g4 - Dist(t6, t1) > m_dEpsilon) {
                        const size_t flips = m_chainFlips.size();
                        MakeStep(t1, t2, step);
                        if (keep(flips, g4 - Dist(t6, t1))) {
                            m_chainNodes.insert(m_chainNodes.end(), {t3, t4, t5, t6});
                            return true;
                        }
                    }
                    if (g4 > best.gain && !InChain(m_chainDropped, t6, t1))
                        best = step;
                }
                return false;
            });
            if (found)
                return true;
        }
        return false;
    });
}

void CPathSearch::Flip(int t1, int last, int t4)
{
    if (Succ(t1) == last)
        Reverse(last, t4);
    else
        Reverse(t4, last);
}

void CPathSearch::MakeStep(int t1, int t2, const ChainStep& step)
{
    const int t3 = step.t3, t4 = step.t4, t5 = step.t5, t6 = step.t6;
    if (!step.swap) {
        Flip(t1, t2, t4); // t1 t4 .. t2 t3: the 2-opt step
        Flip(t1, t4, t6); // and from t4 another
    } else if (Step(t5, Succ(t1) == t2) == t6) {
        SwapPieces(t1, t2, t5, t6, t3, t4);
    } else {
        // t1 [t2..t6][t5..t3] t4  ->  t1 [t6..t2][t3..t5] t4
        Move2(t1, t2, t6, t5);
        Move2(t2, t5, t3, t4);
    }
    m_chainNodes.insert(m_chainNodes.end(), {t3, t4, t5, t6});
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
    // With several pieces, the two swapped must hold no fixed edge, which
    // would change the order of the pins.
    for (int offset = 1; m_nPins > 2 && offset < piece1 + piece2; ++offset)
        if (IsFixed(at(offset), at(offset + 1)))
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
