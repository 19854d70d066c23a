// The drill-file dialect: each row is a file's text and the tools and points
// it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "tests/support/TestCases.h"

namespace {

// A point as written in the file, in thousandths of a millimetre; the reader
// multiplies by 0.001 (not divides by 1000: the last bit differs, e.g. for 9).
CDrillPoint P(double x, double y)
{
    return CDrillPoint(x * 0.001, y * 0.001);
}

struct DialectCase : NamedCase {
    std::string text;
    std::vector<ToolSummary> tools;
};

std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* l : lines)
        text += std::string(l) + "\n";
    return text;
}

// clang-format off
const std::vector<DialectCase> kCases = {
    // Whole files.
    {"empty file", "", {}},
    {"tool definitions without coordinates give no tools", Lines({"M48", "T1C0.8", "T2C1.0", "%", "M30"}), {}},
    {"tool at index 0 without points is dropped", Lines({"T3C0.3", "T1C0.1", "T1", "X10Y20"}), {{1, 0.1, {P(10, 20)}}}},
    {"every empty tool is dropped, order kept", Lines({"T1", "T2", "X1", "T3", "T4", "X4", "T5"}),
        {{2, 0, {P(1, 0)}}, {4, 0, {P(4, 0)}}}},
    {"tools stand in the order of the lines that created them", Lines({"T2", "T1", "X1", "T2", "X2"}),
        {{2, 0, {P(2, 0)}}, {1, 0, {P(1, 0)}}}},

    // The header words.
    {"M48 and METRIC lines are ignored although they hold T and C",
        Lines({"M48", "METRIC,TZ", "METRIC,LZ,000.000", "T1C0.5", "X1"}), {{1, 0.5, {P(1, 0)}}}},
    {"METRIC anywhere blanks the line", Lines({"T1", "X5METRIC", "X6"}), {{1, 0, {P(6, 0)}}}},
    {"M48 anywhere blanks the line", Lines({"T1", "X5M48", "X6"}), {{1, 0, {P(6, 0)}}}},
    {"header words after a comment mark do not blank", Lines({"T1", "X5;METRIC", "X6%M48"}), {{1, 0, {P(5, 0), P(6, 0)}}}},
    {"lower-case metric,tz selects tool 0", Lines({"metric,tz", "X100Y100"}), {{0, 0, {P(100, 100)}}}},
    {"lower-case metric,tz alone leaves tool 0 empty", Lines({"metric,tz"}), {}},
    {"lower-case m48 is not blanked", Lines({"T2m48", "X1"}), {{2, 0, {P(1, 0)}}}},
    {"FMAT,2 selects tool 0", Lines({"FMAT,2", "Y7"}), {{0, 0, {P(0, 7)}}}},
    {"INCH,TZ selects tool 0", Lines({"INCH,TZ", "Y7"}), {{0, 0, {P(0, 7)}}}},
    {"FMAT,2 selects an existing tool 0", Lines({"T0C0.4", "FMAT,2", "X3"}), {{0, 0.4, {P(3, 0)}}}},

    // Tool lines.
    {"two tools from the header, points in file order",
        Lines({"M48", "T1C0.800", "T2C1.000", "%", "T1", "X1000Y2000", "X3000Y1000", "T2", "X500Y500"}),
        {{1, 0.8, {P(1000, 2000), P(3000, 1000)}}, {2, 1.0, {P(500, 500)}}}},
    {"a second definition selects, its diameter is ignored", Lines({"T1C0.8", "X1", "T1C0.9", "X2"}),
        {{1, 0.8, {P(1, 0), P(2, 0)}}}},
    {"undefined tool in the body gets diameter 0", Lines({"T5", "X1"}), {{5, 0, {P(1, 0)}}}},
    {"T01 and T1 are one tool", Lines({"T01C0.7", "X1", "T1", "X2", "T001", "X3"}), {{1, 0.7, {P(1, 0), P(2, 0), P(3, 0)}}}},
    {"C before T", Lines({"C0.9T4", "X1"}), {{4, 0.9, {P(1, 0)}}}},
    {"C without a number gives 0", Lines({"T4C", "X1"}), {{4, 0, {P(1, 0)}}}},
    {"C with an exponent", Lines({"T4C8E-1", "X1"}), {{4, 0.8, {P(1, 0)}}}},
    {"C is not scaled", Lines({"T4C12.5", "X1"}), {{4, 12.5, {P(1, 0)}}}},
    {"T without a number is tool 0", Lines({"T", "X1"}), {{0, 0, {P(1, 0)}}}},
    {"white space after T", Lines({"T 5", "X1"}), {{5, 0, {P(1, 0)}}}},
    {"T-1, T4294967295, T99999999999 and T4294967297 all name tool -1",
        Lines({"T-1C0.1", "X1", "T4294967295C0.2", "X2", "T99999999999", "X3", "T4294967297", "X4"}),
        {{-1, 0.1, {P(1, 0), P(2, 0), P(3, 0), P(4, 0)}}}},
    {"T-4294967295 wraps to tool 1", Lines({"T1C0.3", "T-4294967295", "X1"}), {{1, 0.3, {P(1, 0)}}}},
    {"T2147483648 is stored as a negative number", Lines({"T2147483648", "X1"}), {{-2147483647 - 1, 0, {P(1, 0)}}}},
    {"a C line alone means nothing", Lines({"C0.8", "T1", "X1"}), {{1, 0, {P(1, 0)}}}},
    {"an other line changes no state", Lines({"T1", "X5Y6", "G05", "M30", "Z9", "Y7"}), {{1, 0, {P(5, 6), P(5, 7)}}}},

    // Coordinate lines.
    {"coordinates before any tool set X and Y but store nothing",
        Lines({"X1000Y2000", "T1", "Y500"}), {{1, 0, {P(1000, 500)}}}},
    {"leading zeros", Lines({"T1", "X012345Y023456"}), {{1, 0, {CDrillPoint(12345 * 0.001, 23456 * 0.001)}}}},
    {"signs", Lines({"T1", "X-1000Y+500"}), {{1, 0, {P(-1000, 500)}}}},
    {"an absent coordinate keeps its value", Lines({"T1", "X1000Y2000", "Y500", "X7"}),
        {{1, 0, {P(1000, 2000), P(1000, 500), P(7, 500)}}}},
    {"X without a number is 0", Lines({"T1", "X5Y6", "X"}), {{1, 0, {P(5, 6), P(0, 6)}}}},
    {"lower-case letters count", Lines({"t1", "x100y200"}), {{1, 0, {P(100, 200)}}}},
    {"T on a coordinate line is ignored", Lines({"T1", "X5", "T3X100Y100"}), {{1, 0, {P(5, 0), P(100, 100)}}}},
    {"T on a coordinate line creates nothing", Lines({"T3X100Y100"}), {}},
    {"Y before X on the line", Lines({"T1", "Y2X1"}), {{1, 0, {P(1, 2)}}}},
    {"only the first X counts", Lines({"T1", "X1X2Y3Y4"}), {{1, 0, {P(1, 3)}}}},
    {"white space after the letter", Lines({"T1", "X 100Y\t200"}), {{1, 0, {P(100, 200)}}}},
    {"decimal point is scaled all the same", Lines({"T1", "X1.5Y-2.25"}), {{1, 0, {CDrillPoint(1.5 * 0.001, -2.25 * 0.001)}}}},
    {"multiplied by 0.001, not divided by 1000", Lines({"T1", "X9Y13"}), {{1, 0, {CDrillPoint(9 * 0.001, 13 * 0.001)}}}},
    {"exponents", Lines({"T1", "X1e3Y2.5E-1", "X1e", "X3e+", "Y4E+2"}),
        {{1, 0, {P(1000, 0.25), P(1, 0.25), P(3, 0.25), P(3, 400)}}}},
    {"X0X10 reads 0, not a hex float", Lines({"T1", "X5Y5", "X0X10"}), {{1, 0, {P(5, 5), P(0, 5)}}}},
    {"hex float reads 0", Lines({"T1", "X0x1p4Y0X8"}), {{1, 0, {P(0, 0)}}}},
    {"INF and NAN read 0", Lines({"T1", "X5Y5", "XINF", "YNAN", "XINFINITY"}),
        {{1, 0, {P(5, 5), P(0, 5), P(0, 0), P(0, 0)}}}},
    {"overflowing numbers read 0", Lines({"T1", "X5Y5", "X1E999", "Y-1e400"}), {{1, 0, {P(5, 5), P(0, 5), P(0, 0)}}}},
    {"a 400-digit number reads 0", "T1\nX5Y5\nX" + std::string(400, '7') + "\n", {{1, 0, {P(5, 5), P(0, 5)}}}},
    {"a sign alone reads 0", Lines({"T1", "X5Y5", "X-Y+"}), {{1, 0, {P(5, 5), P(0, 0)}}}},
    {"a comma ends the number", Lines({"T1", "X1,5Y2"}), {{1, 0, {P(1, 2)}}}},

    // Comments and white space.
    {"semicolon comment", Lines({"T1", "X100Y200;X5 comment"}), {{1, 0, {P(100, 200)}}}},
    {"percent comment after a space", Lines({"T1", "X100Y200 %X5"}), {{1, 0, {P(100, 200)}}}},
    {"a line of only %", Lines({"T1", "X1", "%", "X2"}), {{1, 0, {P(1, 0), P(2, 0)}}}},
    {"comment cut before the header test", Lines({"T1", "X1;M48"}), {{1, 0, {P(1, 0)}}}},
    {"the comment can hide the tool", Lines({"T1", ";T2", "X1"}), {{1, 0, {P(1, 0)}}}},
    {"blanks at both ends", "T1\n \t\v\fX100Y200 \t\r\n   \n\t\n", {{1, 0, {P(100, 200)}}}},

    // Line endings and odd bytes.
    {"CR LF endings", "T1\r\nX100Y200\r\nX300\r\n", {{1, 0, {P(100, 200), P(300, 200)}}}},
    {"no final line ending", "T1\nX100Y200", {{1, 0, {P(100, 200)}}}},
    {"a lone CR does not end a line", "T1\rX100\rX200\r\n", {}},
    {"a lone CR inside a coordinate line", "T1\nX100\rY200\n", {{1, 0, {P(100, 200)}}}},
    {"CR CR LF: one CR is removed, the other trimmed", "T1\r\r\nX1\r\r\n", {{1, 0, {P(1, 0)}}}},
    {"Ctrl-Z at the start ends the file", "\x1aT1\nX1\n", {}},
    {"Ctrl-Z in the middle ends the file", "T1\nX1\nX2\x1aY5\nX3\n", {{1, 0, {P(1, 0), P(2, 0)}}}},
    {"Ctrl-Z at the end", "T1\nX1\n\x1a", {{1, 0, {P(1, 0)}}}},
    {"Ctrl-Z right after a line without ending", "T1\nX1\x1a", {{1, 0, {P(1, 0)}}}},
    {"NUL inside a line is an ordinary byte", std::string("T1\nX100\0Y200\nX\0\0\n", 18), {{1, 0, {P(100, 200), P(0, 200)}}}},
    {"NUL before a tool number", std::string("\0T7\nX1\n", 7), {{7, 0, {P(1, 0)}}}},
    {"non-ASCII bytes carry no meaning", "T1\n\xc3\x97X1\xe2\x80\x94Y2\n", {{1, 0, {P(1, 2)}}}},
};
// clang-format on

