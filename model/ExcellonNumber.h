// Numbers of an Excellon file as written, and their values under a number
// format. Shared by the file's reading and its format guess.
#pragma once

#include <cstdint>

#include "model/ExcellonReader.h"

const double kMmPerInch = 25.4;
// Significant digits a number may have: its mantissa stays exact in 64 bits.
const int kMaxSignificant = 18;

// A number as written after a letter: [+-]digits[.digits].
struct CNumber {
    const char* m_pBegin = nullptr; // the text, sign included
    uint32_t m_nLength = 0;
    bool m_bNegative = false;
    bool m_bPoint = false;
    bool m_bTooLong = false;  // more than kMaxSignificant significant digits
    uint64_t m_nMantissa = 0; // the digits as one integer, the point ignored
    int m_nDigits = 0;        // digits written, leading zeros included
    int m_nFraction = 0;      // digits after the point
    char m_cFirst = 0, m_cLast = 0; // first and last digit
};

// Reads a number at p, up to `end` at most; returns where it stops. A text
// without digits gives m_nDigits == 0.
const char* ScanNumber(const char* p, const char* end, CNumber& n);

// The number's value in the file's units: literal with a decimal point,
// else aligned by the format's zeros and digits.
double FileValue(const CNumber& n, EZeros zeros, int integer, int decimal);

double ToMm(double value, EUnits units);
