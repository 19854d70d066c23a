// The drill-file reader: fills a job from an Excellon-style text file.
#pragma once

#include <string>

#include "model/DrillData.h"

enum class ReadResult {
    Read,       // the job now holds the file's tools and points
    CannotOpen, // missing, not a regular file, or not readable; job unchanged
    ReadFailed, // an error or lack of memory while reading; job unchanged
};

// Cuts a line at its first '%' or ';'.
void StripComment(std::string& line);

// Replaces the job's tools with those of the file, drops the tools that got
// no points and computes the bounding box. The selected tool becomes -1; the
// selected point stays. On failure the job is left exactly as it was.
ReadResult ReadDrillFile(CDrillData& job, const std::string& path);
