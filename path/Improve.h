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
    // Threads to search with; 0 for one per core. The result is the same
    // for any number.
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
// The path is cut into sections of at most 8192 consecutive points of one
// tool, between two pins: points that stay where they are while the
// sections between them are searched, each on its own, as a path from one
// pin to the next (the last section of the job has a free end). So the
// sections are independent and run on all threads at once. Rounds follow
// each other, the pins shifted by half a section from one round of sections
// to the next and the boundaries between tools pinned on alternating sides:
// one of sections without kicks, then twice two of sections with kicks and
// one of whole tools without kicks, where moves between far parts of a
// tool's path (its sections' order) are found, each round of whole tools
// followed by two rounds of junctions: the end of one tool's path and the
// start of the next searched as one path, each tool's points kept together,
// so that where a tool ends can move with where the next starts. A tool too
// large for one section first takes the order of a closed space-filling
// curve, so that its sections lie together on the board.
//
// Per section: 2-opt, Or-opt (segments of up to 5 points) and sequential
// 3-opt moves, looked for among each point's 8 candidate neighbours (the two
// nearest in each quadrant, then the nearest) and kept only when they shorten
// the path by more than the rounding error of the comparison; a point is
// looked at again only when an edge at it has changed (don't-look bits).
// Then kicks: two neighbouring pieces of the path (up to 200 points each)
// change places, the moves run again around them, and all of it is undone
// unless the path got shorter. A round of kicks makes 200,000 in all, but at
// least 0.5 and at most 5 per point (times the control's effort), so small
// jobs get more kicks a point and the time of large ones grows linearly. A
// section keeps its new order only when it is shorter between its pins.
//
// With no time limit the search runs to its end, and its result depends on
// the job alone: the kicks come from a pseudo-random sequence seeded by where
// each section lies, and neither the sections nor the rounds depend on the
// number of threads. A time limit or the stop flag ends the search where it
// is (each section keeps what it found so far, sections not yet searched
// their order); where that is depends on the machine's speed. Returns false
// when the search ended so before it was done.
bool ImproveOrder(CDrillData& job, double seconds = 0.0);

// The same search under `control`. When `orders` is given, it receives one
// vector per tool with one entry per position: the index, in the tool's
// order before the call, of the point now at that position (the identity for
// a tool left as it was). Returns false when the time ran out or the stop
// flag was set before every tool was done.
bool ImproveOrder(CDrillData& job, const CImproveControl& control, std::vector<std::vector<int>>* orders = nullptr);
