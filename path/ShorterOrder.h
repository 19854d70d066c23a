// The choice, run by run, between an order made for a run of holes and the
// order the file gave it, so that the machine's path is never longer than
// the file's: a greedy or searched order is usually shorter, not always.
// Runs follow one another along one path from the origin, with fixed points
// between some of them; where two runs meet directly, the end of one and the
// start of the next are weighed together.
//
// Costs: O(runs); the caller gives each run's ends and inner travel.
#pragma once

#include <cstddef>
#include <vector>

#include "model/DrillData.h"

// One run in its two orders, in the optimiser's measure (millimetres).
struct CTwoOrders {
    CDrillPoint m_ptMadeFirst, m_ptMadeLast, m_ptFileFirst, m_ptFileLast;
    double m_dMadeWithin = 0.0, m_dFileWithin = 0.0; // travel from the run's first point to its last
    // Fixed points between the previous run (or the origin) and this one:
    // the first and the last of them.
    bool m_bFixedBefore = false;
    CDrillPoint m_ptFixedFirst, m_ptFixedLast;
};

// For each run, true where its file order is to be kept: the choice that
// makes the whole path shortest, the made order where both are as short.
// `after` is the first fixed point after the last run, or null.
std::vector<bool> ChooseFileOrders(const std::vector<CTwoOrders>& runs, const CDrillPoint* after);

// The travel from a run's first point to its last, in order.
double WithinTravel(const CDrillPoint* points, size_t count);