class ReaderDialect : public ::testing::TestWithParam<DialectCase>
{};

} // namespace

TEST_P(ReaderDialect, GivesTheExpectedTools)
{
    const DialectCase& c = GetParam();
    CScratchDir dir;
    const std::string path = dir.Write("case.drl", c.text);
    CDrillData job;
    ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
    const std::vector<ToolSummary> got = SummarizeTools(job);
    EXPECT_TRUE(SameTools(got, c.tools)) << "got:\n" << DescribeTools(got) << "expected:\n" << DescribeTools(c.tools);
    EXPECT_EQ(job.m_nSelTool, -1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReaderDialect, ::testing::ValuesIn(kCases), CaseName());

TEST(ReaderDialect, MultiplyingDiffersFromDividing)
{
    // Makes the row on 9 and 13 meaningful: the two ways give different doubles.
    volatile double nine = 9, thirteen = 13;
    EXPECT_NE(nine * 0.001, nine / 1000);
    EXPECT_NE(thirteen * 0.001, thirteen / 1000);
}

TEST(StripComment, CutsAtTheFirstMark)
{
    struct Row {
        std::string line, result;
    };
    const std::vector<Row> rows = {
        {"X1Y2", "X1Y2"}, {"X1;c", "X1"}, {"X1%c", "X1"}, {"%", ""},
        {";a%b", ""},     {"a%b;c", "a"}, {"", ""},       {std::string("a\0;b", 4), std::string("a\0", 2)},
    };
    for (const Row& row : rows) {
        std::string line = row.line;
        StripComment(line);
        EXPECT_EQ(line, row.result) << "'" << row.line << "'";
    }
}
