// The search engine under the local search (path/Improve.h): one section
// of the path, made of one or more pieces of a tool's path, each between two
// pins that stay where they are; the points move within and between the
// pieces while each piece keeps its own pins, so that the rest of the path,
// which joins the pieces, stays as it is. Moves: Lin-Kernighan chains of
// sequential 3-opt steps among each point's candidate neighbours; then kicks.
// Also the deadline that ends it early. The rounds that cut the job into
// sections and drive this engine are Improve.cpp's (their pieces in
// SearchPlan.h).
//
// Costs: about 30 bytes a node besides its candidates, 4 bytes each; a move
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

// A pin: a point that a piece comes from or goes to, or a free end, at
// distance 0 from every node (the end of the job's path, which may be anywhere).
struct PathPin {
    CDrillPoint point;
    bool free = false;
};

// A section as a cycle in an array. Nodes 0 .. n-1 are the points (by their
// index in the section), nodes n + 2i and n + 2i + 1 the pins before and
// after piece i. The pin after each piece is joined to the pin before the
// next (the last to the first) by a fixed edge, which stands for the path
// between them outside the section. Reading the cycle from the pin before
// piece 0, away from its fixed edge, gives the pieces in turn, each from its
// pin to its pin, as long as the pins come in their order: the search keeps
// a change only then. A 2-opt move reverses the shorter side of the cycle,
// which is the same cycle.
class CPathSearch
{
public:
    // The points[0 .. n-1], piece after piece (`pieceSizes`, whose sum is n),
    // between `pins` (two per piece: before and after it; only the last may
    // be free). `neighbours` holds `k` candidates for each node (nearest first,
    // -1 padded). Only the points flagged in `dirty` (n entries) are looked at
    // before the first kick. `seed` starts the kicks' generator. With
    // `levels` (one per node, >= 0), an edge also costs the difference of its
    // ends' levels (see SearchJunction).
    CPathSearch(const CDrillPoint* points, int n, const std::vector<int>& pieceSizes, const std::vector<PathPin>& pins,
                std::vector<int> neighbours, int k, const std::vector<char>& dirty, uint64_t seed,
                const std::vector<double>* levels = nullptr);

    // Chains of at most `steps` steps (30 unless set): shorter chains find
    // less, but sooner.
    void LimitChains(int steps) { m_nMaxChain = steps; }

    // Applies improving moves until none is left (true) or time is up (false).
    bool Run(CDeadline& deadline);

    // After Run: `kicks` kicks (see Kick), each kept only when it shortens
    // the path; the path stays a local optimum of the moves. False when time
    // ran out.
    bool Perturb(CDeadline& deadline, long long kicks);

    // The point indices of each piece along the path, from its pin before to
    // its pin after.
    std::vector<std::vector<int>> Pieces() const;

private:
    double Dist(int a, int b) const;

    int Succ(int v) const;
    int Pred(int v) const;
    int Step(int v, bool forward) const { return forward ? Succ(v) : Pred(v); }

    bool IsPin(int v) const { return v >= m_n; }
    bool IsFixed(int a, int b) const { return a >= m_n && m_partner[size_t(a - m_n)] == b; }

    // True while every piece runs from its own pin to its own pin.
    bool PiecesKept() const;

    // The point next to the free pin: where the path ends now.
    int LastPoint() const;

    void Push(int v);

    // Reverses the cycle from node `from` forward to node `to`, or the rest
    // of the cycle when that is shorter.
    void Reverse(int from, int to);

    // Reverses the `length` positions from position i on, cyclically.
    void ReverseRange(int i, int length);

    // Undoes the reversals made since `flips` were recorded in m_chainFlips.
    void UndoFlips(size_t flips);

    // Replaces the edges a-b and c-d by a-c and b-d, where b follows a and d
    // follows c in one direction of the cycle.
    void Move2(int a, int b, int c, int d);

    const int* NeighboursOf(int v) const { return &m_neighbours[size_t(v) * size_t(m_nK)]; }

    // Steps from a to b going `forward`.
    int Offset(int a, int b, bool forward) const;

    // True when b is on the path from a to c going `forward`.
    bool Between(int a, int b, int c, bool forward) const { return Offset(a, b, forward) <= Offset(a, c, forward); }

