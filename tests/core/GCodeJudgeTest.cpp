// The writer's programs judged by LinuxCNC's rs274 for every kind of
// drilling move, tool change and unit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "Rs274Judge.h"
#include "machine/GCodeWriter.h"
#include "tests/support/TestCases.h"

namespace {

// Three tools, out of numeric order, with points on both sides of the axes.
void FillJob(CDrillData& job)
{
    std::mt19937 random(11);
    const int numbers[] = {3, 1, 12};
    for (int t = 0; t < 3; ++t) {
        CDrillTool tool(numbers[t], 0.6 + 0.3 * t);
        for (int j = 0; j < 6; ++j)
            tool.Add(CDrillPoint(double(random() % 200001) * 0.001 - 100.0, double(random() % 150001) * 0.001 - 20.0));
        job.AddTool(tool);
    }
    job.GetTool(0)->Add(CDrillPoint(0.0, 0.0));
}

MachineHeights Heights(const CGCodeOptions& o)
{
    const double scale = o.m_bInch ? 1.0 / 25.4 : 1.0;
    return {o.m_dDrillDepth * scale, o.m_dRetractZ * scale, o.m_dSafeZ * scale, o.m_dChangeZ * scale};
}

MachineTrace Judge(const CDrillData& job, const CGCodeOptions& options)
{
    CGCodeHeader header;
    header.m_strSource = "job";
    const Rs274Result run = RunRs274(WriteGCode(job, header, options), ToolNumbers(job));
    EXPECT_EQ(run.status, 0) << run.err;
    return FollowMachine(run.calls, Heights(options), JudgeTolerance(options.m_bInch));
}

struct JudgeCase : NamedCase {
    std::function<void(CGCodeOptions&)> set;
};

const JudgeCase kCases[] = {
    {"Defaults", [](CGCodeOptions&) {}},
    {"Plain", [](CGCodeOptions& o) { o.m_bCannedCycles = false; }},
    {"Peck", [](CGCodeOptions& o) { o.m_dPeck = 0.3; }},
    {"PlainPeck",
     [](CGCodeOptions& o) {
         o.m_bCannedCycles = false;
         o.m_dPeck = 0.3;
     }},
    {"Pause", [](CGCodeOptions& o) { o.m_toolChange = EToolChange::Pause; }},
    {"Inch", [](CGCodeOptions& o) { o.m_bInch = true; }},
    {"InchPlainPeck",
     [](CGCodeOptions& o) {
         o.m_bInch = true;
         o.m_bCannedCycles = false;
         o.m_dPeck = 0.7;
     }},
    // The retract plane at the safe height, a peck deeper than the hole.
    {"RetractAtSafeHeight",
     [](CGCodeOptions& o) {
         o.m_dRetractZ = 2.0;
         o.m_dPeck = 5.0;
         o.m_dDwell = 0.0;
     }},
};

class GCodeJudge : public testing::TestWithParam<JudgeCase>
{};

TEST_P(GCodeJudge, Rs274DrillsExactlyTheJob)
{
    SKIP_WITHOUT_RS274();
    CDrillData job;
    FillJob(job);
    CGCodeOptions options;
    GetParam().set(options);
    ExpectDrillsTheJob(Judge(job, options), job, options.m_bInch);
}

INSTANTIATE_TEST_SUITE_P(GCode, GCodeJudge, testing::ValuesIn(kCases), CaseName());

// Without canned cycles the machine makes the moves of G81 and G83: the same
// calls with the same printed numbers in mm. In inches the plain peck depths
// are written to 5 decimals and rs274 prints 4, so a value next to a half
// digit may print one digit off the cycle's own (the moves differ by less
// than 0.000005 in).
TEST(GCodeJudge, PlainMovesAreTheCannedCyclesMoves)
{
    SKIP_WITHOUT_RS274();
    CDrillData job;
    FillJob(job);
    for (const double peck : {0.0, 0.3, 0.45})
        for (const bool inch : {false, true}) {
            CGCodeOptions canned;
            canned.m_dPeck = peck;
            canned.m_bInch = inch;
            CGCodeOptions plain = canned;
            plain.m_bCannedCycles = false;
            const MachineTrace a = Judge(job, canned), b = Judge(job, plain);
            EXPECT_GT(a.moves.size(), 4u * 19u);
            EXPECT_TRUE(SameMoves(a.moves, b.moves, inch ? 0.0001 + 1e-9 : 0.0))
                << "peck " << peck << (inch ? " in" : " mm");
        }
}

TEST(GCodeJudge, PauseMessagesNameToolAndDiameter)
{
    SKIP_WITHOUT_RS274();
    CDrillData job;
    FillJob(job);
    CGCodeOptions options;
    options.m_toolChange = EToolChange::Pause;
    const MachineTrace trace = Judge(job, options);
    EXPECT_EQ(trace.messages, (std::vector<std::string>{" T3 0.600 mm: change the bit, then resume",
                                                        " T1 0.900 mm: change the bit, then resume",
                                                        " T12 1.200 mm: change the bit, then resume"}));
}

// The judge itself: a program that breaks each rule is caught.
TEST(GCodeJudge, CatchesUnsafePrograms)
{
    SKIP_WITHOUT_RS274();
    const std::string start = "G21 G90\nG0 Z20\nM5\nT1 M6\nS1000 M3\n";
    const struct {
        const char* body;
        const char* fault;
    } cases[] = {
        {"G0 X1 Y1 Z1\n", "a sideways move below the safe height"},
        {"G0 X1 Y1\nG0 Z0.5\nG1 X2 Z-1.8 F100\n", "a feed that moves sideways"},
        {"G0 X1 Y1\nG0 Z0.5\nG1 Z-2 F100\n", "below the drilling depth"},
        {"G0 X1 Y1\nG0 Z-1\n", "a rapid down into material"},
        {"G0 X1 Y1\nM5\nG0 Z0.5\nG1 Z-1.8 F100\n", "a feed without spindle, feed rate or tool"},
        {"G0 Z2\nT1 M6\n", "CHANGE_TOOL with the spindle on or below the tool-change height"},
        {"G10 L2 P1 X5\n", "SET_G5X_OFFSET sets an offset"},
        {"G2 X10 Y0 I5 J0 F100\n", "an unexpected ARC_FEED"},
    };
    for (const auto& c : cases) {
        const Rs274Result run = RunRs274(start + c.body + "M5\nG0 Z20\nM2\n", {1});
        ASSERT_EQ(run.status, 0) << c.body << run.err;
        const MachineTrace trace = FollowMachine(run.calls, {-1.8, 0.5, 2.0, 20.0}, 0.001);
        bool found = false;
        for (const std::string& fault : trace.faults)
            found = found || fault.find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.body;
    }
}

} // namespace
