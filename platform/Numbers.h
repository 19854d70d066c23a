// Numbers of the C locale, read and written without regard to the process
// locale (a Qt application switches LC_NUMERIC to the user's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads a decimal number at the start of `text` as strtod does in the C
// locale: optional white space, optional sign, digits with an optional
// decimal point and fraction, optional exponent, stopping at the first
// character that cannot continue it. Correctly rounded. Hex floats, INF and
// NAN are not numbers here. No number, or one too large for a double, gives 0;
// one too small gives a signed zero.
double ParseDecimal(std::string_view text);

// As ParseDecimal, for text followed by at least kDecimalReadAhead readable
// bytes, which it may read in whole words but never uses. Lines from
// CTextFileReader are followed by that many.
const size_t kDecimalReadAhead = 8;
double ParseDecimalPadded(std::string_view text);

// Reads an unsigned decimal at the start of `text` as strtoul(base 10) does
// with a 32-bit unsigned long: optional white space and sign, digits. Values
// above 4294967295 give 4294967295; a '-' negates modulo 2^32. No digits give 0.
uint32_t ParseUnsigned32(std::string_view text);

// printf-style formatting in the C locale, e.g. FormatC("%2.3f", 0.8) == "0.800".
std::string FormatC(const char* format, double value);
std::string FormatC(const char* format, int value);
