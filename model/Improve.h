// Local search that shortens a drilling order, run after the greedy pass.
#pragma once

#include "model/DrillData.h"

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
