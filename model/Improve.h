// Local search that shortens a drilling order, run after the greedy pass.
#pragma once

#include "model/DrillData.h"

// Shortens the path of every tool, in tool order, by 2-opt and Or-opt moves
// under CDrillPoint::Distance. Each tool's path starts where the previous
// tool's path now ends (the origin for the first tool with points) and may
// end anywhere. Moves are looked for among each point's nearest neighbours
// (CPointGrid) and kept only when they shorten the path by more than the
// rounding error of the comparison; a point is looked at again only when an
// edge at it has changed (don't-look bits).
//
// Only the order of points within a tool changes: not a coordinate, not the
// tools, their numbers, diameters, sizes, nor the selection or the box. No
// tool's path gets longer than it was from the same start, and the job's
// travel never exceeds what it was before the call.
//
// With `seconds` <= 0 the search runs until no move improves any tool, and
// the result depends on the job alone. A positive `seconds` stops it once
// that much time has passed; tools not reached keep their order. Where it
// stops depends on the machine's speed, so such a result is not reproducible.
// Returns false when the time ran out before every tool was done.
bool ImproveOrder(CDrillData& job, double seconds = 0.0);
