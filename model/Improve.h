// Local search that shortens a drilling order, run after the greedy pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/DrillData.h"

// What a display thread may read while the search runs. The search stores
// these relaxed, every few thousand moves or few hundred kicks and after each
// tool, never on every move. Travels are millimetres.
class CImproveProgress
{
public:
    std::atomic<double> m_dGreedyTravel{0.0}; // the job's travel when the search began
    // The job's travel with the order the search holds now. After each tool
    // it is exact; in between, the move from the tool being searched to the
    // next tool counts as it was before the tool's search. A search that
    // starts again from the tool's order (see ImproveOrder) shows it rising.
    std::atomic<double> m_dBestTravel{0.0};
    std::atomic<int> m_nTools{0};             // tools to search (with points, not fixed)
    std::atomic<int> m_nToolsDone{0};
    std::atomic<int64_t> m_nPoints{0};        // points of those tools
    std::atomic<int64_t> m_nPointsDone{0};    // points of the tools done
};

// How the search runs.
class CImproveControl
{
public:
    // Time limit in seconds; <= 0 for none. Huge values mean no limit.
    double m_dSeconds = 0.0;
    // When it becomes true (a SIGINT handler may set it) the search ends as
    // it does at the time limit, keeping the best order found so far.
    const std::atomic<bool>* m_pStop = nullptr;
    // Threads to search with; 0 for one per core.
    int m_nThreads = 0;
    // Tools whose order stays as it is (true at their index; missing entries
    // are false). Their points are still part of the path: the next tool
    // starts where a fixed tool ends.
    std::vector<bool> m_vbFixed;
    // Counters to update, or null.
    CImproveProgress* m_pProgress = nullptr;
};

// Shortens the path of every tool, in tool order, under CDrillPoint::Distance.
// Each tool's path starts where the previous tool's path now ends (the origin
// for the first tool with points) and may end anywhere.
//
// Per tool: 2-opt, Or-opt (segments of up to 5 points) and sequential 3-opt
// moves, looked for among each point's 12 nearest neighbours (CKdTree) and
// kept only when they shorten the path by more than the rounding error of the
// comparison; a point is looked at again only when an edge at it has changed
// (don't-look bits). Once no move improves, one kick per point: two short
// neighbouring pieces of the path change places, the moves run again around
// them, and all of it is undone unless the path got shorter. So the result is
// still a path that no move improves.
//
// A tool keeps its new order only when its path is no longer than before
// from the same start and, with the move to the next tool's first point, the
// job is no longer either; failing that, the search runs again with the
// tool's last point kept last. Only the order of points within a tool
// changes: not a coordinate, not the tools, their numbers, diameters, sizes,
// nor the selection or the box. The job's travel never exceeds what it was.
//
// With `seconds` <= 0 the search runs to the end (no move improves, every
// kick tried). The kicks come from a fixed pseudo-random sequence, so the
// result depends on the job alone. A positive `seconds` stops the search once
// that much time has passed (the tool being searched keeps what was found so
// far, later tools their order); where it stops depends on the machine's
// speed, so such a result is not reproducible. Returns false when the time
// ran out before every tool was done.
bool ImproveOrder(CDrillData& job, double seconds = 0.0);

// The same search under `control`. When `orders` is given, it receives one
// vector per tool with one entry per position: the index, in the tool's
// order before the call, of the point now at that position (the identity for
// a tool left as it was). Returns false when the time ran out or the stop
// flag was set before every tool was done.
bool ImproveOrder(CDrillData& job, const CImproveControl& control,
                  std::vector<std::vector<int>>* orders = nullptr);
