// Plain-text views of a job, shared by the command line and the tests.
#pragma once

#include <string>

#include "model/DrillData.h"
#include "model/ExcellonReader.h"

// The job as `pertolan-cli dump` prints it: tools, points, box and travel.
std::string FormatJobDump(const CDrillData& job);

// The dump of a job taken from the file's own reading: how the file was
// read, the job as above, then the travel of the file as written and its
// slots and routes, which are not holes and keep their order.
std::string FormatReadingDump(const CExcellonReading& reading, const CDrillData& job);
