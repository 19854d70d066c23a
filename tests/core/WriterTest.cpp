// The drill-file writer: exact decimals for coordinates and diameters, the
// file's text, and round trips through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "path/Improve.h"
#include "platform/Numbers.h"
#include "tests/support/DrillWriter.h"
#include "tests/support/TestCases.h"

namespace {

// What the reader makes of the text after X or Y.
double ReadCoordinate(const std::string& text)
{
    return ParseDecimal(text) * 0.001;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Digits, at most one point, a leading minus: no exponent, no plus sign.
bool IsPlainDecimal(const std::string& text)
{
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

struct CoordinateCase : NamedCase {
    const char* inFile; // the number after X as a file may hold it
    const char* written;
};

// clang-format off
const CoordinateCase kCoordinateCases[] = {
    {"integer",                "12345",          "12345"},
    {"leading_zeros",          "012345",         "12345"},
    {"explicit_plus",          "+500",           "500"},
    {"negative",               "-1000",          "-1000"},
    {"zero",                   "0",              "0"},
    {"negative_zero",          "-0",             "-0"},
    {"half_thousandth",        "1.5",            "1.5"},
    {"fraction_only",          "0.25",           "0.25"},
    {"exponent_in_file",       "1e3",            "1000"},
    {"round_hundred_thousand", "100000",         "100000"},
    {"large_integer",          "123456789012",   "123456789012"},
    {"many_decimals",          "-2.000123",      "-2.000123"},
    {"tiny",                   "0.000001",       "0.000001"},
};
// clang-format on

class CoordinateCaseTest : public ::testing::TestWithParam<CoordinateCase>
{};

TEST_P(CoordinateCaseTest, WritesTheShortestDecimalThatReadsBack)
{
    const CoordinateCase& c = GetParam();
    const double mm = ReadCoordinate(c.inFile);
    std::string text;
    ASSERT_TRUE(FormatCoordinate(mm, text));
    EXPECT_EQ(text, c.written);
    EXPECT_TRUE(SameBits(ReadCoordinate(text), mm));
}

INSTANTIATE_TEST_SUITE_P(Writer, CoordinateCaseTest, ::testing::ValuesIn(kCoordinateCases), CaseName());

double FromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Independent of the writer's bisection: the thousandths that could read as
// mm lie within a few doubles of mm / 0.001 (for normal values the product
// with 0.001 moves a double by less than two steps of its own), so scanning
// that neighbourhood finds every one of them.
std::vector<double> ThousandthsReadingAs(double mm)
{
    std::vector<double> found;
    double d = std::fabs(mm) / 0.001;
    for (int i = 0; i < 6; ++i)
        d = std::nextafter(d, 0.0);
    for (int i = 0; i < 13; ++i, d = std::nextafter(d, std::numeric_limits<double>::infinity()))
        if (std::isfinite(d) && d * 0.001 == std::fabs(mm))
            found.push_back(d);
    return found;
}

std::string ShortestPlain(double d)
{
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

// Random doubles over the whole normal range, random values near drill
// sizes, and values read from random decimals: every coordinate either gets
// a plain decimal that reads back bit for bit and is no longer than any exact
// alternative, or has truly no decimal.
TEST(WriterCoordinates, RandomDoublesReadBackExactlyOrHaveNoDecimal)
{
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> board(-2000.0, 2000.0);
    int written = 0, refused = 0;
    for (int i = 0; i < 200000; ++i) {
        double mm;
        switch (i % 3) {
        case 0: {
            // exponent from tiny to huge (normal doubles only), any mantissa
            const uint64_t exponent = 1 + random() % 2045;
            mm = FromBits((random() & 0x800FFFFFFFFFFFFFull) | (exponent << 52));
            break;
        }
        case 1:
            mm = board(random);
            break;
        default: {
            const std::string decimal =
                std::to_string(int64_t(random() % 2000000000) - 1000000000) + "." + std::to_string(random() % 10000);
            mm = ReadCoordinate(decimal);
            std::string text;
            ASSERT_TRUE(FormatCoordinate(mm, text)) << decimal; // read values always have one
            break;
        }
        }
        std::string text;
        const std::vector<double> exact = ThousandthsReadingAs(mm);
        if (!FormatCoordinate(mm, text)) {
            ++refused;
            EXPECT_TRUE(exact.empty()) << FormatC("%.17g", mm) << " has a decimal but was refused";
            continue;
        }
        ++written;
        ASSERT_TRUE(IsPlainDecimal(text)) << text;
        ASSERT_TRUE(SameBits(ReadCoordinate(text), mm)) << FormatC("%.17g", mm) << " -> " << text;
        const std::string sign = std::signbit(mm) ? "-" : "";
        for (const double d : exact)
            EXPECT_LE(text.size(), (sign + ShortestPlain(d)).size()) << FormatC("%.17g", mm);
    }
    // The products of 0.001 skip some doubles: both outcomes must occur.
    EXPECT_GT(written, 190000);
    EXPECT_GT(refused, 0);
}

TEST(WriterCoordinates, SpecialValuesAreRefused)
{
    std::string text = "unchanged";
    for (const double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()}) {
        EXPECT_FALSE(FormatCoordinate(v, text)) << v;
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(WriterCoordinates, SubnormalValuesReadBackExactly)
{
    for (const double v :
         {std::numeric_limits<double>::denorm_min(), 1e-310, -3e-320, std::numeric_limits<double>::min()}) {
        std::string text;
        if (FormatCoordinate(v, text)) {
            EXPECT_TRUE(IsPlainDecimal(text)) << text;
            EXPECT_TRUE(SameBits(ReadCoordinate(text), v)) << v << " -> " << text;
        } else {
            EXPECT_TRUE(ThousandthsReadingAs(v).empty()) << v;
        }
    }
}

TEST(WriterDiameters, ShortestDecimalsReadBackExactly)
{
    struct Row {
        double value;
        const char* written;
    };
    for (const Row& row : {Row{0.8, "0.8"}, Row{0.0, "0"}, Row{-0.0, "-0"}, Row{1.23456, "1.23456"},
                           Row{0.0001234, "0.0001234"}, Row{3.2, "3.2"}, Row{1.0 / 3.0, "0.3333333333333333"}}) {
        std::string text;
        ASSERT_TRUE(FormatDiameter(row.value, text));
        EXPECT_EQ(text, row.written);
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const double d = FromBits((random() & 0x800FFFFFFFFFFFFFull) | ((1 + random() % 2045) << 52));
        std::string text;
        ASSERT_TRUE(FormatDiameter(d, text));
        ASSERT_TRUE(IsPlainDecimal(text)) << text;
        ASSERT_TRUE(SameBits(ParseDecimal(text), d)) << FormatC("%.17g", d) << " -> " << text;
    }
    std::string text;
    EXPECT_FALSE(FormatDiameter(std::numeric_limits<double>::quiet_NaN(), text));
    EXPECT_FALSE(FormatDiameter(std::numeric_limits<double>::infinity(), text));
}

CDrillTool MakeTool(int number, double diameter, const std::vector<CDrillPoint>& points)
{
    CDrillTool tool(number, diameter);
    for (const CDrillPoint& p : points)
        tool.Add(p);
    return tool;
}

// A coordinate for which no decimal exists, found with the independent scan.
double UnwritableCoordinate()
{
    // Between 1.024 and 2 about one double in forty is no product of 0.001.
    for (double mm = 1.5;; mm = std::nextafter(mm, 2.0))
        if (ThousandthsReadingAs(mm).empty())
            return mm;
}

TEST(WriterFile, WholeTextOfASmallJob)
{
    CDrillData job;
    job.AddTool(MakeTool(1, 0.8, {{12.345, 23.456}, {-1.0, 0.5}}));
    job.AddTool(MakeTool(7, 1.0, {})); // no points: left out
    job.AddTool(MakeTool(0, 0.35, {{ReadCoordinate("1.5"), 0.0}}));
    job.AddTool(MakeTool(-3, 1.23456, {{-0.0, 100.0}}));
    job.AddTool(MakeTool(INT32_MIN, 0.0, {{0.001, -0.001}}));
    std::string text, problem;
    ASSERT_TRUE(FormatDrillFile(job, text, problem)) << problem;
    EXPECT_EQ(text, "M48\nMETRIC,TZ,000.000\n"
                    "T1C0.8\nT0C0.35\nT-3C1.23456\nT-2147483648C0\n"
                    "%\n"
                    "T1\nX12345Y23456\nX-1000Y500\n"
                    "T0\nX1.5Y0\n"
                    "T-3\nX-0Y100000\n"
                    "T-2147483648\nX1Y-1\n"
                    "M30\n");
}

TEST(WriterFile, JobsTheReaderCannotGiveBackAreRefused)
{
    struct Row {
        const char* name;
        std::vector<CDrillTool> tools;
        const char* mentions;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows = {
        {"same number twice", {MakeTool(4, 0.8, {{1, 1}}), MakeTool(4, 0.9, {{2, 2}})}, "T4"},
        {"coordinate without decimal", {MakeTool(2, 0.8, {{1, 1}, {UnwritableCoordinate(), 1}})}, "point 1"},
        {"not a number", {MakeTool(3, 0.8, {{1, nan}})}, "T3"},
        {"infinite diameter", {MakeTool(5, std::numeric_limits<double>::infinity(), {{1, 1}})}, "diameter"},
    };
    for (const Row& row : rows) {
        CDrillData job;
        for (const CDrillTool& t : row.tools)
            job.AddTool(t);
        std::string text = "untouched", problem;
        EXPECT_FALSE(FormatDrillFile(job, text, problem)) << row.name;
        EXPECT_EQ(text, "untouched") << row.name;
        EXPECT_NE(problem.find(row.mentions), std::string::npos) << row.name << ": " << problem;
    }
}

// Generated jobs: tool numbers anywhere in 32 bits, diameters with many
// decimals, coordinates from decimals with and without fractions.
void FillRandomJob(CDrillData& job, std::mt19937_64& random)
{
    const int tools = 1 + int(random() % 6);
    std::vector<int> used;
    for (int t = 0; t < tools; ++t) {
        int number;
        do {
            switch (random() % 4) {
            case 0:
                number = int(random() % 5) - 2;
                break;
            case 1:
                number = int(int32_t(uint32_t(random())));
                break;
            default:
                number = int(random() % 100);
                break;
            }
        } while (std::find(used.begin(), used.end(), number) != used.end());
        used.push_back(number);
        const double diameter = double(random() % 100000) / 7919.0;
        CDrillTool tool(number, diameter);
        const int points = 1 + int(random() % 40);
        for (int j = 0; j < points; ++j) {
            auto coordinate = [&]() {
                std::string decimal = std::to_string(int64_t(random() % 600000) - 100000);
                if (random() % 3 == 0)
                    decimal += "." + std::to_string(random() % 1000);
                return ReadCoordinate(decimal);
            };
            const double x = coordinate();
            tool.Add(CDrillPoint(x, coordinate()));
        }
        job.AddTool(tool);
    }
}

// Every other job is first optimised and improved: orders change, points not.
TEST(WriterRoundTrip, GeneratedJobsReadBackExactly)
{
    std::mt19937_64 random(99);
    CScratchDir dir;
    for (int i = 0; i < 200; ++i) {
        CDrillData job;
        FillRandomJob(job, random);
        if (i % 2 == 1) {
            job.OptimizeOrder();
            ImproveOrder(job);
        }
        const std::string path = dir.Path() + "/job" + std::to_string(i) + ".drl";
        std::string problem;
        ASSERT_EQ(WriteDrillFile(job, path, false, problem), WriteResult::Written) << problem;
        CDrillData back;
        ASSERT_EQ(ReadDrillFile(back, path), ReadResult::Read);
        ASSERT_TRUE(SameTools(SummarizeTools(back), SummarizeTools(job)))
            << "wrote\n"
            << DescribeTools(SummarizeTools(job)) << "read\n"
            << DescribeTools(SummarizeTools(back));
    }
}

TEST(WriterRoundTrip, RefusedJobTouchesNoFile)
{
    CScratchDir dir;
    const std::string path = dir.Write("old.drl", "old content\n");
    CDrillData job;
    job.AddTool(MakeTool(1, 0.8, {{std::numeric_limits<double>::infinity(), 0}}));
    std::string problem;
    EXPECT_EQ(WriteDrillFile(job, path, true, problem), WriteResult::NotRepresentable);
    EXPECT_EQ(ReadWholeFile(path), "old content\n");
}

} // namespace
