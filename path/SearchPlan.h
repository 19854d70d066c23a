// The pieces of the local search's rounds: what a round cuts the tools into
// (sections, the junctions between tools), the order a search starts from
// (along a space-filling curve, or Or-opt along the path), and each point's
// candidate neighbours. Internal to the search (path/Improve.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/DrillData.h"
#include "path/KdTree.h"
#include "path/PathSearch.h"

namespace search_plan {

// Candidate neighbours per point: the nearest two in each quadrant around it
// among its kNeighbourPool nearest, the list filled up with the nearest
// others. Points in rows (pin headers) so get neighbours off the row too.
const int kNeighbours = 8;
const int kPerQuadrant = 2;
const int kNeighbourPool = 24;
// Candidates to choose from at most: the pool and the nearest four in each quadrant.
const int kPoolMost = kNeighbourPool + 16;

// Points of a section at most, in the rounds that search sections on all
// threads.
const int kSectionPoints = 16384;
const int kSectionsPerTool = 8;
const int kLargestSection = 131072;

// Points of a section at most in a tool of `points`: larger sections give
// shorter paths (the moves after a kick reach farther), but the sections of
// a round are what runs on the threads.
int SectionPointsOf(int points);

// Kicks per point and round of kicks: kKickBudget / (points searched), but
// at least kMinKicksPerPoint and at most kMaxKicksPerPoint. Small jobs so get
// more kicks a point for little time (they have few sections to share out
// over the threads), large ones a time that grows linearly.
const double kKickBudget = 200000.0;
const double kMinKicksPerPoint = 0.5;
const double kMaxKicksPerPoint = 5.0;

// How a round cuts the tools into sections.
enum class ECut {
    Path,      // runs of consecutive points, SectionPointsOf(tool) at most
    CellsX,    // the points of each cell of the board, cells split along x first (CellsOfTool)
    CellsY,    // the same, cells split along y first
    Whole,     // whole tools, or the cells along x first of those larger than kWholeToolPoints
    Junctions, // the paths across the boundaries between tools (JunctionsOfRound)
};

// Points of a tool at most for a round of whole tools: a move between far
// parts of a tool's path reverses up to half of it.
const int kWholeToolPoints = 1 << 17;

// One round: how it cuts the tools, the pins inside a tool shifted by half a
// section or not (Path), the boundaries between tools pinned on one side or
// the other (`side`, see MovableRange), or for junctions the boundaries
// searched (those whose index along the path has the parity `side`), and
// whether kicks follow each section's local optimum.
struct RoundPlan {
    ECut cut;
    bool shifted;
    int side;
    bool kicks;
};

// A job of fewer points than kReplicaPoints searches each section of a
// round of kicks R = kReplicaPoints / points times (kMaxReplicas at most),
// each with 2 / R of the kicks, and keeps the shortest: twice the work of one
// search, on up to R threads that would be idle. On the corpus's 4171-hole
// tool that is as short a path as one search with all the kicks (0.17 %
// above LKH's best against 0.19 %) in 1.5 s on 8 cores against 2.5 s.
const int64_t kReplicaPoints = 32768;
const int64_t kMaxReplicas = 8;

// Points of each tool in a junction at most: the end of the path through
// the first, the start of the path through the second.
const int kJunctionPoints = 1024;

// A round of sections without kicks first, which soon makes the path much
// shorter than the greedy one (so that a search cut short early keeps
// something), and one of cells, where the points on both sides of a
// boundary between sections meet (on the 686k-hole panel tool it takes off
// 1.2 % in a tenth of the time of a round of kicks). Then twice: rounds of
// sections with kicks, each followed by cells; a round of whole tools,
// where moves between far parts of a tool's path are found; and two of
// junctions, where a tool's path may end elsewhere as the next one starts
// elsewhere. Nothing here depends on the number of threads, so neither does
// the result.
const RoundPlan kRounds[] = {
    {ECut::Path, false, 0, false},     {ECut::CellsX, false, 1, false},   {ECut::Path, true, 0, true},
    {ECut::CellsY, false, 1, false},   {ECut::Whole, false, 0, false},    {ECut::Junctions, false, 0, true},
    {ECut::Junctions, false, 1, true}, {ECut::Path, false, 1, true},      {ECut::CellsX, false, 0, false},
    {ECut::Path, true, 1, true},       {ECut::CellsY, false, 0, false},   {ECut::Whole, false, 1, false},
    {ECut::Junctions, false, 0, true}, {ECut::Junctions, false, 1, true},
};

// A search with a time limit first runs one round of runs of at most
// kQuickSectionPoints along the order it is given (the greedy one), with the
// kQuickNeighbours nearest points as candidates and no kicks: it shortens
// that order from the first section on, so that whatever the time given the
// path is shorter than the greedy one (see ImproveOrder).
const int kQuickSectionPoints = 4096;
const int kQuickNeighbours = 5;
const int kQuickChainSteps = 2;
// The full search follows the quick round only when the time left is at
// least this many times the processor time the quick round took, over the
// threads: its first round takes about 12 times the quick round's work (on
// the 686k-hole panel tool), and a tool whose curve order it has not
// searched through keeps the quick round's order, so that starting it
// without the time to finish that round would waste the time.
const double kFullSearchFactor = 12.0;
const RoundPlan kQuickRound = {ECut::Path, false, 0, false};

bool IsFinite(const CDrillPoint& p);

// Positions begin .. end-1 of a tool.
struct Piece {
    int begin, end;
};

// Pieces of one tool, searched together: the points move within and
// between them, each piece running from the point before it to the point
// after it (or to a free end). Those points are pins: no section of the same
// round moves them, so the sections of a round are independent of each other.
struct Section {
    int tool;
    std::vector<Piece> pieces;
};

// Where the job's path runs: the tools with points in order, and whether
// each is searched.
struct PathTool {
    int tool;
    bool searched;
};

// The positions of tool k of the path that a round may move: [begin, last).
// At the boundary b between two searched tools (b counted along the path)
// the last point of the first is a pin when (side + b) is even, else the
// first point of the second, so that alternating sides every point moves in
// some rounds and a tool is in some rounds free of boundary pins altogether.
Piece MovableRange(const CDrillData& job, const std::vector<PathTool>& path, size_t k, int side);

// The sections of a round that cuts the path. Inside a tool, every
// (SectionPointsOf(tool)+1)th position is a pin (every (most+1)th for a
// `most` above 0), the pins shifted by half a section when `shifted`.
std::vector<Section> SectionsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan,
                                     int most);

