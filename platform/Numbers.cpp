#include "platform/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/CLocaleScope.h"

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
    size_t end = 0; // one past the last character of the number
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
    const auto result = std::from_chars(digits.data(), digits.data() + span.end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (span.magnitude > 0)
            return 0.0; // too large for a double: counts as no number
        value = 0.0;    // too small: rounds to zero
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

// Whether `text` holds only what a plain decimal number is made of.
bool IsNumberText(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("-.0123456789") == std::string_view::npos;
}

template <class Number> bool ParseWholeText(std::string_view text, Number& value)
{
    if (!IsNumberText(text))
        return false;
    const char* end = text.data() + text.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<Number>)
        result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    else
        result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Powers of ten that a double holds exactly.
const double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

namespace {

const uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Value of eight decimal digits held one per byte (0 to 9), the first digit
// in the lowest byte.
uint64_t EightDigits(uint64_t digits)
{
    digits = digits * 10 + (digits >> 8);
    const uint64_t mask = 0x000000FF000000FFull;
    return (((digits & mask) * 0x000F424000000064ull) + (((digits >> 16) & mask) * 0x0000271000000001ull)) >> 32;
}

// Reads a run of digits from p into w (w = w * 10 + digit for each) and
// counts them; returns where the run ends. Eight bytes are looked at at a
// time: when `padded`, even past `end` (those bytes must be readable),
// otherwise only while eight remain.
template <bool padded>
inline __attribute__((always_inline)) const char* ReadDigits(const char* p, const char* end, uint64_t& w, int& count)
{
    for (;;) {
        if (!padded && end - p < 8) {
            for (; p < end && IsDigit(*p); ++p, ++count)
                w = w * 10 + uint64_t(*p - '0');
            return p;
        }
        uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        const uint64_t digits = bytes ^ 0x3030303030303030ull; // digit bytes become 0 to 9
        // The high bit of each byte that is not a digit; bytes after the
        // first non-digit may be wrong (a carry), but only the first counts.
        const uint64_t others = ((digits + 0x7676767676767676ull) | digits) & 0x8080808080808080ull;
        size_t n = others ? size_t(__builtin_ctzll(others)) / 8 : 8;
        if (padded && n > size_t(end - p))
            n = size_t(end - p);
        if (n > 0) {
            // Shifting the n digits to the top makes the bytes below leading zeros.
            w = w * kPowersOfTen[n] + EightDigits(digits << (64 - 8 * n));
            count += int(n);
            p += n;
        }
        if (n < 8)
            return p;
    }
}

template <bool padded> double ParseDecimalAt(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && IsSpace(*p))
        ++p;
    const char* const signAt = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // Fast path for what drill files hold: at most 19 digits and no
    // exponent. The digits then make an exact integer w, and for w <= 2^53
    // the value w / 10^k is one correctly rounded division of two exact
    // doubles, which is what strtod gives. Everything else takes the
    // general path.
    uint64_t w = 0;
    int count = 0;
    p = ReadDigits<padded>(p, end, w, count);
    int fraction = 0;
    if (p < end && *p == '.') {
        const int before = count;
        p = ReadDigits<padded>(p + 1, end, w, count);
        fraction = count - before;
    }
    if (count == 0)
        return 0.0;
    const bool exponent = p < end && (*p == 'e' || *p == 'E');
    if (exponent || count > 19 || w > (uint64_t(1) << 53))
        return ParseDecimalSlow(std::string_view(signAt, size_t(end - signAt)));
    double value = double(w);
    if (fraction > 0)
        value /= kExactPowersOfTen[fraction];
    return negative ? -value : value;
}

} // namespace

double ParseDecimal(std::string_view text)
{
    return ParseDecimalAt<false>(text);
}

double ParseDecimalPadded(std::string_view text)
{
    return ParseDecimalAt<true>(text);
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

// 10^decimals for WriteFixed.
constexpr uint64_t kDecimalUnits[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// "00" "01" ... "99": two digits at a time.
struct DigitPairs {
    char text[200];
    DigitPairs()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = char('0' + i / 10);
            text[2 * i + 1] = char('0' + i % 10);
        }
    }
};
const DigitPairs kDigitPairs;

// The `count` lowest decimal digits of `value`, with leading zeros.
template <int Count> char* WriteDigits(char* out, uint64_t value)
{
    int i = Count;
    for (; i >= 2; i -= 2) {
        std::memcpy(out + i - 2, kDigitPairs.text + 2 * (value % 100), 2);
        value /= 100;
    }
    if (i == 1)
        out[0] = char('0' + value % 10);
    return out + Count;
}

// WriteFixed's fast path for `Decimals` decimals: `digits` is the value
// times 10^Decimals, rounded.
template <int Decimals> char* WriteScaled(char* out, uint64_t digits)
{
    constexpr uint64_t unit = kDecimalUnits[Decimals];
    out = std::to_chars(out, out + 20, digits / unit).ptr;
    if (Decimals == 0)
        return out;
    *out++ = '.';
    return WriteDigits<Decimals>(out, digits % unit);
}

} // namespace

char* WriteFixed(char* out, double value, int decimals)
{
    // |value| * 10^decimals is rounded once, to p, by at most half an ulp
    // (p * 2^-53). Where p lies further than that from a half-integer, the
    // exact product rounds to the same integer as p: the digits printf
    // prints. Below 2^52 that integer and its digits are exact.
    const double scaled = std::fabs(value) * kExactPowersOfTen[decimals];
    if (scaled < 0x1p52) { // false for NaN and infinity too
        const double whole = std::nearbyint(scaled);
        if (0.5 - std::fabs(scaled - whole) > scaled * 0x1p-50) {
            const uint64_t digits = uint64_t(whole);
            if (std::signbit(value))
                *out++ = '-';
            switch (decimals) {
            case 0:
                return WriteScaled<0>(out, digits);
            case 1:
                return WriteScaled<1>(out, digits);
            case 2:
                return WriteScaled<2>(out, digits);
            case 3:
                return WriteScaled<3>(out, digits);
            case 4:
                return WriteScaled<4>(out, digits);
            case 5:
                return WriteScaled<5>(out, digits);
            case 6:
                return WriteScaled<6>(out, digits);
            case 7:
                return WriteScaled<7>(out, digits);
            case 8:
                return WriteScaled<8>(out, digits);
            default:
                return WriteScaled<9>(out, digits);
            }
        }
    }
    return std::to_chars(out, out + kFixedRoom, value, std::chars_format::fixed, decimals).ptr;
}

namespace {

// Formats under the C locale for this thread only.
template <class T> std::string FormatInC(const char* format, T value)
{
    const CCLocaleScope cLocale;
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

bool ParseNumberText(std::string_view text, double& value)
{
    return ParseWholeText(text, value) && std::isfinite(value);
}

bool ParseNumberText(std::string_view text, int& value)
{
    return ParseWholeText(text, value);
}
