// Plain-text views of a job, shared by the command line and the tests.
#pragma once

#include <string>

#include "model/DrillData.h"

// The job as `pertolan-cli dump` prints it: tools, points, box and travel.
std::string FormatJobDump(const CDrillData& job);
