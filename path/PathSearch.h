// The search engine under the local search (path/Improve.h): one section
// of the path, from a fixed start to a fixed end or a free one, shortened by
// 2-opt, Or-opt and sequential 3-opt moves among each point's candidate
// neighbours, then by kicks; and the deadline that ends it early. The rounds
// that cut the job into sections and drive this engine are Improve.cpp's.
//
// Costs: about 30 bytes a point besides its candidates, 4 bytes each; a move
// reverses at most half of the section.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/DrillData.h"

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
            m_bPassed = (m_pStop && m_pStop->load(std::memory_order_relaxed)) || (m_bLimited && Clock::now() >= m_end);
        return m_bPassed;
    }

private:
    bool m_bLimited;
    const std::atomic<bool>* m_pStop;
    bool m_bPassed = false;
    unsigned m_nCalls = 0;
    Clock::time_point m_end;
};

// A section's path as a cycle in an array: nodes 0 .. n-1 are the points
// (by their index in the section), node S = n is where the path comes from
// and node E = n+1 where it goes to: a fixed point, or, for a free end, a
// node at distance 0 from every node. The edge S-E is fixed, so reading the
// cycle from S away from E always gives a path from S to E, and with a free
// end, moves that change the node next to E change where the path ends. A
// 2-opt move reverses the shorter side of the cycle, which is the same cycle.
class CPathSearch
{
public:
    // The path from `start` through points[0 .. n-1] to `*exit`, or ending
    // anywhere when `exit` is null. `neighbours` holds `k` candidates for
    // each of the n+2 nodes (point indices, n for S, n+1 for E; nearest
    // first, -1 padded). Only the nodes flagged in `dirty` (n entries) are
    // looked at before the first kick. `seed` starts the kicks' generator.
    // With `levels` (one per node, >= 0), an edge also costs the difference
    // of its ends' levels (see SearchJunction).
    CPathSearch(const CDrillPoint* points, int n, const CDrillPoint& start, const CDrillPoint* exit,
                std::vector<int> neighbours, int k, const std::vector<char>& dirty, uint64_t seed,
                const std::vector<double>* levels = nullptr);

    // Applies improving moves until none is left (true) or time is up (false).
    bool Run(CDeadline& deadline);

    // After Run: `kicks` kicks (see Kick), each kept only when it shortens
    // the path; the path stays a local optimum of the moves. False when time
    // ran out.
    bool Perturb(CDeadline& deadline, long long kicks);

    // The point indices along the path, from the start to the free end.
    std::vector<int> Order() const;
    // The same, in the room of the search's queue, which it then no longer
    // has: for the end of a search, where a path as long as a whole tool
    // needs no room of its own for its order.
    std::vector<int> TakeOrder();

private:
    double Dist(int a, int b) const;

    int Succ(int v) const;
    int Pred(int v) const;
    int Step(int v, bool forward) const { return forward ? Succ(v) : Pred(v); }

    bool IsFixed(int a, int b) const;

    // The point next to E: where the path ends now.
    int LastPoint() const;

    void Push(int v);

    // Reverses the cycle from node `from` forward to node `to`, or the rest
    // of the cycle when that is shorter.
    void Reverse(int from, int to);

    // Reverses the `length` positions from position i on, cyclically.
    void ReverseRange(int i, int length);

    // Replaces the edges a-b and c-d by a-c and b-d, where b follows a and d
    // follows c in one direction of the cycle.
    void Move2(int a, int b, int c, int d);

    const int* NeighboursOf(int v) const { return &m_neighbours[size_t(v) * size_t(m_nK)]; }

    // 2-opt from t1: drop t1-t2 and t3-t4, add t1-t3 and t2-t4. With t4 the
    // free end this reverses the tail of the path behind t1.
    bool TryTwoOpt(int t1);

    // Or-opt from t1: carry the segment of 1 to kMaxSegment nodes that starts
    // at t1 to an edge c-d near either of its ends, in either orientation.
    bool TryOrOpt(int t1);

    // Steps from a to b going `forward`.
    int Offset(int a, int b, bool forward) const;

    // Sequential 3-opt from t1, in the order of the direction chosen:
    //   t1 t2 .. t3 t4  with t5 t6 two neighbours between t2 and t3.
    // Dropping t1-t2, t3-t4, t5-t6 and adding t2-t3, t4-t5, t6-t1 either
    // swaps the pieces t2..t5 and t6..t3 (t6 after t5) or reverses both in
    // place (t6 before t5); neither is a 2-opt or a short segment move.
    bool TryThreeOpt(int t1);

    bool TryCloseThreeOpt(int t1, int t2, int t3, int t4, double g2Base, bool forward);

    // t1 [t2..t5][t6..t3] t4  ->  t1 [t6..t3][t2..t5] t4, where each node
    // follows the one before it in one direction of the cycle.
    void SwapPieces(int t1, int t2, int t5, int t6, int t3, int t4);

    // Pseudo-random numbers (splitmix64): the same kicks on every machine.
    uint64_t NextRandom();

    // One kick: swap two short neighbouring pieces of the path (a double
    // bridge, which the moves above cannot undo in one step), look for
    // improving moves around it, and undo it all unless the path is now
    // shorter. False when time ran out.
    bool Kick(CDeadline& deadline);

    // True when v is one of the `length` nodes from s1 onwards.
    bool InSegment(int v, int s1, int length, bool forward) const;

    bool TryInsert(int s1, int s2, int length, bool forward, int p, int next, double removed);

    // Moves the segment s1 .. s2 (s2 reached from s1 going `forward`; p
    // before it, next after it) between c and d, with `end` next to c. Done
    // as two or three 2-opt moves:
    //   p s1..s2 next X c' d'  ->  p c' X' next s2..s1 d'  ->  p next X c' s2..s1 d'
    // and, for the other orientation, a last reversal of the segment itself.
    void MoveSegment(int s1, int s2, bool forward, int p, int next, int c, int d, int end);

    int m_n;         // points
    int m_nStart;    // node S
    int m_nEnd;      // node E
    int m_nNodes;    // points, S and E
    bool m_bFreeEnd; // E is at distance 0 from every node
    int m_nK;        // neighbours per node in m_neighbours
    double m_dEpsilon = 0.0;
    struct XY {
        double x, y;
    };
    std::vector<XY> m_xy;           // of the points, S and a fixed E
    std::vector<double> m_levels;   // per node, or empty: see the constructor
    std::vector<int> m_neighbours;  // m_nK per node, nearest first, -1 padded
    std::vector<int> m_tour, m_pos; // node at each position, position of each node
    std::vector<int> m_queue;       // nodes to look at, each at most once: a ring from m_nQueueFront
    size_t m_nQueueFront = 0;
    size_t m_nQueued = 0;
    std::vector<char> m_queued;
    double m_dGained = 0.0;                     // by the moves made since it was last reset
    bool m_bJournal = false;                    // record reversals so that a kick can be undone
    std::vector<std::pair<int, int>> m_journal; // first position and length
    uint64_t m_nRandom;                         // state of the kicks' generator
};
