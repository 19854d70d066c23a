// A drill file written back to another file, as the window saves it: the
// file read again as it says itself, planned in the geometry that ordered
// the window's job, its blocks in the file's order or the greedy one, and
// written whole and atomically.
#pragma once

#include <cstdint>
#include <string>

#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"

enum class EHoleOrder : uint8_t {
    File,   // as the file drills them
    Greedy, // each block by the greedy pass, from where the machine stands,
            // where that makes the path no longer (KeepFileOrderWhereShorter)
};

// Why a reading of `path` that did not give `result` Read failed, as a
// sentence for the user that names the file: "in.drl: line 7: 'G91' sets
// incremental ...", "in.drl: no such file".
std::string DescribeReadFailure(const std::string& path, EExcellonResult result, const CExcellonReading& reading);

// One line per block that keeps the file's order: "T3 keeps the file's
// order in lines 12 to 40: the new one is longer".
std::string FormatKeptBlocks(const CExcellonReading& reading, const CWriteBack& plan);

// Writes the write-back of `in` to `out`, replacing a regular file that
// stands there (the caller asked first) but never `in` itself. The file's
// reading takes the companions of its export in the file's geometry, as the
// command line's does. False, with nothing written, when the file cannot be
// read or written back faithfully or `out` cannot be written; `error` then
// says why, naming the file and, for a refusal, the line. Once written,
// `kept` holds FormatKeptBlocks' lines.
bool WriteBackFile(const std::string& in, const std::string& out, EGeometry geometry, EHoleOrder order,
                   std::string& error, std::string& kept);
