// The file's own reading, rule by rule: each row is a few lines of a drill
// file and the holes (in millimetres) they must give, or the line and reason
// of a refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "tests/support/ExcellonText.h"
#include "tests/support/TestCases.h"

namespace {

std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* l : lines)
        text += std::string(l) + "\n";
    return text;
}

struct Hole {
    double x, y; // millimetres
    int tool;    // tool number, -1 for none
};

struct DialectCase : NamedCase {
    std::string text;
    std::vector<Hole> holes;
    const char* format; // a part of DescribeReading's first line, "" for any
};

const double kIn = 25.4;

// clang-format off
const std::vector<DialectCase> kCases = {
    // Units, zeros and digits stated in the header.
    {"METRIC,TZ: read from the right, 3 decimals",
        Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X12345Y-1000", "X5"}),
        {{12.345, -1.0, 1}, {0.005, -1.0, 1}}, "METRIC, trailing zeros, 3.3 digits by default"},
    {"METRIC,LZ: read from the left, 3 integer digits",
        Lines({"M48", "METRIC,LZ", "T1C0.8", "%", "T1", "X0123Y45", "X-00012"}),
        {{12.3, 450.0, 1}, {-0.12, 450.0, 1}}, "METRIC, leading zeros, 3.3 digits by default"},
    {"INCH,LZ: X03185 and X031378 are 3.185 and 3.1378 inches",
        Lines({"M48", "INCH,LZ", "T1C0.028", "%", "T1", "X03185Y031378"}),
        {{3.185 * kIn, 3.1378 * kIn, 1}}, "INCH, leading zeros, 2.4 digits by default"},
    {"INCH,TZ: 4 decimals",
        Lines({"M48", "INCH,TZ", "T1C0.028", "%", "T1", "X3185Y10"}),
        {{0.3185 * kIn, 0.001 * kIn, 1}}, "INCH, trailing zeros"},
    {"METRIC,TZ,000.000 template", Lines({"M48", "METRIC,TZ,000.000", "T1C1.0", "%", "T1", "X+26000Y+438400"}),
        {{26.0, 438.4, 1}}, "3.3 digits from the METRIC template"},
    {"METRIC,0000.00 template: 2 decimals", Lines({"M48", "METRIC,0000.00", "T1C1.0", "%", "T1", "X+004398Y+003842"}),
        {{43.98, 38.42, 1}}, "4.2 digits from the METRIC template"},
    {"INCH,LZ,00.0000 template", Lines({"M48", "INCH,LZ,00.0000", "T1C0.01", "%", "T1", "X0125"}),
        {{1.25 * kIn, 0.0, 1}}, "2.4 digits from the INCH template"},
    {";FILE_FORMAT=4:4 with METRIC,LZ", Lines({"M48", ";FILE_FORMAT=4:4", "METRIC,LZ", "T1C0.2", "%", "T01", "X002365Y00159755"}),
        {{23.65, 15.9755, 1}}, "METRIC, leading zeros, 4.4 digits from ;FILE_FORMAT"},
    {";FILE_FORMAT after INCH,LZ still counts", Lines({"M48", "INCH,LZ", ";FILE_FORMAT=2:3", "T1C0.01", "%", "T1", "X0152Y00455"}),
        {{1.52 * kIn, 0.455 * kIn, 1}}, "2.3 digits from ;FILE_FORMAT"},
    {";FILE_FORMAT=2:5 with INCH,TZ", Lines({"M48", ";FILE_FORMAT=2:5", "INCH,TZ", "T1C0.01", "%", "T1", "X60743"}),
        {{0.60743 * kIn, 0.0, 1}}, "2.5 digits from ;FILE_FORMAT"},
    {"M71 alone means metric", Lines({"M48", "T1C0.8", "%", "M71", "T1", "X40500Y6270"}),
        {{40.5, 6.27, 1}}, "METRIC"},
    {"M71,TZ carries zeros too", Lines({"M48", "M71,TZ", "T1C0.8", "%", "T1", "X-33.975Y29.575"}),
        {{-33.975, 29.575, 1}}, "METRIC, decimal numbers"},
    {"M72 means inch", Lines({"M48", "M72", "T1C0.02", "%", "T1", "X7003Y2682"}),
        {{0.7003 * kIn, 0.2682 * kIn, 1}}, "INCH"},
    {"a unit line before M48 counts", Lines({"INCH,TZ", "%", "M48", "T01C0.02", "%", "T01", "X7536Y4995"}),
        {{0.7536 * kIn, 0.4995 * kIn, 1}}, "INCH, trailing zeros"},

    // Decimal points: literal, whatever the format says.
    {"decimal numbers are read literally", Lines({"M48", "METRIC", "T1C0.4", "%", "T1", "X200.0Y-148.0", "X55.Y-.5"}),
        {{200.0, -148.0, 1}, {55.0, -0.5, 1}}, "METRIC, decimal numbers"},
    {"decimal inch numbers", Lines({"M48", "INCH,TZ", "T1C0.016", "%", "T1", "X3.4Y-2.85"}),
        {{3.4 * kIn, -2.85 * kIn, 1}}, "INCH, decimal numbers"},

    // A change of format applies from its line on.
    {"units change after holes", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X1000", "M72", "X1000"}),
        {{1.0, 0.0, 1}, {0.1 * kIn, 0.0, 1}}, ""},
    {"zeros change after holes", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X1", "METRIC,LZ", "X1"}),
        {{0.001, 0.0, 1}, {100.0, 0.0, 1}}, ""},
    {"the modal position keeps its place across a unit change",
        Lines({"M48", "INCH,TZ", "T1C0.02", "%", "T1", "X10000Y10000", "M71", "Y1000"}),
        {{kIn, kIn, 1}, {kIn, 1.0, 1}}, ""},

    // The offset is read where the units are not stated yet: under the guess
    // for that part of the file (metric, from the diameter), not under the
    // statement that comes after it.
    {"a number before the units statement is read under the guess",
        Lines({"G93X1000", "M48", "METRIC", "T1C0.8", "%", "T1", "X0"}), {{1.0, 0.0, 1}}, "METRIC"},
    {"... or under the default where nothing else shows",
        Lines({"G93X1000", "M48", "METRIC", "T1", "%", "T1", "X0"}), {{2.54, 0.0, 1}}, "METRIC"},

    // Coordinates.
    {"modal X and Y", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X1000Y2000", "Y3000", "X4000"}),
        {{1, 2, 1}, {1, 3, 1}, {4, 3, 1}}, ""},
    {"modal coordinates carry across a tool change",
        Lines({"M48", "METRIC,TZ", "T1C0.8", "T2C1.0", "%", "T1", "X1000Y2000", "T2", "Y3000"}),
        {{1, 2, 1}, {1, 3, 2}}, ""},
    {"G91 incremental, G90 back", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X1000Y1000", "G91", "X1000", "Y-500", "G90", "X0"}),
        {{1, 1, 1}, {2, 1, 1}, {2, 0.5, 1}, {0, 0.5, 1}}, ""},
    {"ICI,ON incremental", Lines({"M48", "METRIC,TZ", "ICI,ON", "T1C0.8", "%", "T1", "X1000", "X1000"}),
        {{1, 0, 1}, {2, 0, 1}}, ""},
    {"ICI,OFF absolute", Lines({"M48", "METRIC,TZ", "ICI,OFF", "T1C0.8", "%", "T1", "X1000", "X1000"}),
        {{1, 0, 1}, {1, 0, 1}}, ""},
    {"G93 moves the zero; G93X0Y0 drills nothing",
        Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "G93X0Y0", "T1", "X1000", "G93X10000Y20000", "X0Y0"}),
        {{1, 0, 1}, {10, 20, 1}}, ""},
    {"R repeats step from the hole before",
        Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X1000Y1000", "R02X500", "R01Y-1000"}),
        {{1, 1, 1}, {1.5, 1, 1}, {2, 1, 1}, {2, 0, 1}}, ""},
    {"R steps use the number format", Lines({"M48", "INCH", "T1C0.01", "%", "T1", "X001000Y001000", "R03X001000"}),
        {{0.1 * kIn, 0.1 * kIn, 1}, {0.2 * kIn, 0.1 * kIn, 1}, {0.3 * kIn, 0.1 * kIn, 1}, {0.4 * kIn, 0.1 * kIn, 1}}, ""},
    {"a G85 slot is not a hole, and moves the machine",
        Lines({"M48", "METRIC", "T1C0.8", "%", "T1", "X1.0Y1.0G85X3.0Y1.0", "G05", "Y2.0"}),
        {{3, 2, 1}}, ""},
    {"a routed slot is not a hole", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "G00X1000Y1000", "M15",
                                           "G01Y2000", "M16", "G05", "X5000"}),
        {{5, 2, 1}}, ""},
    {"bare coordinates in route mode are moves", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "G00X1000Y1000",
                                                        "M15", "G01Y2000", "X3000", "M16", "X4000", "G05", "Y9000"}),
        {{4, 9, 1}}, ""},

    // Tools.
    {"a tool defined inline where it is selected", Lines({"%", "M72", "T1C.015F095S3", "X01095Y01056", "T2C0.028", "X02"}),
        {{1.095 * kIn, 1.056 * kIn, 1}, {2.0 * kIn, 1.056 * kIn, 2}}, ""},
    {"header definitions do not select", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "X1000", "T1", "X2000"}),
        {{1, 0, -1}, {2, 0, 1}}, ""},
    {"T0 unloads", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X1000", "T0", "X2000"}),
        {{1, 0, 1}, {2, 0, -1}}, ""},
    {"a defined T0 is a real tool", Lines({"M48", "METRIC,TZ", "T0C0.2", "T1C0.8", "%", "T0", "X1000"}),
        {{1, 0, 0}}, ""},
    {"T01 and T1 are one tool", Lines({"M48", "METRIC,TZ", "T01C0.8", "%", "T1", "X1000", "T001", "X2000"}),
        {{1, 0, 1}, {2, 0, 1}}, ""},
    {"the same definition twice is fine", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "M48", "T1C0.80", "%", "T1", "X1"}),
        {{0.001, 0, 1}}, ""},

    // Codes without effect on holes.
    {"M30 ends the program; what follows is not read",
        Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X1000", "M30", "X2000"}), {{1, 0, 1}}, ""},
    {"M00, G05, G90, FMAT, VER, ATC, R,T, M47 text change nothing",
        Lines({"M48", "R,T", "VER,1", "FMAT,2", "ATC,ON", "TCST,OFF", "METRIC,TZ", "T1C0.8", "%", "M47 hello, world!",
               "G05", "G90", "T1", "X1000", "M00", "X2000", "M30"}),
        {{1, 0, 1}, {2, 0, 1}}, ""},
    {"a bare G92 sets nothing (Altium's re-exports begin with one)",
        Lines({"G92", "M48", "INCH,TZ", "T1C0.02", "%", "T1", "X10000Y20000"}), {{kIn, 2 * kIn, 1}}, "INCH, trailing zeros"},
    {"comments, blanks and CRLF", "M48\r\n; a comment\r\nMETRIC,TZ\r\n\r\nT1C0.8 ; ok\r\n%\r\nT1\r\n X1000Y1000 ;hit\r\nX2000\r\n",
        {{1, 1, 1}, {2, 1, 1}}, ""},
    {"a Ctrl-Z ends the text", std::string("M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1000\n\x1A") + "X2000\n",
        {{1, 0, 1}}, ""},

    // Guesses where the file states nothing.
    {"no header: inch from the diameters, LZ from the numbers",
        Lines({"%", "T1C.015F095S3", "X01095Y01056", "X01095Y0127", "X01309Y01056"}),
        {{1.095 * kIn, 1.056 * kIn, 1}, {1.095 * kIn, 1.27 * kIn, 1}, {1.309 * kIn, 1.056 * kIn, 1}},
        "INCH guessed (from the tool diameters"},
    {"metric from the diameters", Lines({"M48", "T1C0.864", "T2C1.956", "%", "T1", "X40500Y6270", "Y3730"}),
        {{40.5, 6.27, 1}, {40.5, 3.73, 1}}, "METRIC guessed (from the tool diameters"},
    {"unstated zeros: no number keeps a leading 0, so TZ",
        Lines({"M48", "M72", "T1C0.02", "%", "T1", "X7003Y2682", "X11403Y4082", "X8600"}),
        {{0.7003 * kIn, 0.2682 * kIn, 1}, {1.1403 * kIn, 0.4082 * kIn, 1}, {0.86 * kIn, 0.4082 * kIn, 1}},
        "trailing zeros guessed"},
    {"numbers in full: the zeros do not matter", Lines({"M48", "INCH", "T1C0.03", "%", "T1", "X011000Y013000", "X003500Y025000"}),
        {{1.1 * kIn, 1.3 * kIn, 1}, {0.35 * kIn, 2.5 * kIn, 1}}, "numbers written in full, 6 digits, 2.4 digits by default"},
    {"Allegro MILS comments give inch", Lines({";T01 Holesize 1. = 12.000000 Tolerance = +0.0/-0.0 PLATED MILS Quantity = 2",
                                               "%", "G90", "T01", "X004450Y000200", "X009874Y002026"}),
        {{0.445 * kIn, 0.02 * kIn, 1}, {0.9874 * kIn, 0.2026 * kIn, 1}}, "INCH guessed (from the ;Holesize comments in MILS)"},
};
// clang-format on