    // Lin-Kernighan from t1: drop t1-t2 (t2 next to t1), then a chain of
    // sequential 3-opt (or 2-opt) steps, each the best of those its
    // candidates allow (BestStep), while what the chain dropped exceeds
    // what it added; it ends at the first step whose closed tour is
    // shorter, which is kept, or is undone.
    bool TryLinKernighan(int t1);

    // A step of the chain from the tour that holds t1-t2 (the edge to drop):
    // drops t1-t2, t3-t4 and t5-t6 (t3 a candidate of t2, t5 of t4), adds
    // t2-t3, t4-t5, and t6-t1 to close, or only t3-t4 and t4-t1 for a
    // 2-opt step. `gain` is what the chain has dropped beyond what it added,
    // t1-t2 counted as dropped. Makes the first step that closes a shorter
    // tour with the pieces kept and returns true; otherwise `best` receives
    // the step that leaves the most gain (t6 < 0 when there is none) and the
    // tour is unchanged.
    struct ChainStep {
        int t3 = -1, t4 = -1, t5 = -1, t6 = -1;
        bool swap = false; // t4 after t3: the pieces t2..t5 and t6..t3 change places
        double gain = 0.0; // what is left after the step, t6-t1 not counted
    };
    bool BestStep(int t1, int t2, double gain, ChainStep& best);

    // Makes a step that BestStep found.
    void MakeStep(int t1, int t2, const ChainStep& step);

    // Reverses the path from `last` (next to t1) to t4, so that t1-last and
    // t4-t3 become t1-t4 and last-t3.
    void Flip(int t1, int last, int t4);

    // t1 [t2..t5][t6..t3] t4  ->  t1 [t6..t3][t2..t5] t4, where each node
    // follows the one before it in one direction of the cycle.
    void SwapPieces(int t1, int t2, int t5, int t6, int t3, int t4);

    bool InChain(const std::vector<std::pair<int, int>>& edges, int a, int b) const;

    // Pseudo-random numbers (splitmix64): the same kicks on every machine.
    uint64_t NextRandom();

    // One kick: swap two short neighbouring pieces of the path (a double
    // bridge, which the moves above cannot undo in one step), look for
    // improving moves around it, and undo it all unless the path is now
    // shorter. False when time ran out.
    bool Kick(CDeadline& deadline);

    int m_n;      // points
    int m_nPins;  // two per piece
    int m_nNodes; // points and pins
    int m_nFree;  // the free pin, or -1
    int m_nK;     // neighbours per node in m_neighbours
    double m_dEpsilon = 0.0;
    struct XY {
        double x, y;
    };
    std::vector<XY> m_xy;           // of every node
    std::vector<int> m_partner;     // per pin, the pin its fixed edge joins
    std::vector<double> m_levels;   // per node, or empty: see the constructor
    std::vector<int> m_neighbours;  // m_nK per node, nearest first, -1 padded
    std::vector<double> m_nearDist; // the distance to each of them
    std::vector<int> m_tour, m_pos; // node at each position, position of each node
    std::vector<int> m_queue;       // nodes to look at, each at most once: a ring from m_nQueueFront
    size_t m_nQueueFront = 0;
    size_t m_nQueued = 0;
    std::vector<char> m_queued;
    double m_dGained = 0.0;                     // by the moves made since it was last reset
    bool m_bJournal = false;                    // record reversals so that a kick can be undone
    std::vector<std::pair<int, int>> m_journal; // first position and length
    uint64_t m_nRandom;                         // state of the kicks' generator
    int m_nMaxChain;                            // steps of a Lin-Kernighan chain at most
    // The chain of TryLinKernighan: its reversals (recorded while
    // m_bChain), so that it can be undone, and the edges it added and dropped.
    bool m_bChain = false;
    std::vector<std::pair<int, int>> m_chainFlips;
    std::vector<std::pair<int, int>> m_chainAdded, m_chainDropped;
    std::vector<int> m_chainNodes;     // every node at an edge the chain changed
    std::vector<unsigned> m_chainMark; // m_nChainStamp at the nodes of the chain's edges
    unsigned m_nChainStamp = 0;
};
