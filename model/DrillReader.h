// The drill-file reader: fills a job from an Excellon-style text file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/DrillData.h"

enum class ReadResult {
    Read,        // the job now holds the file's tools and points
    CannotOpen,  // missing, not a regular file, or not readable; job unchanged
    ReadFailed,  // an error while reading; job unchanged
    OutOfMemory, // no memory for what the file holds; job unchanged
};

// Cuts a line at its first '%' or ';'.
void StripComment(std::string& line);

// What the window makes of one line's coordinates: when the line is a
// coordinate line to it (an X or a Y before any comment, outside the header
// words), each coordinate the line names takes its number times 0.001, the
// other keeps its value, and the result is true. The line must be followed
// by 16 readable bytes, which may be read but are never used (the lines of a
// CFileBytes are).
bool ReadWindowCoordinates(std::string_view line, CDrillPoint& position);

// Replaces the job's tools with those of the file, drops the tools that got
// no points and computes the bounding box. The selected tool becomes -1; the
// selected point stays. On failure the job is left exactly as it was; a file
// that changes while it is read is a read failure. `nChunkBytes`, the bytes
// read at a time, changes nothing in the result (tests make it small so that
// every line is cut into parts); 0 lets the line reader choose.
// `pBytesRead`, when given, receives the bytes read so far (stored relaxed
// at each chunk read, for another thread to show progress).
ReadResult ReadDrillFile(CDrillData& job, const std::string& path, size_t nChunkBytes = 0,
                         std::atomic<uint64_t>* pBytesRead = nullptr);
