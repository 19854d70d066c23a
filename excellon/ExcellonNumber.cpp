#include "excellon/ExcellonNumber.h"

#include <cmath>

bool TooManySignificant(const char* begin, const char* end)
{
    int significant = 0;
    for (const char* p = begin; p < end; ++p)
        if (IsDigit(*p) && (significant || *p != '0'))
            ++significant;
    return significant > kMaxSignificant;
}

double PowerOfTenBeyondTable(int exponent)
{
    return std::pow(10.0, exponent);
}

double ToMm(double value, EUnits units)
{
    return units == EUnits::Inch ? value * kMmPerInch : value;
}