// The cells of a tool: its points split in halves, along x and y in turn
// (along x first when `xFirst`), until a cell holds at most `most` points;
// the cell of each point, by its index before the search. The cells are
// numbered in a serpentine order: each half is taken in the direction the
// split before it ran, and the second half of each split runs the other way
// across, so that consecutive cells lie side by side. `from` decides where
// the first cell lies: in the corner nearest to it.
std::vector<int> CellsOfTool(const CDrillTool& tool, int most, bool xFirst, const CDrillPoint& from);

// The sections of a round of cells: in each cell, the runs of the path that
// lie in it, less the first point of every run but the one the tool's
// movable range starts with, which is a pin between the runs of two cells.
// `ids` gives each tool's identities by position, `cells` each tool's cells
// by identity (null for a tool searched whole).
std::vector<Section> CellsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan,
                                  const std::vector<const std::vector<int>*>& ids,
                                  const std::vector<const std::vector<int>*>& cells);

// The path across the boundary between two searched tools that follow each
// other: the first's positions tailBegin .. (its end) and the second's
// positions 0 .. headEnd-1, searched as one path from the point before them
// (in the first tool, or where the path stands before it) to the point
// after them (in the second tool, or a free end when it ends the job).
// A junction leaves the last point of its second tool in place unless that
// ends the job, so that the junction after it may start there.
struct Junction {
    int first, second;
    int tailBegin, headEnd;
};

// The junctions of a round: at every boundary k between the path's tools k
// and k+1 with k of the parity `side`, so that no two share a tool.
std::vector<Junction> JunctionsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan);

// Length of the path from `from` through points[0 .. n-1] and on to `*to`.
double SectionLength(const CDrillPoint* points, int n, CDrillPoint from, const CDrillPoint* to);

// A seed for each section's kicks, from where it lies: the same section
// gets the same kicks whichever thread searches it.
uint64_t SectionSeed(int tool, int begin, int end, int round, int replica = 0);

// Index along a Hilbert curve of side 2^order through (x, y), from
// (0, 0) to (2^order - 1, 0).
uint64_t HilbertIndex(uint32_t x, uint32_t y, int order);

// Index along a closed Moore curve of side 2^order: four Hilbert curves, the
// lower left, upper left, upper right and lower right quadrants in turn.
uint64_t MooreIndex(uint32_t x, uint32_t y, int order);

