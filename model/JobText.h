// Plain-text views of a job, shared by the command line and the tests.
#pragma once

#include <string>

#include "model/DrillData.h"

// Travel of the machine through the tool's points in order, starting at `from`;
// `from` becomes the tool's last point (unchanged for a tool without points).
double ToolTravel(const CDrillTool& tool, CDrillPoint& from);

// Travel from the origin through every point of every tool, in order.
double JobTravel(const CDrillData& job);

// The job as `pertolan-cli dump` prints it: tools, points, box and travel.
std::string FormatJobDump(const CDrillData& job);
