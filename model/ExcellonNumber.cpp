#include "model/ExcellonNumber.h"

#include <cmath>

namespace {

double PowerOfTen(int exponent)
{
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exponent >= 0 && exponent <= 22)
        return kPowers[exponent];
    return std::pow(10.0, exponent);
}

} // namespace

const char* ScanNumber(const char* p, const char* end, CNumber& n)
{
    n = CNumber();
    n.m_pBegin = p;
    if (p < end && (*p == '+' || *p == '-')) {
        n.m_bNegative = *p == '-';
        ++p;
    }
    int significant = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (n.m_nDigits == 0)
                n.m_cFirst = c;
            n.m_cLast = c;
            ++n.m_nDigits;
            if (n.m_bPoint)
                ++n.m_nFraction;
            if (significant || c != '0')
                ++significant;
            if (significant <= kMaxSignificant)
                n.m_nMantissa = n.m_nMantissa * 10 + uint64_t(c - '0');
            else
                n.m_bTooLong = true;
        } else if (c == '.' && !n.m_bPoint) {
            n.m_bPoint = true;
        } else {
            break;
        }
    }
    n.m_nLength = uint32_t(p - n.m_pBegin);
    return p;
}

// One rounding from the exact mantissa (below 2^60) and an exact power of
// ten up to 10^22: the value is the nearest double for up to 15 digits.
double FileValue(const CNumber& n, EZeros zeros, int integer, int decimal)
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

double ToMm(double value, EUnits units)
{
    return units == EUnits::Inch ? value * kMmPerInch : value;
}
