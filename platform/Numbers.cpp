#include "platform/Numbers.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <locale.h>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The extent of a number's digits after its sign, and the sign of its
// decimal order of magnitude, which tells overflow from underflow when
// from_chars reports a value out of range.
struct DecimalSpan {
    size_t end = 0;          // one past the last character of the number
    bool hasMantissa = false;
    long long magnitude = 0; // decimal exponent of the first non-zero digit
};

DecimalSpan ScanDecimal(std::string_view s)
{
    DecimalSpan span;
    size_t i = 0;
    long long firstNonZero = 0; // position of the first non-zero digit, relative to the point
    bool seenNonZero = false;
    long long intDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        if (!seenNonZero && s[i] != '0') {
            seenNonZero = true;
            firstNonZero = intDigits;
        }
        ++intDigits;
        ++i;
    }
    long long fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        size_t j = i + 1;
        while (j < s.size() && IsDigit(s[j])) {
            if (!seenNonZero && s[j] != '0') {
                seenNonZero = true;
                firstNonZero = intDigits + fracDigits;
            }
            ++fracDigits;
            ++j;
        }
        if (intDigits > 0 || fracDigits > 0)
            i = j;
    }
    if (intDigits == 0 && fracDigits == 0)
        return span;
    span.hasMantissa = true;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        bool negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negative = s[j++] == '-';
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) {
                if (exponent < 1000000000)
                    exponent = exponent * 10 + (s[j] - '0');
                ++j;
            }
            if (negative)
                exponent = -exponent;
            i = j;
        }
    }
    span.end = i;
    span.magnitude = intDigits - 1 - firstNonZero + exponent;
    return span;
}

// Any number of the grammar, through from_chars. `text` starts after the
// white space; the sign is still there.
double ParseDecimalSlow(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::string_view digits = text.substr(i);
    const DecimalSpan span = ScanDecimal(digits);
    if (!span.hasMantissa)
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + span.end, value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (span.magnitude > 0)
            return 0.0; // too large for a double: counts as no number
        value = 0.0;    // too small: rounds to zero
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

// Powers of ten that a double holds exactly.
const double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

double ParseDecimal(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && IsSpace(*p))
        ++p;
    const char* const signAt = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // Fast path for what drill files hold: at most 19 significant digits, an
    // optional fraction of at most 22 digits and no exponent. The digits
    // then make an exact integer w, and for w <= 2^53 the value w / 10^k is
    // one correctly rounded division of two exact doubles, which is what
    // strtod gives. Everything else takes the general path.
    uint64_t w = 0;
    int significant = 0;
    int fraction = 0;
    bool anyDigit = false;
    for (; p < end && IsDigit(*p); ++p) {
        anyDigit = true;
        if (w == 0 && *p == '0')
            continue;
        w = w * 10 + uint64_t(*p - '0');
        ++significant;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p) {
            anyDigit = true;
            ++fraction;
            if (w == 0 && *p == '0')
                continue;
            w = w * 10 + uint64_t(*p - '0');
            ++significant;
        }
    }
    if (!anyDigit)
        return 0.0;
    const bool exponent = p < end && (*p == 'e' || *p == 'E');
    if (exponent || significant > 19 || w > (uint64_t(1) << 53) || (w != 0 && fraction > 22))
        return ParseDecimalSlow(std::string_view(signAt, size_t(end - signAt)));
    double value = double(w);
    if (fraction > 0 && w != 0)
        value /= kExactPowersOfTen[fraction];
    return negative ? -value : value;
}

uint32_t ParseUnsigned32(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t value = 0;
    bool overflow = false;
    bool any = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        any = true;
        if (!overflow) {
            value = value * 10 + uint64_t(text[i] - '0');
            if (value > UINT32_MAX)
                overflow = true;
        }
    }
    if (!any)
        return 0;
    if (overflow)
        return UINT32_MAX;
    const uint32_t v = uint32_t(value);
    return negative ? uint32_t(0u - v) : v;
}

namespace {

locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Formats under the C locale for this thread only, then restores the
// thread's previous locale.
template <class T>
std::string FormatInC(const char* format, T value)
{
    locale_t previous = uselocale(CLocale());
    char small[64];
    int n = std::snprintf(small, sizeof small, format, value);
    std::string out;
    if (n >= 0 && size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else if (n >= 0) {
        out.resize(size_t(n) + 1);
        std::snprintf(&out[0], out.size(), format, value);
        out.resize(size_t(n));
    }
    uselocale(previous);
    return out;
}

} // namespace

std::string FormatC(const char* format, double value)
{
    return FormatInC(format, value);
}

std::string FormatC(const char* format, int value)
{
    return FormatInC(format, value);
}
