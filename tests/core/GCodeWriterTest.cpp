// The G-code writer: whole programs checked by hand, line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "machine/GCodeWriter.h"
#include "tests/support/TestCases.h"

namespace {

// T1 0.8 mm with two holes, an empty T5, T2 1.0 mm with one hole.
void FillJob(CDrillData& job)
{
    CDrillTool t1(1, 0.8);
    t1.Add(CDrillPoint(1.0, 2.0));
    t1.Add(CDrillPoint(3.25, -1.0));
    job.AddTool(t1);
    job.AddTool(CDrillTool(5, 0.6));
    CDrillTool t2(2, 1.0);
    t2.Add(CDrillPoint(0.5, 0.5));
    job.AddTool(t2);
}

CGCodeHeader Header()
{
    CGCodeHeader header;
    header.m_strSource = "board.drl";
    header.m_vstrNotes = {"read as: METRIC, decimal numbers"};
    header.m_dFileTravel = 6.5;
    header.m_dTravel = 5.25;
    return header;
}

// Everything after the line of modes.
std::string Body(const std::string& program)
{
    const std::string modes = " G90 G17 G94 G80\n";
    const size_t at = program.find(modes);
    return at == std::string::npos ? program : program.substr(at + modes.size());
}

TEST(GCodeWriter, WritesTheWholeProgramWithDefaults)
{
    CDrillData job;
    FillJob(job);
    EXPECT_EQ(WriteGCode(job, Header(), CGCodeOptions()),
              "(Pertolan drilling program)\n"
              "(source: board.drl)\n"
              "(read as: METRIC, decimal numbers)\n"
              "(2 tools, 3 holes)\n"
              "(T1 0.800 mm: 2 holes)\n"
              "(T2 1.000 mm: 1 hole)\n"
              "(travel in file order 6.500 mm, in this program 5.250 mm)\n"
              "(drilling: feed from Z0.5 to Z-1.8 at 100 mm/min)\n"
              "(moves at Z2, tool changes at Z20, spindle 10000 rpm, dwell 1 s)\n"
              "(Z0 is the board's surface; no work or tool-length offset is set)\n"
              "G21 G90 G17 G94 G80\n"
              "(T1 0.800 mm: 2 holes)\n"
              "G0 Z20\n"
              "M5\n"
              "T1 M6\n"
              "S10000 M3\n"
              "G4 P1\n"
              "G0 X1 Y2\n"
              "G0 Z2\n"
              "G98 G81 X1 Y2 Z-1.8 R0.5 F100\n"
              "X3.25 Y-1\n"
              "G80\n"
              "(T2 1.000 mm: 1 hole)\n"
              "G0 Z20\n"
              "M5\n"
              "T2 M6\n"
              "S10000 M3\n"
              "G4 P1\n"
              "G0 X0.5 Y0.5\n"
              "G0 Z2\n"
              "G98 G81 X0.5 Y0.5 Z-1.8 R0.5 F100\n"
              "G80\n"
              "M5\n"
              "G0 Z20\n"
              "M2\n");
}

struct ProgramCase : NamedCase {
    std::function<void(CGCodeOptions&)> set;
    const char* body; // the program after its line of modes, for T1 alone
};

// Peck arithmetic, checked by hand: from R0.5 in pecks of 0.8 the feeds stop
// at -0.3 and -1.1, each followed by the rise to R and the rapid back to
// 0.254 above; -1.9 would pass the depth, so the last feed goes to -1.8.
const ProgramCase kPrograms[] = {
    {"PeckWritesG83", [](CGCodeOptions& o) { o.m_dPeck = 0.8; },
     "(T1 0.800 mm: 2 holes)\nG0 Z20\nM5\nT1 M6\nS10000 M3\nG4 P1\nG0 X1 Y2\nG0 Z2\n"
     "G98 G83 X1 Y2 Z-1.8 R0.5 Q0.8 F100\nX3.25 Y-1\nG80\nM5\nG0 Z20\nM2\n"},
    {"PlainMovesDrillAsG81Does", [](CGCodeOptions& o) { o.m_bCannedCycles = false; },
     "(T1 0.800 mm: 2 holes)\nG0 Z20\nM5\nT1 M6\nS10000 M3\nG4 P1\nG0 X1 Y2\nG0 Z2\n"
     "G0 Z0.5\nG1 Z-1.8 F100\nG0 Z2\n"
     "G0 X3.25 Y-1\nG0 Z0.5\nG1 Z-1.8 F100\nG0 Z2\nM5\nG0 Z20\nM2\n"},
    {"PlainPecksDrillAsG83Does",
     [](CGCodeOptions& o) {
         o.m_bCannedCycles = false;
         o.m_dPeck = 0.8;
     },
     "(T1 0.800 mm: 2 holes)\nG0 Z20\nM5\nT1 M6\nS10000 M3\nG4 P1\nG0 X1 Y2\nG0 Z2\n"
     "G0 Z0.5\nG1 Z-0.3 F100\nG0 Z0.5\nG0 Z-0.046\nG1 Z-1.1 F100\nG0 Z0.5\nG0 Z-0.846\n"
     "G1 Z-1.8 F100\nG0 Z2\n"
     "G0 X3.25 Y-1\nG0 Z0.5\nG1 Z-0.3 F100\nG0 Z0.5\nG0 Z-0.046\nG1 Z-1.1 F100\nG0 Z0.5\nG0 Z-0.846\n"
     "G1 Z-1.8 F100\nG0 Z2\nM5\nG0 Z20\nM2\n"},
    {"PauseNamesToolAndDiameter", [](CGCodeOptions& o) { o.m_toolChange = EToolChange::Pause; },
     "(T1 0.800 mm: 2 holes)\nG0 Z20\nM5\n(MSG, T1 0.800 mm: change the bit, then resume)\n"
     "M0 ;T1 0.800 mm: change the bit, then resume\n"
     "S10000 M3\nG4 P1\nG0 X1 Y2\nG0 Z2\nG98 G81 X1 Y2 Z-1.8 R0.5 F100\nX3.25 Y-1\nG80\nM5\nG0 Z20\nM2\n"},
    {"NoDwellWritesNoG4", [](CGCodeOptions& o) { o.m_dDwell = 0.0; },
     "(T1 0.800 mm: 2 holes)\nG0 Z20\nM5\nT1 M6\nS10000 M3\nG0 X1 Y2\nG0 Z2\n"
     "G98 G81 X1 Y2 Z-1.8 R0.5 F100\nX3.25 Y-1\nG80\nM5\nG0 Z20\nM2\n"},
    // 1 / 25.4 = 0.0393700..., 3.25 / 25.4 = 0.1279527..., 100 / 25.4 = 3.9370078...
    {"InchConvertsEveryValue", [](CGCodeOptions& o) { o.m_bInch = true; },
     "(T1 0.800 mm: 2 holes)\nG0 Z0.7874\nM5\nT1 M6\nS10000 M3\nG4 P1\nG0 X0.03937 Y0.07874\nG0 Z0.07874\n"
     "G98 G81 X0.03937 Y0.07874 Z-0.07087 R0.01969 F3.93701\nX0.12795 Y-0.03937\nG80\nM5\nG0 Z0.7874\nM2\n"},
    {"SettingsReachTheirWords",
     [](CGCodeOptions& o) {
         o.m_dDrillDepth = -2.5;
         o.m_dRetractZ = 1.0;
         o.m_dSafeZ = 3.0;
         o.m_dChangeZ = 40.0;
         o.m_dFeed = 250.0;
         o.m_dSpindle = 24000.0;
         o.m_dDwell = 2.5;
     },
     "(T1 0.800 mm: 2 holes)\nG0 Z40\nM5\nT1 M6\nS24000 M3\nG4 P2.5\nG0 X1 Y2\nG0 Z3\n"
     "G98 G81 X1 Y2 Z-2.5 R1 F250\nX3.25 Y-1\nG80\nM5\nG0 Z40\nM2\n"},
    // Over to the change position at the change height, then the change.
    {"ChangePosition",
     [](CGCodeOptions& o) {
         o.m_bChangePosition = true;
         o.m_ptChange = CDrillPoint(-5.0, 100.0);
     },
     "(T1 0.800 mm: 2 holes)\nG0 Z20\nG0 X-5 Y100\nM5\nT1 M6\nS10000 M3\nG4 P1\nG0 X1 Y2\nG0 Z2\n"
     "G98 G81 X1 Y2 Z-1.8 R0.5 F100\nX3.25 Y-1\nG80\nM5\nG0 Z20\nM2\n"},
    // The user's lines after the modes and before the end, as given.
    {"PreambleAndPostamble",
     [](CGCodeOptions& o) {
         o.m_strPreamble = "G54\nM8\n";
         o.m_strPostamble = "M9\n";
         o.m_dDwell = 0.0;
     },
     "G54\nM8\n(T1 0.800 mm: 2 holes)\nG0 Z20\nM5\nT1 M6\nS10000 M3\nG0 X1 Y2\nG0 Z2\n"
     "G98 G81 X1 Y2 Z-1.8 R0.5 F100\nX3.25 Y-1\nG80\nM9\nM5\nG0 Z20\nM2\n"},
};

class GCodePrograms : public testing::TestWithParam<ProgramCase>
{};

TEST_P(GCodePrograms, WriteTheHandCheckedBody)
{
    CDrillData job;
    CDrillTool t1(1, 0.8);
    t1.Add(CDrillPoint(1.0, 2.0));
    t1.Add(CDrillPoint(3.25, -1.0));
    job.AddTool(t1);
    CGCodeOptions options;
    GetParam().set(options);
    EXPECT_EQ(Body(WriteGCode(job, Header(), options)), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(GCode, GCodePrograms, testing::ValuesIn(kPrograms), CaseName());

TEST(GCodeWriter, InchHeaderStatesInchesAndG20)
{
    CDrillData job;
    FillJob(job);
    CGCodeOptions options;
    options.m_bInch = true;
    options.m_dPeck = 0.5;
    const std::string program = WriteGCode(job, Header(), options);
    EXPECT_NE(program.find("(drilling: feed from Z0.01969 to Z-0.07087 at 3.93701 in/min in pecks of 0.01969 in)\n"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("\nG20 G90 G17 G94 G80\n"), std::string::npos);
    EXPECT_EQ(program.find("G21"), std::string::npos);
}

// A file name is the user's, and may hold anything: it must stay inside its
// one comment line, where a ')' or a line break would let the rest run.
TEST(GCodeWriter, HeaderTextsCannotLeaveTheirComment)
{
    CDrillData job;
    FillJob(job);
    CGCodeHeader header = Header();
    header.m_strSource = "a)G0 Z-50\nM3(b\x01\xc3\xa9.drl";
    header.m_vstrNotes = {"note (with) parentheses\r"};
    const std::string program = WriteGCode(job, header, CGCodeOptions());
    EXPECT_NE(program.find("\n(source: a]G0 Z-50?M3[b???.drl)\n"), std::string::npos) << program;
    EXPECT_NE(program.find("\n(note [with] parentheses?)\n"), std::string::npos) << program;
}

TEST(GCodeWriter, ToolWithoutDiameterSaysSo)
{
    CDrillData job;
    CDrillTool tool(7, 0.0);
    tool.Add(CDrillPoint(1.0, 1.0));
    job.AddTool(tool);
    CGCodeOptions options;
    options.m_toolChange = EToolChange::Pause;
    const std::string program = WriteGCode(job, Header(), options);
    EXPECT_NE(program.find("\n(T7 no diameter given: 1 hole)\n"), std::string::npos) << program;
    EXPECT_NE(program.find("\n(MSG, T7 no diameter given: change the bit, then resume)\n"), std::string::npos);
}

TEST(GCodeNumber, RoundsAndDropsTrailingZeros)
{
    struct Case {
        double value;
        bool inch;
        const char* text;
    };
    const Case cases[] = {
        {0.0, false, "0"},
        {-0.0, false, "0"},
        {-0.00004, false, "0"}, // rounds to -0.0000: no "-0"
        {12.5, false, "12.5"},
        {100.0, false, "100"},
        {1.23456, false, "1.2346"},
        {-1.23454, false, "-1.2345"},
        {0.00005001, false, "0.0001"},
        {0.123456, true, "0.12346"},
        {-0.000004, true, "0"},
        {1e20, false, "100000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGCodeNumber(c.value, c.inch), c.text) << c.value << (c.inch ? " in" : " mm");
}

} // namespace

namespace {

// What may not stand in the user's lines: what ends or rewinds the program,
// outside comments, in any spelling.
TEST(GCodeUserLines, RefuseTheProgramsEnd)
{
    const struct {
        const char* text;
        const char* problem; // empty: accepted
    } cases[] = {
        {"G54\nM8\n", ""},
        {"(M30 in a comment)\nM3 S100 ; M2 after a semicolon\n", ""},
        {"M20\nM300\nM02.5\n", ""},
        {"G54\nm2\n", "line 2: M2 ends the program; the program ends itself"},
        {"M02", "line 1: M2 ends the program; the program ends itself"},
        {"G0 X1\nM 30\n", "line 2: M30 ends the program; the program ends itself"},
        {"M030\n", "line 1: M30 ends the program; the program ends itself"},
        {"\n\n%\n", "line 3: '%' rewinds or ends the program; the program ends itself"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_EQ(CheckUserLines(c.text, problem), c.problem[0] == '\0') << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
}

// A program of any length is handed on in pieces, never as one text: the
// pieces join to the whole, and a sink that fails stops the writing.
TEST(GCodeWriter, HandsTheProgramOnInPieces)
{
    CDrillData job;
    CDrillTool t1(1, 0.8);
    for (int i = 0; i < 20000; ++i)
        t1.Add(CDrillPoint(i * 0.01, 1.0));
    job.AddTool(t1);
    CMachinePlan plan;
    PlanOfHoles(job, plan);
    CGCodeOptions options;
    options.m_bCannedCycles = false;
    std::string joined;
    size_t pieces = 0, largest = 0;
    ASSERT_TRUE(WriteGCode(plan, Header(), options, {}, [&](std::string_view piece) {
        joined += piece;
        ++pieces;
        largest = std::max(largest, piece.size());
        return true;
    }));
    EXPECT_EQ(joined, WriteGCode(job, Header(), options));
    EXPECT_GT(pieces, 10u);
    EXPECT_LT(largest, 80u * 1024u);
    size_t calls = 0;
    EXPECT_FALSE(WriteGCode(plan, Header(), options, {}, [&](std::string_view) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3u);
}

} // namespace