class ExcellonDialect : public ::testing::TestWithParam<DialectCase>
{};

TEST_P(ExcellonDialect, GivesTheHoles)
{
    const DialectCase& c = GetParam();
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(c.text, reading), EExcellonResult::Read)
        << "line " << reading.m_nErrorLine + 1 << ": " << reading.m_strError;
    ASSERT_EQ(reading.m_holes.size(), c.holes.size());
    for (size_t i = 0; i < c.holes.size(); ++i) {
        const CFileHole& h = reading.m_holes[i];
        EXPECT_NEAR(h.m_dX, c.holes[i].x, 1e-9) << "hole " << i;
        EXPECT_NEAR(h.m_dY, c.holes[i].y, 1e-9) << "hole " << i;
        const int number = h.m_nTool < 0 ? -1 : reading.m_tools[size_t(h.m_nTool)].m_nNumber;
        EXPECT_EQ(number, c.holes[i].tool) << "hole " << i;
    }
    EXPECT_NE(DescribeReading(reading).find(c.format), std::string::npos) << DescribeReading(reading);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExcellonDialect, ::testing::ValuesIn(kCases), CaseName());

struct RefusalCase : NamedCase {
    std::string text;
    int line;           // 1-based
    const char* reason; // a part of the reason
};

// clang-format off
const std::vector<RefusalCase> kRefusals = {
    {"M25 pattern", Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "M25", "X1000"}), 6, "step-and-repeat or pattern code M25"},
    {"M26", Lines({"T1C0.8", "M26"}), 2, "M26"},
    {"M01 end of pattern", Lines({"T1C0.8", "X1", "M01"}), 3, "M01"},
    {"M02 repeat pattern", Lines({"T1C0.8", "X1", "M02X1000"}), 3, "more than one code"},
    {"M02 alone", Lines({"T1C0.8", "X1", "M02"}), 3, "M02"},
    {"M08 end of step and repeat", Lines({"M08"}), 1, "M08"},
    {"M97 canned text", Lines({"M97,ABC"}), 1, "canned text"},
    {"M98 canned text", Lines({"M98"}), 1, "canned text"},
    {"M70 swap axes", Lines({"M70"}), 1, "mirror"},
    {"M80 mirror", Lines({"M80"}), 1, "mirror"},
    {"M90 mirror", Lines({"M90"}), 1, "mirror"},
    {"cutter compensation", Lines({"G00X1Y1", "G41"}), 2, "cutter compensation"},
    {"unknown code letter", Lines({"M48", "Q12"}), 2, "unknown code 'Q'"},
    {"unknown M code", Lines({"M77"}), 1, "unknown code M77"},
    {"unknown G code", Lines({"G04X100"}), 1, "unexpected X after G04"},
    {"G92 that names a zero", Lines({"T1C0.8", "G92X1000Y1000", "X1"}), 2, "G92 with coordinates sets a new zero"},
    {"unknown command", Lines({"M48", "FOO,1"}), 2, "unknown command 'FOO,1'"},
    {"binary data", std::string("M48\n\x01\x02\x03\n"), 2, "binary data"},
    {"FMAT,1", Lines({"M48", "FMAT,1"}), 2, "FMAT,1"},
    {"a tool defined again otherwise", Lines({"M48", "METRIC", "T1C0.8", "%", "T1C0.9"}), 5, "T1 defined again"},
    {"block skip", Lines({"/X1000Y1000"}), 1, "optional block skip"},
    {"X without a number", Lines({"T1", "X"}), 2, "X without a number"},
    {"two X on one line", Lines({"T1", "X1X2"}), 2, "two X"},
    {"junk after a hit", Lines({"T1", "X1Y2Z3"}), 2, "unexpected Z"},
    {"a repeat in route mode", Lines({"T1", "G00X1", "R2X1"}), 3, "repeat in route mode"},
    {"a huge repeat", Lines({"T1", "X1", "R99999X1"}), 3, "whole number after R"},
    {"repeats too many for the file", Lines({"T1", "X1", "R65535X1", "R65535X1"}), 4, "expand to more holes than a file of this size can mean (at most 65536 and 4 a byte of the file: 65632 here)"},
    {"a number too long", Lines({"T1", "X1234567890123456789"}), 2, "too long"},
    {"a slot without its end", Lines({"T1", "X1Y1", "G85"}), 3, "slot without its end"},
    {"a slot whose end is its start", Lines({"T1", "X1Y1G85"}), 2, "slot without its end"},
};
// clang-format on

