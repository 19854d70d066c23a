// Numbers of an Excellon file as written, and their values under a number
// format. Shared by the file's reading and its format guess.
#pragma once

#include <cstdint>

#include "excellon/ExcellonReader.h"

const double kMmPerInch = 25.4;
// Significant digits a number may have: its mantissa stays exact in 64 bits.
const int kMaxSignificant = 18;

// A number as written after a letter: [+-]digits[.digits].
struct CNumber {
    const char* m_pBegin = nullptr; // the text, sign included
    uint32_t m_nLength = 0;
    bool m_bNegative = false;
    bool m_bPoint = false;
    bool m_bTooLong = false;        // more than kMaxSignificant significant digits
    uint64_t m_nMantissa = 0;       // the digits as one integer, the point ignored
    int m_nDigits = 0;              // digits written, leading zeros included
    int m_nFraction = 0;            // digits after the point
    char m_cFirst = 0, m_cLast = 0; // first and last digit
};

// Whether the digits of [begin, end) (a point among them) hold more than
// kMaxSignificant significant ones.
bool TooManySignificant(const char* begin, const char* end);
double PowerOfTenBeyondTable(int exponent);

inline double PowerOfTen(int exponent)
{
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exponent >= 0 && exponent <= 22)
        return kPowers[exponent];
    return PowerOfTenBeyondTable(exponent);
}

inline bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Digits from p: appends them to the mantissa (which wraps when there are
// too many; ScanNumber then says so) and returns where they stop.
inline const char* ScanDigits(const char* p, const char* end, uint64_t& mantissa)
{
    for (; p < end && IsDigit(*p); ++p)
        mantissa = mantissa * 10 + uint64_t(*p - '0');
    return p;
}

// Reads a number at p, up to `end` at most; returns where it stops. A text
// without digits gives m_nDigits == 0. Inline: the reading calls it twice a
// hole.
inline const char* ScanNumber(const char* p, const char* end, CNumber& n)
{
    n = CNumber();
    n.m_pBegin = p;
    if (p < end && (*p == '+' || *p == '-')) {
        n.m_bNegative = *p == '-';
        ++p;
    }
    const char* digits = p;
    p = ScanDigits(p, end, n.m_nMantissa);
    const int integerDigits = int(p - digits);
    if (p < end && *p == '.') {
        n.m_bPoint = true;
        const char* fraction = ++p;
        p = ScanDigits(p, end, n.m_nMantissa);
        n.m_nFraction = int(p - fraction);
    }
    n.m_nDigits = integerDigits + n.m_nFraction;
    if (n.m_nDigits) {
        n.m_cFirst = integerDigits ? *digits : digits[1];
        n.m_cLast = p[-1] == '.' ? p[-2] : p[-1];
    }
    // Leading zeros never overflow the mantissa; only many digits can.
    if (n.m_nDigits > kMaxSignificant)
        n.m_bTooLong = TooManySignificant(digits, p);
    n.m_nLength = uint32_t(p - n.m_pBegin);
    return p;
}

// The number's value in the file's units: literal with a decimal point,
// else aligned by the format's zeros and digits. One rounding from the
// exact mantissa (below 2^60) and an exact power of ten up to 10^22: the
// nearest double for up to 15 digits.
inline double FileValue(const CNumber& n, EZeros zeros, int integer, int decimal)
{
    const double mantissa = double(n.m_nMantissa);
    double v;
    if (n.m_bPoint) {
        v = mantissa / PowerOfTen(n.m_nFraction);
    } else if (zeros == EZeros::Leading) {
        // The first digit is the first integer digit: "X03185" under 2.4 is 03.185.
        const int shift = integer - n.m_nDigits;
        v = shift >= 0 ? mantissa * PowerOfTen(shift) : mantissa / PowerOfTen(-shift);
    } else {
        v = mantissa / PowerOfTen(decimal);
    }
    return n.m_bNegative ? -v : v;
}

double ToMm(double value, EUnits units);
