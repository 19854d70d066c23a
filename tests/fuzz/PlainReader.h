// A second, deliberately plain reading of the drill dialect, used by the
// fuzz targets as an oracle for the reader: it works on the bytes held in
// memory, scans every line with std::string operations, reads numbers with
// the C library (strtod_l and strtoull in the C locale, after checking the
// grammar) and finds tools with the model's linear FindTool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrillData.h"

// Fills an empty job from the bytes, as a successful ReadDrillFile would.
void PlainReadDrillBytes(CDrillData& job, const uint8_t* data, size_t size);
