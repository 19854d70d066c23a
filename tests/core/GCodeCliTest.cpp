// pertolan-cli gcode: every real file judged by LinuxCNC's rs274, the
// options as they reach the program, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "OutTargets.h"
#include "Rs274Judge.h"
#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "path/Improve.h"
#include "tests/support/PlainOptimizer.h"
#include "tests/support/TestCases.h"

namespace {

// The documented defaults: --drill-depth, --retract-z, --safe-z, --change-z.
const MachineHeights kDefaultHeights = {-1.8, 0.5, 2.0, 20.0};

// Where the back-side runs put the board: X becomes 2 * 50 - X + 10, Y - 5.
const double kMirrorAxis = 50.0, kOffsetX = 10.0, kOffsetY = -5.0;

// gcode never drills a longer path than the file's order of holes: of
// every choice, tool by tool, between the order made and the file's, the
// shortest (tried one by one; the corpus's files have at most 20 tools).
void KeepTheShortestOfBothOrders(CDrillData& job, const CDrillData& file)
{
    const int n = job.GetSize();
    ASSERT_LE(n, 20);
    auto travelOf = [&](uint32_t fileTools) {
        CDrillPoint at(0.0, 0.0);
        double travel = 0.0;
        for (int t = 0; t < n; ++t) {
            const CDrillTool& tool = (fileTools >> t) & 1 ? *file.GetTool(t) : *job.GetTool(t);
            for (int j = 0; j < tool.GetSize(); ++j) {
                travel += at.Distance(tool.GetAt(j));
                at = tool.GetAt(j);
            }
        }
        return travel;
    };
    uint32_t best = 0;
    double shortest = travelOf(0);
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        const double travel = travelOf(mask);
        if (travel < shortest - 1e-9 * shortest) { // a tie in the sums' last bits is none
            shortest = travel;
            best = mask;
        }
    }
    for (int t = 0; t < n; ++t)
        if ((best >> t) & 1)
            *job.GetTool(t) = *file.GetTool(t);
}

// What the program must drill, worked out here from the file's reading: the
// tools in the order the file first drills with them, a tool 0 numbered
// above the highest (T0 M6 unloads the spindle), every hole placed, and the
// order: the reference greedy order, then (when `searched`) the local
// search, which depends on the job alone, each never longer than the file's
// order.
void ExpectedJob(const CExcellonReading& reading, bool mirror, bool searched, CDrillData& job)
{
    CDrillData named;
    ToDrillData(reading, named);
    std::vector<std::pair<uint32_t, int>> firstLines; // (line, tool index in `named`)
    for (int t = 0; t < named.GetSize(); ++t) {
        uint32_t first = UINT32_MAX;
        for (const CFileHole& hole : reading.m_holes)
            if (hole.m_nTool >= 0 && reading.m_tools[size_t(hole.m_nTool)].m_nNumber == named.GetTool(t)->m_nNumber)
                first = std::min(first, hole.m_nLine);
        firstLines.push_back({first, t});
    }
    std::sort(firstLines.begin(), firstLines.end());
    job.Clear();
    for (const auto& entry : firstLines)
        job.AddTool(*named.GetTool(entry.second));
    int highest = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        highest = std::max(highest, job.GetTool(t)->m_nNumber);
    for (int t = 0; t < job.GetSize(); ++t) {
        CDrillTool& tool = *job.GetTool(t);
        if (tool.m_nNumber == 0)
            tool.m_nNumber = highest + 1;
        for (int j = 0; mirror && j < tool.GetSize(); ++j)
            tool.SetAt(j, CDrillPoint(2.0 * kMirrorAxis - tool.GetAt(j).x + kOffsetX, tool.GetAt(j).y + kOffsetY));
    }
    CDrillData file;
    for (int t = 0; t < job.GetSize(); ++t)
        file.AddTool(*job.GetTool(t));
    PlainOptimizeOrder(job);
    KeepTheShortestOfBothOrders(job, file); // the greedy order as gcode searches from
    if (searched) {
        ImproveOrder(job);
        KeepTheShortestOfBothOrders(job, file);
    }
}

