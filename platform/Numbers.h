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

// Reads all of `text`, a value given by a person (a command line option),
// as one number of the C locale: an optional '-' and digits, for a double
// also a point and more digits (no '+', exponent, hex, INF or NAN). False
// for empty text, anything else in it, or a value out of range (a double
// must be finite). Any other byte is refused before the standard library's
// parsing sees it: libstdc++'s from_chars converts each byte it looks at to
// unsigned char, which the fuzz build's conversion check reports for a
// byte above 127.
bool ParseNumberText(std::string_view text, double& value);
bool ParseNumberText(std::string_view text, int& value);

// Writes `value` with `decimals` digits after the point (0 to 9) exactly as
// printf("%.*f", decimals, value) does in the C locale ("-0.000000" for a
// negative zero, "inf", "-nan"), to `out`, which must have room for
// kFixedRoom characters; returns the end of what it wrote. Most drill
// coordinates take a path of a few integer operations; values too large for
// it, or too close to a tie for the one rounding it makes, go through
// std::to_chars, which the standard defines as printf's text.
const size_t kFixedRoom = 330;
char* WriteFixed(char* out, double value, int decimals);

// printf-style formatting in the C locale, e.g. FormatC("%2.3f", 0.8) == "0.800".
std::string FormatC(const char* format, double value);
std::string FormatC(const char* format, int value);