class ExcellonRefusal : public ::testing::TestWithParam<RefusalCase>
{};

TEST_P(ExcellonRefusal, NamesTheLine)
{
    const RefusalCase& c = GetParam();
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(c.text, reading), EExcellonResult::Refused);
    EXPECT_EQ(reading.m_nErrorLine + 1, c.line);
    EXPECT_NE(reading.m_strError.find(c.reason), std::string::npos) << reading.m_strError;
}

INSTANTIATE_TEST_SUITE_P(Rows, ExcellonRefusal, ::testing::ValuesIn(kRefusals), CaseName());

TEST(ExcellonNotes, SayWhatWasLeftOutOrFoundWanting)
{
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(Lines({"M48", "METRIC,TZ", "T1C0.8", "%", "X1000", "G93X1000Y0", "T1", "X1", "M30",
                                      "; fine", "X2000"}),
                               reading),
              EExcellonResult::Read);
    EXPECT_EQ(reading.m_notes, (std::vector<std::string>{"line 5: holes with no tool selected",
                                                         "line 6: G93 moves the zero to (1.0000, 0.0000) mm",
                                                         "line 11 and after: after M30, not read"}));
}

TEST(ExcellonNotes, SayThatABareG92WasReadPast)
{
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(Lines({"G92", "M48", "METRIC", "T1C0.8", "%", "T1", "X1.0Y1.0"}), reading),
              EExcellonResult::Read);
    EXPECT_EQ(reading.m_notes, (std::vector<std::string>{"line 1: G92 without coordinates sets nothing; read on"}));
}

