// The machine's travel along a drilling order, measured as the optimiser
// measures it (CDrillPoint::Distance: the larger of the two axis differences).
#pragma once

#include "model/DrillData.h"

// Travel of the machine through the tool's points in order, starting at `from`;
// `from` becomes the tool's last point (unchanged for a tool without points).
double ToolTravel(const CDrillTool& tool, CDrillPoint& from);

// Travel from the origin through every point of every tool, in order.
double JobTravel(const CDrillData& job);

// True when `from` and every point of the tool have finite coordinates (no
// NaN, no infinity): what the optimiser's indexes and searches require.
bool AllFinite(const CDrillTool& tool, const CDrillPoint& from);