// The points along a closed space-filling curve over their box, starting at
// the point nearest to `from`: a path whose stretches lie together on the
// board, which the sections need.
std::vector<int> CurveOrder(const CDrillPoint* points, int n, const CDrillPoint& from);

// Or-opt along a whole tool's path, for the quick round: segments of one to
// three points carried to between two points near either end, in either
// orientation, on a doubly linked list, so that a point the greedy pass left
// behind goes back among its neighbours however far along the path they
// are, in constant time. points[0] .. points[n-1] in their order, from
// `from`; the last stays last, so that where the next tool starts from does
// not change. Returns the new order (indices into points), or the order as
// it is when the deadline passed before the end. `near` receives the
// kQuickNeighbours nearest of each point (-1 padded; empty when the
// deadline passed before they were all found).
std::vector<int> OrOptAlongPath(const CDrillPoint* points, int n, const CDrillPoint& from, CDeadline& deadline,
                                std::vector<int>& near);

int QuadrantOf(const CDrillPoint& from, const CDrillPoint& to);

// The candidates of the point keyed `key` in `tree`: its kNeighbourPool
// nearest and the `perQuadrant` nearest in each quadrant around it, nearest
// first (ties by key), each once.
void CandidatePool(const CKdTree& tree, int key, int perQuadrant, std::vector<int>& keys, std::vector<int>& scratch);

// Candidates of every point of a tool, by the points' indices in the tool
// when it is built: kStored of its kNeighbourPool nearest, four from each
// quadrant first, nearest first. A section chooses its kNeighbours among
// those inside it.
class CNeighbourTable
{
public:
    static const int kStored = 16;

    // Indexes the tool's points, which the index copies: the tool is not
    // read again. The lists are made by Fill, a block at a time; their room
    // is written there, not before, so that it costs memory only as the
    // blocks are filled, and the index goes once the last block is.
    explicit CNeighbourTable(const CDrillTool& tool)
        : m_nPoints(tool.GetSize()), m_grid(std::make_unique<CKdTree>(tool.m_pData, tool.GetSize())),
          m_list(new int[size_t(tool.GetSize()) * kStored]), m_nBlocksLeft((m_nPoints + kBlock - 1) / kBlock)
    {}

    // The lists of points first .. first+kBlock-1; blocks may be filled on
    // different threads at once, each block once.
    void Fill(int first)
    {
        std::vector<int> keys, scratch;
        for (int i = first; i < m_nPoints && i < first + kBlock; ++i) {
            CandidatePool(*m_grid, i, kStored / 4, keys, scratch);
            int* list = &m_list[size_t(i) * kStored];
            const int count = ChooseByQuadrant(
                m_grid->GetPoint(i), int(keys.size()), [&](int k) { return m_grid->GetPoint(keys[size_t(k)]); },
                kStored / 4, kStored, list);
            for (int k = 0; k < count; ++k)
                list[k] = keys[size_t(list[k])];
            std::fill(list + count, list + kStored, -1);
        }
        // Every other block's Fill has ended when the count reaches 0.
        if (m_nBlocksLeft.fetch_sub(1) == 1)
            m_grid.reset();
    }

    const int* Of(int id) const { return &m_list[size_t(id) * kStored]; }

    static const int kBlock = 1024;

    // Of `count` candidates around `from`, nearest first (`at(k)` the k-th),
    // chooses up to `most`: the nearest `perQuadrant` of each quadrant, then
    // the nearest others. Writes their ranks, ascending, to `chosen`.
    template <class At>
    static int ChooseByQuadrant(const CDrillPoint& from, int count, At at, int perQuadrant, int most, int* chosen)
    {
        bool taken[kPoolMost] = {};
        int inQuadrant[4] = {0, 0, 0, 0};
        int number = 0;
        for (int k = 0; k < count && number < most; ++k) {
            int& in = inQuadrant[QuadrantOf(from, at(k))];
            if (in < perQuadrant) {
                ++in;
                taken[k] = true;
                ++number;
            }
        }
        for (int k = 0; k < count && number < most; ++k)
            if (!taken[k]) {
                taken[k] = true;
                ++number;
            }
        for (int k = 0; k < count; ++k)
            if (taken[k])
                *chosen++ = k;
        return number;
    }

private:
    const int m_nPoints;
    std::unique_ptr<CKdTree> m_grid; // the points as they were when indexed, until the lists are filled
    std::unique_ptr<int[]> m_list;
    std::atomic<int> m_nBlocksLeft;
};

} // namespace search_plan
