// Plain-text views of the file's own reading, shared by the command line and
// the tests.
#pragma once

#include <string>

#include "excellon/ExcellonReader.h"
#include "model/JobText.h"

// How the file was read, one line each for its format and every later change
// of format, then one for each note; each line starts with a label
// ("reading " and "note " in a dump).
std::string FormatReadingLines(const CExcellonReading& reading, const std::string& readingLabel,
                               const std::string& noteLabel);

// The dump of a job taken from the file's own reading: how the file was
// read, the job as WriteJobDump writes it, then the travel of the file as
// written and its slots and routes, which are not holes and keep their order.
void WriteReadingDump(const CExcellonReading& reading, const CDrillData& job, const TextSink& sink);
std::string FormatReadingDump(const CExcellonReading& reading, const CDrillData& job);
