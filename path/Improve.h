// Local search that shortens a drilling order, run after the greedy pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/DrillData.h"

// What a display thread may read while the search runs. The search stores
// these relaxed, at most once per section searched or round, never in its
// inner loops. Travels are millimetres.
class CImproveProgress
{
public:
    std::atomic<double> m_dGreedyTravel{0.0}; // the job's travel when the search began
    std::atomic<double> m_dBestTravel{0.0};   // the travel of the best order found so far
    std::atomic<int> m_nTools{0};             // tools to search (with points, not fixed)
    std::atomic<int> m_nToolsDone{0};
    std::atomic<int64_t> m_nPoints{0};     // points of those tools
    std::atomic<int64_t> m_nPointsDone{0}; // the share of the work done, in points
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
    // Threads to search with; 0 for as many as the process may use
    // (UsableCores). The result is the same for any number.
    int m_nThreads = 0;
    // How many kicks, as a share of the default: 0 for none (local optima
    // only), 1 for the default; the time grows about in proportion.
    double m_dEffort = 1.0;
    // Tools whose order stays as it is (true at their index; missing entries
    // are false). Their points are still part of the path: the next tool
    // starts where a fixed tool ends.
    std::vector<bool> m_vbFixed;
    // Counters to update, or null.
    CImproveProgress* m_pProgress = nullptr;
};

// Shortens the job's path under CDrillPoint::Distance: from the origin
// through every tool in turn (each tool starting where the one before it
// ends), ending anywhere. Only the order of points within each tool changes:
// not a coordinate, not the tools, their numbers, diameters, sizes, nor the
// selection or the box. The job's travel never exceeds what it was.
//
// The path is cut into sections, searched each on its own and on all
// threads at once: a section is one or more pieces of one tool's path, each
// between two pins, points that stay where they are while the round's
// sections are searched; the points move within and between the pieces of
// a section, each piece still running from its own pin to its own pin.
// Rounds follow each other: rounds that cut each tool's path into runs of
// at most 16384 consecutive points (an eighth of the tool, up to 131072,
// for larger tools), the pins shifted by half a run from one such round to
// the next; rounds of cells, where a tool's points are split in halves
// along x and y until a cell holds no more than a run, and a cell's section
// is every piece of the path inside it, so that the points on both sides of
// a boundary between runs meet; rounds of whole tools (cells for tools of
// more than 131072 points), where moves between far parts of a tool's path
// are found; and rounds of junctions: the end of one tool's path and the
// start of the next searched as one path, each tool's points kept together,
// so that where a tool ends can move with where the next starts. The
// boundaries between tools are pinned on alternating sides. A tool too
// large for one run first takes the order of a closed space-filling curve,
// so that its runs lie together on the board.
//
// Per section: Lin-Kernighan chains of sequential 3-opt moves, looked for
// among each point's 8 candidate neighbours (the two nearest in each
// quadrant, then the nearest) and kept only when they shorten the path by
// more than the rounding error of the comparison; a point is looked at again
// only when an edge at it has changed (don't-look bits). Then, in the
// rounds of runs and of junctions, kicks: two neighbouring pieces of the path (up to 200
// points each) change places, the moves run again around them, and all of
// it is undone unless the path got shorter. A round of kicks makes 200,000
// in all, but at least 0.5 and at most 5 per point (times the control's
// effort); a job of fewer than 32768 points searches each section of such a
// round several times (up to 8), with kicks of its own, and keeps the
// shortest. A section keeps its new order only when it is shorter between
// its pins.
//
// With no time limit the search runs to its end, and its result depends on
// the job alone: the kicks come from a pseudo-random sequence seeded by where
// each section lies, and neither the sections nor the rounds depend on the
// number of threads. A time limit or the stop flag ends the search where it
// is (each section keeps what it found so far, sections not yet searched
// their order); where that is depends on the machine's speed. With a time
// limit the search first shortens the order it is given, in a quick round
// (Or-opt along each tool's whole path, then runs of 4096 points with the 5
// nearest as candidates), so that whatever the time the path is shorter
// than the greedy one from the first section on; then, when the time left
// allows for it, the full search, each tool keeping the quick round's order
// where the full search got no farther, or else the full search's rounds
// from the quick round's order. Returns false when the search ended before
// it was done.
bool ImproveOrder(CDrillData& job, double seconds = 0.0);

// The same search under `control`. When `orders` is given, it receives one
// vector per tool with one entry per position: the index, in the tool's
// order before the call, of the point now at that position (the identity for
// a tool left as it was). Returns false when the time ran out or the stop
// flag was set before every tool was done.
bool ImproveOrder(CDrillData& job, const CImproveControl& control, std::vector<std::vector<int>>* orders = nullptr);
