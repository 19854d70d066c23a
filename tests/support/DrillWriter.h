// A writer of test inputs: a job as a drill file in one fixed dialect that
// the window's reader (model/DrillReader.h) reads back to exactly the same
// job. The program writes no such file: `optimize` writes the input itself
// with its holes moved (excellon/WriteBack.h).
#pragma once

#include <string>

#include "model/DrillData.h"

// The shortest plain decimal (digits, optional point and fraction, a leading
// '-' for a negative value or -0; no exponent) that the reader turns back
// into exactly `millimetres` when it stands after X or Y: ParseDecimal(text)
// * 0.001 == millimetres, bit for bit. A coordinate that was read from a file
// as integer thousandths comes out as that integer ("12345" for 12.345).
// Some doubles are no such product (the products of 0.001 skip values) and
// infinities and NaN are none: false, `text` unchanged. Shortest is exact for
// every coordinate whose thousandths are normal doubles; for coordinates
// below 1e-305 mm it is a short decimal that reads back exactly.
bool FormatCoordinate(double millimetres, std::string& text);

// The shortest plain decimal that ParseDecimal reads back as exactly
// `millimetres` (a diameter, written unscaled after C); false for infinities
// and NaN.
bool FormatDiameter(double millimetres, std::string& text);

// The job as a drill file:
//   M48, METRIC,TZ,000.000, one T<n>C<diameter> per tool, %   (the header)
//   T<n>, then X<x>Y<y> per point, for each tool       (the body)
//   M30
// Tools without points are left out, as the reader drops them. A job that the
// reader could not give back exactly (two tools with points under one number,
// a coordinate or diameter without an exact decimal) gives false and a
// sentence in `problem` naming the tool and point.
bool FormatDrillFile(const CDrillData& job, std::string& text, std::string& problem);

enum class WriteResult {
    Written,
    NotRepresentable, // the job cannot be written exactly; no file was touched
    Exists,           // the file existed and `replace` was false; it is unchanged
    WriteFailed,      // the file system failed; any old file is unchanged
};

// Writes the job to `path` as FormatDrillFile gives it, atomically: the file
// holds its old content or all of the new one (platform/AtomicFile.h).
WriteResult WriteDrillFile(const CDrillData& job, const std::string& path, bool replace, std::string& problem);
