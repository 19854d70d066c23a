// Plain-text views of a job, shared by the command line and the tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/DrillData.h"
#include "model/ExcellonReader.h"

// Where a dump goes, in pieces of about 64 KiB (the last one shorter), so
// that a dump of millions of points never stands whole in memory.
using TextSink = std::function<void(std::string_view)>;

// The job as `pertolan-cli dump` prints it: tools, points, box and travel.
void WriteJobDump(const CDrillData& job, const TextSink& sink);
std::string FormatJobDump(const CDrillData& job);

// How the file was read, one line each for its format and every later change
// of format, then one for each note; each line starts with a label
// ("reading " and "note " in a dump).
std::string FormatReadingLines(const CExcellonReading& reading, const std::string& readingLabel,
                               const std::string& noteLabel);

// The dump of a job taken from the file's own reading: how the file was
// read, the job as above, then the travel of the file as written and its
// slots and routes, which are not holes and keep their order.
void WriteReadingDump(const CExcellonReading& reading, const CDrillData& job, const TextSink& sink);
std::string FormatReadingDump(const CExcellonReading& reading, const CDrillData& job);
