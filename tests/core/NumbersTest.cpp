// Locale-free number reading and writing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/CLocaleScope.h"
#include "platform/Numbers.h"
#include "tests/support/StrtodInC.h"

namespace {

// strtod of the C library in the C locale, the reference for numbers that
// lie inside the accepted grammar. The C locale is named explicitly, so that
// the reference holds whatever locale the process runs under.
double CStrtod(const std::string& text)
{
    return StrtodInC(text.c_str(), nullptr);
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(ParseDecimal, AgreesWithStrtodInsideTheGrammar)
{
    const std::vector<std::string> inputs = {
        "0",
        "-0",
        "+0",
        "1",
        "1.5",
        "012345",
        "-1000",
        "+500",
        ".5",
        "5.",
        "-.25",
        "  \t7",
        "1e3",
        "1E3",
        "1e+3",
        "1e-3",
        "2.5E-2",
        "1e",
        "1e+",
        "1e-x",
        "3.x",
        "12abc",
        "0.1",
        "0.3",
        "123456789012345678901234567890",
        "0.000000000000000000000000000001234",
        "9007199254740993",
        "2.2250738585072011e-308",
        "4.9e-324",
        "1e-400",
        "-1e-400",
        "1.7976931348623157e308",
        "0.1000000000000000055511151231257827",
        "1.5X2",
        "1.5Y2",
        "00000000000000000000000000000000001",
        "1e0000000000000000000000000003",
        "0e999999",
        "\n\v\f\r 4",
        "  -  3",
    };
    for (const std::string& s : inputs) {
        const double ours = ParseDecimal(s);
        EXPECT_TRUE(SameBits(ours, CStrtod(s))) << "'" << s << "': " << ours << " vs " << CStrtod(s);
    }
}

TEST(ParseDecimal, AgreesWithStrtodOnRandomDecimals)
{
    std::mt19937_64 random(12345);
    const char digits[] = "0123456789";
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        if (random() % 3 == 0)
            s += random() % 2 ? '-' : '+';
        const int intLen = int(random() % 25);
        for (int i = 0; i < intLen; ++i)
            s += digits[random() % 10];
        if (random() % 2) {
            s += '.';
            const int fracLen = int(random() % 25);
            for (int i = 0; i < fracLen; ++i)
                s += digits[random() % 10];
        }
        if (random() % 3 == 0)
            s += "e" + std::to_string(int(random() % 640) - 320);
        const double reference = CStrtod(s);
        if (std::isinf(reference))
            continue; // overflow reads 0 here, checked below
        ASSERT_TRUE(SameBits(ParseDecimal(s), reference)) << "'" << s << "'";
    }
}

// Short numbers as drill files write them, at every length around the
// eight-byte steps of the digit reader, with and without read-ahead, each
// followed by text that must not be taken for digits.
TEST(ParseDecimal, ShortNumbersAgreeWithStrtod)
{
    std::mt19937_64 random(777);
    const std::string followers[] = {"", "Y", "X1", ".5", "e", "E-", "\n", "0"};
    for (int n = 0; n < 300000; ++n) {
        const int intLen = int(random() % 21);
        const int fracLen = random() % 2 ? int(random() % 21) : -1;
        std::string number = random() % 4 == 0 ? "-" : "";
        for (int i = 0; i < intLen; ++i)
            number += char('0' + random() % 10);
        if (fracLen >= 0) {
            number += '.';
            for (int i = 0; i < fracLen; ++i)
                number += char('0' + random() % 10);
        }
        const double reference = CStrtod(number);
        if (std::isinf(reference))
            continue;
        // The view ends at the number; what follows is readable padding.
        const std::string padded = number + followers[random() % 8] + std::string(kDecimalReadAhead, '7');
        const std::string_view view(padded.data(), number.size());
        ASSERT_TRUE(SameBits(ParseDecimal(view), reference)) << "'" << number << "'";
        ASSERT_TRUE(SameBits(ParseDecimalPadded(view), reference)) << "'" << number << "' padded";
        // Digits after the view's end are not part of the number.
        const std::string tail = number + "123456789";
        ASSERT_TRUE(SameBits(ParseDecimal(std::string_view(tail.data(), number.size())), reference)) << number;
    }
}

// Outside the grammar: no number means 0, and reading stops where the
// grammar does, unlike strtod's hex, INF and NAN.
TEST(ParseDecimal, NonNumbersAndOverflowReadZero)
{
    struct Row {
        const char* name;
        std::string text;
        double value;
    };
    const std::vector<Row> rows = {
        {"empty", "", 0.0},
        {"letter", "Y100", 0.0},
        {"lone sign", "-", 0.0},
        {"lone point", ".", 0.0},
        {"sign and point", "-.e5", 0.0},
        {"hex float stops at x", "0x10", 0.0},
        {"hex with fraction", "0x1.8p1", 0.0},
        {"hex after digits", "1x10", 1.0},
        {"infinity", "INF", 0.0},
        {"infinity spelled out", "infinity", 0.0},
        {"nan", "NAN", 0.0},
        {"nan with payload", "nan(123)", 0.0},
        {"overflow by exponent", "1E999", 0.0},
        {"negative overflow", "-1e400", 0.0},
        {"overflow by digits", std::string(400, '9'), 0.0},
        {"largest double still reads", "1.7976931348623157e308", 1.7976931348623157e308},
        {"just above the largest rounds down", "1.797693134862315708e308", 1.7976931348623157e308},
        {"comma is no decimal point", "1,5", 1.0},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(SameBits(ParseDecimal(row.text), row.value)) << row.name << ": " << ParseDecimal(row.text);
}

TEST(ParseDecimal, UnderflowKeepsTheSign)
{
    EXPECT_TRUE(SameBits(ParseDecimal("1e-999"), 0.0));
    EXPECT_TRUE(SameBits(ParseDecimal("-1e-999"), -0.0));
    EXPECT_TRUE(SameBits(ParseDecimal("-0"), -0.0));
}

TEST(ParseDecimal, VeryLongDigitRunReadsCorrectly)
{
    // A million digits of an integer part overflow; the same run as a
    // fraction after "0." reads as a value just below 1.
    const std::string nines(1000000, '9');
    EXPECT_EQ(ParseDecimal(nines), 0.0);
    EXPECT_EQ(ParseDecimal("0." + nines), 1.0);
    EXPECT_EQ(ParseDecimal("1" + std::string(1000000, '0') + "e-1000000"), 1.0);
}

TEST(ParseUnsigned32, BehavesAsA32BitStrtoul)
{
    struct Row {
        std::string text;
        uint32_t value;
    };
    const std::vector<Row> rows = {
        {"", 0},
        {"x", 0},
        {"-", 0},
        {"1", 1},
        {"01", 1},
        {"007", 7},
        {" \t12", 12},
        {"+5", 5},
        {"-1", 4294967295u},
        {"-4294967295", 1},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"4294967297", 4294967295u},
        {"99999999999", 4294967295u},
        {"-99999999999", 4294967295u},
        {"2147483648", 2147483648u},
        {"12C0.8", 12},
        {"1.5", 1},
        {std::string(300, '0') + "42", 42},
        {"- 5", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseUnsigned32(row.text), row.value) << "'" << row.text << "'";
}

// An option's value is all one plain number or none: nothing before or
// after it, no exponent, and no byte above 127 ever reaches from_chars.
TEST(ParseNumberText, TakesOnlyAWholePlainNumber)
{
    struct Row {
        std::string text;
        bool isDouble, isInt;
        double value;
    };
    const std::vector<Row> rows = {
        {"0", true, true, 0.0},
        {"12", true, true, 12.0},
        {"-7", true, true, -7.0},
        {"0.8", true, false, 0.8},
        {"-10.25", true, false, -10.25},
        {".5", true, false, 0.5},
        {"2147483647", true, true, 2147483647.0},
        {"2147483648", true, false, 2147483648.0},
        {"", false, false, 0.0},
        {" 1", false, false, 0.0},
        {"1 ", false, false, 0.0},
        {"+1", false, false, 0.0},
        {"1e3", false, false, 0.0},
        {"0x10", false, false, 0.0},
        {"inf", false, false, 0.0},
        {"nan", false, false, 0.0},
        {"1,5", false, false, 0.0},
        {"1.2.3", false, false, 0.0},
        {"--1", false, false, 0.0},
        {"1\xac"
         "2",
         false, false, 0.0},
        {"\xff", false, false, 0.0},
        {std::string("1\0", 2), false, false, 0.0},
        {"1" + std::string(400, '0'), false, false, 0.0},
    };
    for (const Row& row : rows) {
        double d = 0.0;
        int i = 0;
        EXPECT_EQ(ParseNumberText(row.text, d), row.isDouble) << "'" << row.text << "'";
        if (row.isDouble) {
            EXPECT_EQ(d, row.value) << "'" << row.text << "'";
        }
        EXPECT_EQ(ParseNumberText(row.text, i), row.isInt) << "'" << row.text << "'";
        if (row.isInt) {
            EXPECT_EQ(double(i), row.value) << "'" << row.text << "'";
        }
    }
}

TEST(FormatC, FormatsLikePrintfInTheCLocale)
{
    struct Row {
        const char* format;
        double value;
        const char* text;
    };
    const std::vector<Row> rows = {
        {"%2.3f", 0.8, "0.800"},     {"%2.3f", 12.345, "12.345"},         {"%.6f", -1.0, "-1.000000"},
        {"%.6f", -0.0, "-0.000000"}, {"%.3f", 1234567.25, "1234567.250"}, {"%.6f", 0.0015, "0.001500"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatC(row.format, row.value), row.text) << row.format << " " << row.value;
    EXPECT_EQ(FormatC("%02d", 5), "05");
    EXPECT_EQ(FormatC("%02d", -1), "-1");
    EXPECT_EQ(FormatC("%d", 123), "123");
    // Longer than any small buffer.
    EXPECT_EQ(FormatC("%.200f", 1.0), "1." + std::string(200, '0'));
}

namespace {

// printf in the C locale, set for this thread: the reference for WriteFixed.
// A NaN is "nan" with its sign, as glibc writes it (and WriteFixed on every
// system); mingw's printf leaves the sign of a NaN out.
std::string PrintfFixed(double value, int decimals)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    const CCLocaleScope cLocale;
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Fixed(double value, int decimals)
{
    char text[kFixedRoom];
    return std::string(text, WriteFixed(text, value, decimals));
}

// The first value whose text differs, or success.
::testing::AssertionResult SameAsPrintf(const std::vector<double>& values, int decimals)
{
    for (const double v : values)
        if (Fixed(v, decimals) != PrintfFixed(v, decimals))
            return ::testing::AssertionFailure() << "%." << decimals << "f of " << PrintfFixed(v, 30) << ": "
                                                 << Fixed(v, decimals) << " instead of " << PrintfFixed(v, decimals);
    return ::testing::AssertionSuccess();
}

} // namespace

// Exact halves at the last printed decimal, which printf rounds to even:
// k/128 has seven decimals ending in 5, k/16 four, k/2 one; and the same
// beyond a million and below zero.
TEST(NumbersFixed, HalvesRoundAsPrintfRoundsThem)
{
    for (const double denominator : {2.0, 16.0, 128.0, 1024.0}) {
        std::vector<double> values;
        for (int k = -3000; k <= 3000; ++k) {
            values.push_back(k / denominator);
            values.push_back(1048576.0 + k / denominator);
            values.push_back(-4503599627.0 + k / denominator);
        }
        for (int decimals = 0; decimals <= 9; ++decimals)
            EXPECT_TRUE(SameAsPrintf(values, decimals)) << "k / " << denominator;
    }
}

// Drill coordinates (whole micrometres read as thousandths, tenths of mils),
// values near halves that are not exactly halves, random doubles of every
// size, and the special values.
TEST(NumbersFixed, EveryKindOfValueGivesPrintfsText)
{
    std::mt19937_64 random(6);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1e-320,
                                  -1e-320,
                                  5e-7,
                                  4.9999999999999996e-7,
                                  0.0000015,
                                  2.5e-6,
                                  0x1p52,
                                  0x1p52 / 1e6,
                                  0x1p53,
                                  1e15,
                                  1e22,
                                  1.7976931348623157e308,
                                  -1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 20000; ++i) {
        const int64_t micrometres = int64_t(random() % 2000000001) - 1000000000;
        values.push_back(double(micrometres) * 0.001);
        values.push_back(double(micrometres) * 0.0254 * 0.001);
        // Just off a half at the sixth decimal, either side.
        const double half = (double(micrometres) + 0.5) * 1e-6;
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, 1e300));
        double bits;
        const uint64_t pattern = random();
        std::memcpy(&bits, &pattern, sizeof bits);
        values.push_back(bits);
        values.push_back(std::ldexp(double(random() >> 11), int(random() % 120) - 80));
    }
    for (int decimals = 0; decimals <= 9; ++decimals)
        EXPECT_TRUE(SameAsPrintf(values, decimals));
}