struct DiameterCase {
    const char* name;
    std::string text;
    std::vector<double> diameters; // millimetres, by tool in the order the file names them
};

// clang-format off
const std::vector<DiameterCase> kDiameterCases = {
    // VeriBest's header (gerbv's ThruHolePlated): tools first, M71 after '%'.
    {"units stated after the tool definitions are theirs too",
        Lines({"M48", "T01C.864", "T02C1.956", "%", "G90", "M71", "T01", "X40500Y6270"}), {0.864, 1.956}},
    {"a header's INCH gives inch diameters", Lines({"M48", "INCH,TZ", "T1C0.028", "%", "T1", "X1000"}), {0.028 * kIn}},
    {"units stated first stay theirs through a later change",
        Lines({"M48", "METRIC", "T1C0.8", "%", "M72", "T1", "X1000"}), {0.8}},
    {"a tool defined inline takes the units stated after it",
        Lines({"%", "T1C.015", "M72", "X01095"}), {0.015 * kIn}},
    {"the first statement after a definition counts",
        Lines({"M48", "T1C0.9", "%", "M71", "M72", "T1", "X1000"}), {0.9}},
};
// clang-format on

class ExcellonDiameters : public ::testing::TestWithParam<DiameterCase>
{};

TEST_P(ExcellonDiameters, FollowTheUnitsTheFileStates)
{
    const DiameterCase& c = GetParam();
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(c.text, reading), EExcellonResult::Read) << reading.m_strError;
    ASSERT_EQ(reading.m_tools.size(), c.diameters.size());
    for (size_t t = 0; t < c.diameters.size(); ++t)
        EXPECT_NEAR(reading.m_tools[t].m_dDiameter, c.diameters[t], 1e-9) << "tool " << t;
}

