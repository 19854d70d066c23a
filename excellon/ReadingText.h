// Plain-text views of the file's own reading, shared by the command line and
// the tests.
#pragma once

#include <string>
#include <vector>

#include "excellon/ExcellonReader.h"
#include "model/JobText.h"

// How the file was read, one line each for its format and every later change
// of format, then one for each note; each line starts with a label
// ("reading " and "note " in a dump).
std::string FormatReadingLines(const CExcellonReading& reading, const std::string& readingLabel,
                               const std::string& noteLabel);

// The readings weighed where the file states no digits, one a line: the
// options that would choose it, the board's size under it, and why it
// cannot be the file's ("--format 3:3  197.300 x 96.800 mm, ruled out: ...")
// or that it is the one read. None where the digits are stated.
std::vector<std::string> FormatCandidateLines(const CExcellonReading& reading);

// For a weak guess: what was read and how large the board is, and the other
// possible readings, e.g. "read as 2.4 digits, a board of 19.7 x 9.7 mm;
// also possible: --format 3:3 (197.3 x 96.8 mm)". Empty for any other reading.
std::string DescribeWeakGuess(const CExcellonReading& reading);

// The dump of a job taken from the file's own reading: how the file was
// read, the job as WriteJobDump writes it, then the travel of the file as
// written and its slots and routes, which are not holes and keep their order.
void WriteReadingDump(const CExcellonReading& reading, const CDrillData& job, const TextSink& sink);
std::string FormatReadingDump(const CExcellonReading& reading, const CDrillData& job);