bool HasHolesWithoutTool(const CDrillData& job)
{
    for (int t = 0; t < job.GetSize(); ++t)
        if (job.GetTool(t)->m_nNumber < 0)
            return true;
    return false;
}

class GCodeOnRealFiles : public testing::TestWithParam<std::string>
{};

// Refusals first: a file the reading refuses, one without holes, one whose
// holes have no tool. Every other file, with canned cycles and plain moves,
// as it is and mirrored with an offset, in mm and in inches: rs274 runs the
// program without error and drills exactly the holes in the order expected:
// the default order as it is in mm; --greedy for the rest, which the order
// does not change.
TEST_P(GCodeOnRealFiles, Rs274DrillsExactlyTheFilesHoles)
{
    SKIP_WITHOUT_RS274();
    const std::string& in = GetParam();
    CScratchDir dir;
    const std::string out = dir.Path() + "/out.ngc";
    CExcellonReading reading;
    CDrillData fileJob;
    const bool read = ReadExcellonFile(in, CReadOptions(), reading) == EExcellonResult::Read;
    if (read)
        ToDrillData(reading, fileJob);
    if (!read || fileJob.GetSize() == 0 || HasHolesWithoutTool(fileJob)) {
        const ProcessResult run = RunProgram({CLI_PATH, "gcode", in, "-o", out});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        if (read) {
            const char* why =
                fileJob.GetSize() == 0 ? ": no holes to drill; " : " holes come before the file selects a tool";
            EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
        }
        return;
    }
    for (const bool mirror : {false, true}) {
        for (const bool inch : {false, true}) {
            const bool searched = !mirror && !inch;
            CDrillData expected;
            ExpectedJob(reading, mirror, searched, expected);
            std::vector<MachineTrace> traces;
            for (const bool canned : {true, false}) {
                std::vector<std::string> argv = {CLI_PATH, "gcode", in, "-o", out, "--force"};
                if (!searched)
                    argv.push_back("--greedy");
                if (reading.m_choice.m_bWeak)
                    argv.push_back("--accept-guess"); // refused otherwise, as a test of its own shows
                if (!canned)
                    argv.push_back("--no-canned-cycles");
                if (mirror)
                    argv.insert(argv.end(), {"--mirror-x", "50", "--offset", "10,-5"});
                if (inch)
                    argv.push_back("--inch");
                const ProcessResult run = RunProgram(argv);
                ASSERT_EQ(run.status, 0) << run.err;
                const Rs274Result judged = RunRs274(ReadWholeFile(out), ToolNumbers(expected));
                ASSERT_EQ(judged.status, 0) << judged.err;
                const double scale = inch ? 1.0 / 25.4 : 1.0;
                const MachineHeights h = kDefaultHeights;
                traces.push_back(FollowMachine(judged.calls,
                                               {h.depth * scale, h.retract * scale, h.safe * scale, h.change * scale},
                                               JudgeTolerance(inch)));
                SCOPED_TRACE(std::string(canned ? "canned" : "plain") + (mirror ? ", mirrored" : "") +
                             (inch ? ", inch" : ""));
                ExpectDrillsTheJob(traces.back(), expected, inch);
            }
            EXPECT_TRUE(SameMoves(traces[0].moves, traces[1].moves, inch ? 0.0001 + 1e-9 : 0.0))
                << "plain moves differ from the canned cycles'" << (inch ? " (inch)" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GCode, GCodeOnRealFiles, testing::ValuesIn(CorpusFiles()), FileCaseName());

// Two tools defined in the header, a third named later, a slot: small enough
// to work out the greedy order by hand. From the origin T1 takes (2, 1) at 2
// before (10, 5) at 10; T2 and T3 have one hole each.
const char kBoard[] = "M48\n"
                      "METRIC\n"
                      "T1C0.8\n"
                      "T2C1.0\n"
                      "T3C0.85\n"
                      "%\n"
                      "T1\n"
                      "X10.0Y5.0\n"
                      "X2.0Y1.0\n"
                      "T2\n"
                      "X0.5Y0.5\n"
                      "X20.0Y20.0G85X25.0Y20.0\n"
                      "T3\n"
                      "X4.0Y4.0\n"
                      "M30\n";

ProcessResult RunGCode(const CScratchDir& dir, std::vector<std::string> options)
{
    std::vector<std::string> argv = {CLI_PATH, "gcode", dir.Path() + "/board.drl", "-o", dir.Path() + "/out.ngc"};
    argv.insert(argv.end(), options.begin(), options.end());
    return RunProgram(argv);
}

// The program of the README's Grbl example, whole, checked line by line.
TEST(GCodeCli, WritesTheGrblProgram)
{
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const ProcessResult run = RunGCode(dir, {"--toolchange", "pause", "--no-canned-cycles", "--spindle", "1000",
                                             "--feed", "60", "--dwell", "2", "--tools", "T1,T3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "program: 2 tools, 3 holes\n"
                       "left out: 1 slot, 0 routes, 1 hole of tools not drilled\n"
                       "travel in file order            21.000 mm\n"
                       "travel greedy                   16.000 mm\n"
                       "travel optimized                16.000 mm\n"
                       "saving                            23.8 %\n");
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/out.ngc"),
              "(Pertolan drilling program)\n"
              "(source: board.drl)\n"
              "(read as: METRIC, decimal numbers)\n"
              "(left out, to be milled; file coordinates in mm:)\n"
              "(slot T2 1.000 mm from X20 Y20 to X25 Y20, line 12)\n"
              "(not drilled: T2 1.000 mm, 1 hole)\n"
              "(2 tools, 3 holes)\n"
              "(T1 0.800 mm: 2 holes)\n"
              "(T3 0.850 mm: 1 hole)\n"
              "(travel in file order 21.000 mm, in this program 16.000 mm)\n"
              "(drilling: feed from Z0.5 to Z-1.8 at 60 mm/min)\n"
              "(moves at Z2, tool changes at Z20, spindle 1000 rpm, dwell 2 s)\n"
              "(Z0 is the board's surface; no work or tool-length offset is set)\n"
              "G21 G90 G17 G94 G80\n"
              "(T1 0.800 mm: 2 holes)\n"
              "G0 Z20\n"
              "M5\n"
              "(MSG, T1 0.800 mm: change the bit, then resume)\n"
              "M0 ;T1 0.800 mm: change the bit, then resume\n"
              "S1000 M3\n"
              "G4 P2\n"
              "G0 X2 Y1\n"
              "G0 Z2\n"
              "G0 Z0.5\n"
              "G1 Z-1.8 F60\n"
              "G0 Z2\n"
              "G0 X10 Y5\n"
              "G0 Z0.5\n"
              "G1 Z-1.8 F60\n"
              "G0 Z2\n"
              "(T3 0.850 mm: 1 hole)\n"
              "G0 Z20\n"
              "M5\n"
              "(MSG, T3 0.850 mm: change the bit, then resume)\n"
              "M0 ;T3 0.850 mm: change the bit, then resume\n"
              "S1000 M3\n"
              "G4 P2\n"
              "G0 X4 Y4\n"
              "G0 Z2\n"
              "G0 Z0.5\n"
              "G1 Z-1.8 F60\n"
              "G0 Z2\n"
              "M5\n"
              "G0 Z20\n"
              "M2\n");
}

// The lines that say which bit drills where: tool changes and holes.
std::string Drilling(const std::string& program)
{
    std::istringstream lines(program);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("T", 0) == 0 || line.rfind("G98", 0) == 0 || line.rfind("X", 0) == 0 ||
            line.rfind("(MSG", 0) == 0 || line.rfind("G20", 0) == 0 || line.rfind("S", 0) == 0)
            kept += line + "\n";
    return kept;
}

struct OptionCase : NamedCase {
    std::vector<std::string> options;
    const char* drilling; // Drilling() of the program
};

// Worked out by hand from kBoard (T1 (10,5) (2,1); T2 (0.5,0.5); T3 (4,4)).
const OptionCase kOptionCases[] = {
    {"Defaults",
     {},
     "T1 M6\nS10000 M3\nG98 G81 X2 Y1 Z-1.8 R0.5 F100\nX10 Y5\n"
     "T2 M6\nS10000 M3\nG98 G81 X0.5 Y0.5 Z-1.8 R0.5 F100\n"
     "T3 M6\nS10000 M3\nG98 G81 X4 Y4 Z-1.8 R0.5 F100\n"},
    {"ToolsByNumberAndDiameter",
     {"--tools", "0.85,T2"},
     "T2 M6\nS10000 M3\nG98 G81 X0.5 Y0.5 Z-1.8 R0.5 F100\nT3 M6\nS10000 M3\nG98 G81 X4 Y4 Z-1.8 R0.5 F100\n"},
    // From (10, 5) the block takes (4, 4) at 6 before (0.5, 0.5).
    {"OneBitMergesTwoTools",
     {"--one-bit", "0.9:T2,T3"},
     "T1 M6\nS10000 M3\nG98 G81 X2 Y1 Z-1.8 R0.5 F100\nX10 Y5\n"
     "T2 M6\nS10000 M3\nG98 G81 X4 Y4 Z-1.8 R0.5 F100\nX0.5 Y0.5\n"},
    // From the origin: (0.5, 0.5) at 0.5, then (2, 1) at 1.5, (4, 4) at 3, (10, 5).
    {"OneBitForEverything",
     {"--one-bit", "1.0"},
     "T1 M6\nS10000 M3\nG98 G81 X0.5 Y0.5 Z-1.8 R0.5 F100\nX2 Y1\nX4 Y4\nX10 Y5\n"},
    // X becomes 21 - X, Y becomes Y + 2: T1 (11, 7) at 11 before (19, 3).
    {"MirrorThenOffset",
     {"--mirror-x", "10", "--offset", "1,2"},
     "T1 M6\nS10000 M3\nG98 G81 X11 Y7 Z-1.8 R0.5 F100\nX19 Y3\n"
     "T2 M6\nS10000 M3\nG98 G81 X20.5 Y2.5 Z-1.8 R0.5 F100\n"
     "T3 M6\nS10000 M3\nG98 G81 X17 Y6 Z-1.8 R0.5 F100\n"},
    {"SettingsAndPeck",
     {"--drill-depth", "-2.4", "--retract-z", "1", "--safe-z", "3", "--change-z", "30", "--feed", "250", "--spindle",
      "24000", "--peck", "0.6", "--tools", "T3"},
     "T3 M6\nS24000 M3\nG98 G83 X4 Y4 Z-2.4 R1 Q0.6 F250\n"},
    // The reading's overrides: the numbers are inches, X4.0 is 101.6 mm.
    {"ReadingOverride",
     {"--units", "inch", "--tools", "T3"},
     "T3 M6\nS10000 M3\nG98 G81 X101.6 Y101.6 Z-1.8 R0.5 F100\n"},
    {"InchWithPause",
     {"--inch", "--toolchange", "pause", "--tools", "T2"},
     "G20 G90 G17 G94 G80\n(MSG, T2 1.000 mm: change the bit, then resume)\nS10000 M3\n"
     "G98 G81 X0.01969 Y0.01969 Z-0.07087 R0.01969 F3.93701\n"},
};

class GCodeOptions : public testing::TestWithParam<OptionCase>
{};

TEST_P(GCodeOptions, ReachTheProgram)
{
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const ProcessResult run = RunGCode(dir, GetParam().options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Drilling(ReadWholeFile(dir.Path() + "/out.ngc")), GetParam().drilling);
}

INSTANTIATE_TEST_SUITE_P(GCode, GCodeOptions, testing::ValuesIn(kOptionCases), CaseName());

struct RefusalCase {
    std::vector<std::string> options;
    int status;
    const char* message; // part of what standard error says
};

const RefusalCase kRefusals[] = {
    {{"--feed", "0"}, 2, "--feed needs a number from 1 to 5000 mm/min, not '0'"},
    {{"--feed", "5001"}, 2, "--feed needs a number from 1 to 5000 mm/min"},
    {{"--feed", "1e3"}, 2, "--feed needs a number"},
    {{"--feed", "0x10"}, 2, "--feed needs a number"},
    {{"--feed", "nan"}, 2, "--feed needs a number"},
    {{"--feed", " 100"}, 2, "--feed needs a number"},
    {{"--drill-depth", "1.8"}, 2, "--drill-depth needs a number from -10 to -0.01 mm"},
    {{"--drill-depth", "-12"}, 2, "--drill-depth needs a number"},
    {{"--retract-z", "0"}, 2, "--retract-z needs a number from 0.01 to 100 mm"},
    {{"--retract-z", "3"}, 2, "--retract-z 3 is above --safe-z 2"},
    {{"--safe-z", "25"}, 2, "--safe-z 25 is above --change-z 20"},
    {{"--change-z", "500"}, 2, "--change-z needs a number from 1 to 100 mm"},
    {{"--spindle", "0"}, 2, "--spindle needs a number from 100 to 200000 rpm"},
    {{"--dwell", "-1"}, 2, "--dwell needs a number from 0 to 60 s"},
    {{"--peck", "0.001"}, 2, "--peck needs a number from 0.05 to 10 mm"},
    {{"--toolchange", "manual"}, 2, "--toolchange"},
    {{"--mirror-x", "left"}, 2, "--mirror-x needs an X in mm from -10000 to 10000, not 'left'"},
    {{"--mirror-x", "1e9"}, 2, "--mirror-x needs an X"},
    {{"--offset", "5"}, 2, "--offset needs DX,DY in mm from -10000 to 10000, not '5'"},
    {{"--offset", "1,2,3"}, 2, "--offset needs DX,DY"},
    {{"--tools", "3"}, 2, "--tools: '3' could be a tool or a diameter: write T3 or 3.0"},
    {{"--tools", "T1,,T2"}, 2, "--tools: an empty entry"},
    {{"--one-bit", "0"}, 2, "--one-bit: '0' needs a bit diameter from 0.01 to 20 mm first"},
    {{"--improve=0"}, 2, "--improve=SECONDS needs a positive number"},
    {{"--threads", "0"}, 2, "--threads: Value 0 not in range 1 to 4096"},
    {{"--as-window"}, 2, "--as-window"},
    {{"--units", "cm"}, 2, "--units"},
    {{"--tools", "T9"}, 1, "board.drl: 'T9' names no tool of the file"},
    {{"--one-bit", "0.8:T1", "--one-bit", "0.9:0.8"}, 1, "T1 is in two one-bit groups"},
};

// Nothing is written on any error, and standard error says why.
TEST(GCodeCli, RefusesAbsurdValuesAndWritesNothing)
{
    for (const RefusalCase& c : kRefusals) {
        CScratchDir dir;
        dir.Write("board.drl", kBoard);
        const ProcessResult run = RunGCode(dir, c.options);
        EXPECT_EQ(run.status, c.status) << c.options[0] << " " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.ngc")) << c.options[0];
    }
}

TEST(GCodeCli, ReplacesAProgramOnlyWithForceAndNeverTheInput)
{
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const std::string out = dir.Write("out.ngc", "old\n");
    ProcessResult run = RunGCode(dir, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out.ngc: exists; use --force to replace it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(out), "old\n");
    // A program never takes the drill file's place, not even with --force.
    for (const char* force : {"--inch", "--force"}) {
        run = RunProgram({CLI_PATH, "gcode", dir.Path() + "/board.drl", "-o", dir.Path() + "/board.drl", force});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("board.drl: is the input file; it is never replaced"), std::string::npos) << run.err;
        EXPECT_EQ(ReadWholeFile(dir.Path() + "/board.drl"), kBoard);
    }
    run = RunGCode(dir, {"--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(out).rfind("(Pertolan drilling program)\n", 0), 0u);
}

class GCodeOutTarget : public testing::TestWithParam<out_target::RefusalCase>
{};

// What gcode does with each OUT, checked as for the other commands that
// write a file; a replaced OUT holds the program a fresh OUT receives.
TEST_P(GCodeOutTarget, KeepsOrReplacesAsAsked)
{
    CScratchDir fresh;
    const std::string freshOut = fresh.Path() + "/out.ngc";
    ASSERT_EQ(RunProgram({CLI_PATH, "gcode", fresh.Write("in.drl", kBoard), "-o", freshOut}).status, 0);
    const std::string program = ReadWholeFile(freshOut);
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", kBoard);
    out_target::CheckRefusalCase(GetParam(), dir, {CLI_PATH, "gcode", in},
                                 [&](const std::string& out) { EXPECT_EQ(ReadWholeFile(out), program); });
}

INSTANTIATE_TEST_SUITE_P(GCodeCli, GCodeOutTarget,
                         testing::ValuesIn(out_target::OutTargetCases(out_target::EInputOut::NeverReplaced)),
                         CaseName());

// On LinuxCNC T0 M6 unloads the spindle, so the file's real tool 0 would
// drill nothing: with a changer it takes the number above the highest.
TEST(GCodeCli, ToolZeroGetsANumberOfItsOwn)
{
    SKIP_WITHOUT_RS274();
    CScratchDir dir;
    dir.Write("board.drl", "M48\nMETRIC\nT0C0.3\nT3C0.8\n%\nT0\nX1.0Y1.0\nT3\nX2.0Y2.0\nM30\n");
    const ProcessResult run = RunGCode(dir, {});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string program = ReadWholeFile(dir.Path() + "/out.ngc");
    EXPECT_NE(program.find("\n(the file's T0 is T4 here: T0 M6 would unload the spindle)\n"), std::string::npos);
    const Rs274Result judged = RunRs274(program, {4, 3});
    ASSERT_EQ(judged.status, 0) << judged.err;
    CDrillData expected;
    CDrillTool t4(4, 0.3), t3(3, 0.8);
    t4.Add(CDrillPoint(1.0, 1.0));
    t3.Add(CDrillPoint(2.0, 2.0));
    expected.AddTool(t4);
    expected.AddTool(t3);
    ExpectDrillsTheJob(FollowMachine(judged.calls, kDefaultHeights, JudgeTolerance(false)), expected, false);
}

// Nearest first from the origin goes to X1, back to X-2 and out to X4.5:
// 11 mm where the file's order is 8.5; the program drills the file's, and
// says so.
TEST(GCodeCli, NeverDrillsALongerPathThanTheFilesOrder)
{
    SKIP_WITHOUT_RS274();
    CScratchDir dir;
    dir.Write("board.drl", "M48\nMETRIC,TZ,000.000\nT1C0.5\n%\nT1\nX-2000Y0\nX1000Y0\nX4500Y0\nM30\n");
    const ProcessResult run = RunGCode(dir, {"--greedy"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("T1 keeps the file's order: the new one is longer\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("travel greedy                    8.500 mm\n"), std::string::npos) << run.out;
    const Rs274Result judged = RunRs274(ReadWholeFile(dir.Path() + "/out.ngc"), {1});
    ASSERT_EQ(judged.status, 0) << judged.err;
    CDrillData expected;
    CDrillTool t1(1, 0.5);
    for (double x : {-2.0, 1.0, 4.5})
        t1.Add(CDrillPoint(x, 0.0));
    expected.AddTool(t1);
    ExpectDrillsTheJob(FollowMachine(judged.calls, kDefaultHeights, JudgeTolerance(false)), expected, false);
}

TEST(GCodeCli, ReportsFilesItCannotUse)
{
    CScratchDir dir;
    const std::string out = dir.Path() + "/out.ngc";
    const struct {
        const char* name;
        const char* bytes; // null: no such file
        const char* message;
    } cases[] = {
        {"missing.drl", nullptr, "missing.drl: no such file"},
        {"step.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nM25\nX2.0Y2.0\nM30\n", "step.drl: line 7: "},
        {"empty.drl", "M48\nMETRIC\n%\nM30\n", "empty.drl: no holes to drill; 0 slots and 0 routes are for milling"},
    };
    for (const auto& c : cases) {
        const std::string in = c.bytes ? dir.Write(c.name, c.bytes) : dir.Path() + "/" + c.name;
        const ProcessResult run = RunProgram({CLI_PATH, "gcode", in, "-o", out});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("--as-window"), std::string::npos) << run.err; // not an option of gcode
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

// Each option says its unit and its default in the help.
TEST(GCodeCli, HelpGivesEveryOptionItsUnitAndDefault)
{
    const ProcessResult run = RunProgram({CLI_PATH, "gcode", "--help"});
    ASSERT_EQ(run.status, 0);
    for (const char* expected : {"--drill-depth MM",
                                 "-10 to -0.01 mm, default -1.8",
                                 "--retract-z MM",
                                 "0.01 to 100 mm, default 0.5",
                                 "--safe-z MM",
                                 "0.1 to 100 mm, default 2",
                                 "--change-z MM",
                                 "1 to 100 mm, default 20",
                                 "--feed MM/MIN",
                                 "1 to 5000 mm/min, default 100",
                                 "--spindle RPM",
                                 "100 to 200000 rpm, default 10000",
                                 "--dwell SECONDS",
                                 "0 to 60 s, default 1",
                                 "--peck MM",
                                 "0.05 to 10 mm, default one plunge",
                                 "--toolchange changer|pause",
                                 "changer: T<n> M6 (default)",
                                 "--no-canned-cycles",
                                 "--inch",
                                 "the options stay in mm",
                                 "--mirror-x AXIS",
                                 "X = AXIS mm",
                                 "--offset DX,DY",
                                 "DX, DY mm (default 0,0)",
                                 "--tools LIST",
                                 "(default every tool)",
                                 "--one-bit D[:LIST]",
                                 "one bit of D mm",
                                 "--improve[=SECONDS]",
                                 "--threads N",
                                 "--bits LIST",
                                 "of two as near, the larger",
                                 "--bit-tolerance MM",
                                 "0 to 1 mm, default 0.1",
                                 "--mill D",
                                 "--mill-from D2",
                                 "--mill-step MM",
                                 "0.05 to 5 mm, default 0.5",
                                 "--mill-feed MM/MIN",
                                 "1 to 5000 mm/min, default 120",
                                 "--order ORDER",
                                 "file (as the file first drills with each, default)",
                                 "--machine linuxcnc|grbl|mach3",
                                 "options given override them (default linuxcnc)",
                                 "--config FILE",
                                 "options on the command line win, an unknown name is an error",
                                 "--preamble FILE",
                                 "--postamble FILE",
                                 "--toolchange-xy X,Y",
                                 "--zero-start",
                                 "--split",
                                 "--plot OUT.png",
                                 "--force"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected;
}

} // namespace