INSTANTIATE_TEST_SUITE_P(Rows, ExcellonDiameters, ::testing::ValuesIn(kDiameterCases),
                         [](const ::testing::TestParamInfo<DiameterCase>& info) {
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* p = info.param.name; *p && name.size() < 60; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ExcellonOverrides, ReplaceWhatTheFileStates)
{
    const std::string text = Lines({"M48", "INCH,TZ", "T1C0.8", "%", "T1", "X1234Y0012"});
    CReadOptions options;
    options.m_bUnits = true;
    options.m_units = EUnits::Metric;
    options.m_bZeros = true;
    options.m_zeros = EZeros::Leading;
    options.m_bDigits = true;
    options.m_nInteger = 2;
    options.m_nDecimal = 3;
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(text, reading, options), EExcellonResult::Read);
    ASSERT_EQ(reading.m_holes.size(), 1u);
    EXPECT_NEAR(reading.m_holes[0].m_dX, 12.34, 1e-12);
    EXPECT_NEAR(reading.m_holes[0].m_dY, 0.12, 1e-12);
    EXPECT_NEAR(reading.m_tools[0].m_dDiameter, 0.8, 1e-12); // metric now
    EXPECT_EQ(DescribeReading(reading), "METRIC as told, leading zeros as told, 2.3 digits as told");
}

} // namespace
