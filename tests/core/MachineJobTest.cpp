// The job a program drills: tool lists, one-bit groups, tool numbers and
// placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "machine/MachineJob.h"

namespace {

struct PatternCase {
    const char* text;
    const char* matches; // tools of the file below that the list names, as "T1 T4"; null: refused
};

// T1 0.8, T2 0.7994 (0.799 to thousandths), T3 1.0, T4 0.85; two holes each.
void FillFileJob(CDrillData& job)
{
    const double diameters[] = {0.8, 0.7994, 1.0, 0.85};
    for (int t = 0; t < 4; ++t) {
        CDrillTool tool(t + 1, diameters[t]);
        tool.Add(CDrillPoint(t + 1.0, 10.0 * (t + 1)));
        tool.Add(CDrillPoint(-(t + 1.0), 0.5));
        job.AddTool(tool);
    }
}

std::string Names(const std::vector<CToolPattern>& patterns, const CDrillData& job)
{
    std::string names;
    for (int t = 0; t < job.GetSize(); ++t)
        for (const CToolPattern& p : patterns)
            if (p.Matches(*job.GetTool(t))) {
                names += (names.empty() ? "T" : " T") + std::to_string(job.GetTool(t)->m_nNumber);
                break;
            }
    return names;
}

TEST(ToolPatterns, NameToolsByNumberDiameterOrRange)
{
    const PatternCase cases[] = {
        {"T1", "T1"},
        {"t3,T1", "T1 T3"},
        {"0.8", "T1"}, // 0.7994 is 0.799 to thousandths
        {"0.799", "T2"},
        {"1.0", "T3"},
        {"1.", "T3"},
        {"0.79-0.85", "T1 T2 T4"},
        {"0.801-0.85", "T4"},  // 0.800 is below it
        {"0.85-0.8", nullptr}, // the range runs backwards
        // Ranges as people write them: ends without a point, open ends.
        {"0-1", "T1 T2 T3 T4"},
        {"0.85-1", "T3 T4"},
        {"1-", "T3"},
        {"0.8-", "T1 T3 T4"}, // 0.7994 is below it
        {"-0.8", "T1 T2"},
        {"-", nullptr},
        {"0.8-0.9-1", nullptr},
        {"0.5-inf", nullptr},
        {"0.5-x", nullptr},
        {"T9", ""},     // valid, names nothing here
        {"3", nullptr}, // a tool or a diameter?
        {"", nullptr},
        {"T1,", nullptr},
        {",T1", nullptr},
        {"T", nullptr},
        {"T-1", nullptr},
        {"Tx", nullptr},
        {"0.8mm", nullptr},
        {"nan.", nullptr},
        {"inf.0", nullptr},
    };
    CDrillData job;
    FillFileJob(job);
    for (const PatternCase& c : cases) {
        std::vector<CToolPattern> patterns;
        std::string problem;
        const bool parsed = ParseToolPatterns(c.text, patterns, problem);
        EXPECT_EQ(parsed, c.matches != nullptr) << "'" << c.text << "': " << problem;
        if (parsed && c.matches) {
            EXPECT_EQ(Names(patterns, job), c.matches) << c.text;
        }
        if (!parsed) {
            EXPECT_FALSE(problem.empty()) << c.text;
        }
    }
}

TEST(ToolPatterns, BareNumberSaysHowToWriteEither)
{
    std::vector<CToolPattern> patterns;
    std::string problem;
    ASSERT_FALSE(ParseToolPatterns("T1,3", patterns, problem));
    EXPECT_EQ(problem, "'3' could be a tool or a diameter: write T3 or 3.0");
}

TEST(OneBit, ReadsDiameterAndOptionalList)
{
    COneBitGroup group;
    std::string problem;
    ASSERT_TRUE(ParseOneBit("0.8", group, problem)) << problem;
    EXPECT_EQ(group.m_dDiameter, 0.8);
    EXPECT_TRUE(group.m_patterns.empty());
    ASSERT_TRUE(ParseOneBit("1.2:T1,0.7-0.9", group, problem)) << problem;
    EXPECT_EQ(group.m_dDiameter, 1.2);
    EXPECT_EQ(group.m_patterns.size(), 2u);
    for (const char* refused : {"", ":T1", "0", "0.001", "25", "nan", "0.8:", "0.8:T1,,T2", "x:T1", "0.8;T1"})
        EXPECT_FALSE(ParseOneBit(refused, group, problem)) << refused;
}

// The same tools as a drill file: T1 0.8, T2 0.7994, T3 1.0, T4 0.85, each
// with (t, 10 t) and (-t, 0.5), drilled in that order.
std::string FileText(const std::string& extra = "")
{
    std::string text = "M48\nMETRIC\nT1C0.8\nT2C0.7994\nT3C1.0\nT4C0.85\n%\n";
    for (int t = 1; t <= 4; ++t)
        text += "T" + std::to_string(t) + "\nX" + std::to_string(t) + ".0Y" + std::to_string(10 * t) + ".0\nX-" +
                std::to_string(t) + ".0Y0.5\n";
    return text + extra + "M30\n";
}

void Read(const std::string& text, CExcellonReading& reading)
{
    CFileBytes bytes;
    bytes.Assign(text.data(), text.size());
    ASSERT_EQ(ReadExcellonBytes(std::move(bytes), CReadOptions(), reading), EExcellonResult::Read)
        << reading.m_strError;
}

// Plans the file under the setup made of --tools and --one-bit texts.
bool Plan(const std::string& text, const char* tools, std::vector<const char*> oneBits, CMachineSetup setup,
          CMachinePlan& plan, std::string& problem)
{
    if (tools) {
        std::string parseProblem;
        EXPECT_TRUE(ParseToolPatterns(tools, setup.m_tools, parseProblem)) << parseProblem;
    }
    for (const char* bits : oneBits) {
        COneBitGroup group;
        std::string parseProblem;
        EXPECT_TRUE(ParseOneBit(bits, group, parseProblem)) << parseProblem;
        setup.m_oneBits.push_back(group);
    }
    CExcellonReading reading;
    Read(text, reading);
    return PlanMachineJob(reading, setup, plan, problem);
}

std::vector<ToolSummary> Tools(std::vector<ToolSummary> tools)
{
    return tools;
}

TEST(MachineJob, EveryToolByDefaultUnchanged)
{
    CExcellonReading reading;
    Read(FileText(), reading);
    CDrillData file;
    ToDrillData(reading, file);
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(PlanMachineJob(reading, CMachineSetup(), plan, problem)) << problem;
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), SummarizeTools(file)))
        << DescribeTools(SummarizeTools(plan.m_holes));
    EXPECT_TRUE(plan.m_notes.empty());
    // Each tool its own: the header names no file tool beside it.
    EXPECT_EQ(plan.m_blocks[1].m_strServes, "T2 0.799 mm");
}

TEST(MachineJob, ChosenToolsKeepFileOrderAndTheRestIsNoted)
{
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(Plan(FileText(), "T4,T1", {}, CMachineSetup(), plan, problem)) << problem;
    const std::vector<ToolSummary> expected = Tools({
        {1, 0.8, {{1.0, 10.0}, {-1.0, 0.5}}},
        {4, 0.85, {{4.0, 40.0}, {-4.0, 0.5}}},
    });
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), expected)) << DescribeTools(SummarizeTools(plan.m_holes));
    EXPECT_EQ(plan.m_notes,
              (std::vector<std::string>{"not drilled: T2 0.799 mm, 2 holes", "not drilled: T3 1.000 mm, 2 holes"}));
    EXPECT_EQ(plan.m_nHolesLeftOut, 4);
}

// Tools go in the order the file drills them, not the order it defines
// them; the travel in file order is then the file's own.
TEST(MachineJob, ToolsInTheOrderTheFileDrillsThem)
{
    const std::string text = "M48\nMETRIC\nT1C0.8\nT2C1.0\n%\nT2\nX5.0Y5.0\nX1.0Y1.0\nT1\nX2.0Y7.0\nM30\n";
    CExcellonReading reading;
    Read(text, reading);
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(PlanMachineJob(reading, CMachineSetup(), plan, problem)) << problem;
    ASSERT_EQ(plan.m_blocks.size(), 2u);
    EXPECT_EQ(plan.m_blocks[0].m_nTool, 2);
    EXPECT_EQ(plan.m_blocks[1].m_nTool, 1);
    EXPECT_EQ(PlanTravel(plan, true), FileOrderTravel(reading)); // 5 + 4 + 6
    EXPECT_EQ(PlanTravel(plan, true), 15.0);
}

// A group stands where its first member stood, under that member's number,
// with the bit's diameter and the members' holes in file order.
TEST(MachineJob, OneBitGroupsBecomeOneBlockEach)
{
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(Plan(FileText(), nullptr, {"0.8:T4,T2", "1.1:1.0"}, CMachineSetup(), plan, problem)) << problem;
    const std::vector<ToolSummary> expected = Tools({
        {1, 0.8, {{1.0, 10.0}, {-1.0, 0.5}}},
        {2, 0.8, {{2.0, 20.0}, {-2.0, 0.5}, {4.0, 40.0}, {-4.0, 0.5}}},
        {3, 1.1, {{3.0, 30.0}, {-3.0, 0.5}}},
    });
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), expected)) << DescribeTools(SummarizeTools(plan.m_holes));
    EXPECT_EQ(plan.m_notes, (std::vector<std::string>{"one 0.800 mm bit as T2 drills T2 0.799 mm, T4 0.850 mm",
                                                      "one 1.100 mm bit as T3 drills T3 1.000 mm"}));
}

TEST(MachineJob, OneBitWithoutListTakesTheChosenTools)
{
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(Plan(FileText(), "T3,T2", {"0.9"}, CMachineSetup(), plan, problem)) << problem;
    const std::vector<ToolSummary> expected = Tools({{2, 0.9, {{2.0, 20.0}, {-2.0, 0.5}, {3.0, 30.0}, {-3.0, 0.5}}}});
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), expected)) << DescribeTools(SummarizeTools(plan.m_holes));
}

TEST(MachineJob, MirrorThenOffset)
{
    CMachineSetup setup;
    setup.m_bMirror = true;
    setup.m_dMirrorX = 10.0;
    setup.m_dOffsetX = 0.5;
    setup.m_dOffsetY = -2.0;
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(Plan(FileText(), "T1", {}, setup, plan, problem)) << problem;
    // X' = 2 * 10 - X + 0.5, Y' = Y - 2
    const std::vector<ToolSummary> expected = Tools({{1, 0.8, {{19.5, 8.0}, {21.5, -1.5}}}});
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), expected)) << DescribeTools(SummarizeTools(plan.m_holes));
    EXPECT_EQ(plan.m_holes.m_ptMin.x, 19.5);
    EXPECT_EQ(plan.m_holes.m_ptMax.y, 8.0);
}

// The lower-left corner of everything the file holds goes to X0 Y0, whatever
// is drilled, after the mirror and before the offset.
TEST(MachineJob, ZeroStartMovesTheBoardsCornerToTheOrigin)
{
    CMachineSetup setup;
    setup.m_bZeroStart = true;
    setup.m_dOffsetX = 1.0;
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(Plan(FileText(), "T1", {}, setup, plan, problem)) << problem;
    // The file spans X -4..4, Y 0.5..40: X + 4 + 1, Y - 0.5.
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), Tools({{1, 0.8, {{6.0, 9.5}, {4.0, 0.0}}}})))
        << DescribeTools(SummarizeTools(plan.m_holes));
    EXPECT_EQ(plan.m_notes.front(), "the board moved by X4 Y-0.5 mm to start at X0 Y0 (--zero-start)");
    setup.m_bMirror = true; // X' = -X: spans -4..4 again, so the same shift
    setup.m_dMirrorX = 0.0;
    ASSERT_TRUE(Plan(FileText(), "T1", {}, setup, plan, problem)) << problem;
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), Tools({{1, 0.8, {{4.0, 9.5}, {6.0, 0.0}}}})))
        << DescribeTools(SummarizeTools(plan.m_holes));
}

// T0 M6 unloads the spindle on LinuxCNC: the tool takes a number of its own
// with a tool changer, and keeps 0 where the operator changes bits.
TEST(MachineJob, ToolZeroIsRenumberedForAChanger)
{
    const std::string text = FileText("T0C0.15\nX7.0Y7.0\n");
    for (const bool changer : {true, false}) {
        CMachineSetup setup;
        setup.m_bToolChanger = changer;
        CMachinePlan plan;
        std::string problem;
        ASSERT_TRUE(Plan(text, "T0,T3", {}, setup, plan, problem)) << problem;
        ASSERT_EQ(plan.m_holes.GetSize(), 2);
        EXPECT_EQ(plan.m_holes.GetTool(1)->m_nNumber, changer ? 5 : 0);
        const std::string renumbered = "the file's T0 is T5 here: T0 M6 would unload the spindle";
        EXPECT_EQ(std::count(plan.m_notes.begin(), plan.m_notes.end(), renumbered), changer ? 1 : 0);
    }
}

struct RefusalCase {
    const char* name;
    const char* tools;
    std::vector<const char*> oneBits;
    const char* problem;
};

TEST(MachineJob, RefusesWhatCannotBeDrilledFaithfully)
{
    const RefusalCase cases[] = {
        {"unknown tool", "T1,T9", {}, "'T9' names no tool of the file"},
        {"unknown diameter", "2.0", {}, "'2.0' names no tool of the file"},
        {"two groups",
         nullptr,
         {"0.8:T1,T2", "0.9:0.75-0.85"},
         "T1 is in two one-bit groups, '0.8:T1,T2' and '0.9:0.75-0.85'"},
        {"all and a group", nullptr, {"0.8", "0.9:T3"}, "T3 is in two one-bit groups, '0.8' and '0.9:T3'"},
        {"group outside the chosen", "T1,T2", {"0.8:T3"}, "one bit '0.8:T3': 'T3' names no tool that is drilled"},
    };
    for (const RefusalCase& c : cases) {
        CMachinePlan plan;
        std::string problem;
        EXPECT_FALSE(Plan(FileText(), c.tools, c.oneBits, CMachineSetup(), plan, problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_TRUE(plan.m_blocks.empty()) << c.name;
    }
}

// Holes before any tool selection have no bit: drilling them with whatever
// is in the spindle would make holes of a size the file never said.
TEST(MachineJob, HolesWithoutToolAreRefusedUnlessLeftOut)
{
    const std::string text = "M48\nMETRIC\nT1C0.8\n%\nX1.0Y1.0\nX2.0Y1.0\nT1\nX3.0Y3.0\nM30\n";
    CMachinePlan plan;
    std::string problem;
    EXPECT_FALSE(Plan(text, nullptr, {}, CMachineSetup(), plan, problem));
    EXPECT_EQ(problem, "line 5: 2 holes come before the file selects a tool, so which bit drills them is not known");
    EXPECT_FALSE(
        Plan("M48\nMETRIC\nT1C0.8\n%\nT1\nX3.0Y3.0\nT0\nX1.0Y1.0\nM30\n", nullptr, {}, CMachineSetup(), plan, problem));
    EXPECT_EQ(problem, "line 8: 1 hole comes before the file selects a tool, so which bit drills it is not known");
    // No entry names them, not even a range that takes in their diameter 0.
    for (const char* tools : {"T1", "0.0-1.0"}) {
        ASSERT_TRUE(Plan(text, tools, {}, CMachineSetup(), plan, problem)) << problem;
        EXPECT_EQ(plan.m_holes.GetSize(), 1) << tools;
        EXPECT_EQ(plan.m_notes, std::vector<std::string>{"not drilled: 2 holes without a tool"}) << tools;
    }
}

TEST(MachineJob, NothingToDrillIsRefused)
{
    CMachinePlan plan;
    std::string problem;
    EXPECT_FALSE(Plan("M48\nMETRIC\n%\nM30\n", nullptr, {}, CMachineSetup(), plan, problem));
    EXPECT_EQ(problem, "no holes to drill");
}

// Beyond 10 m of the origin, after the mirror and the offset, no machine
// reaches: the refusal names the file's line.
TEST(MachineJob, PositionsBeyondTenMetresAreRefusedWithTheirLine)
{
    const struct {
        const char* name;
        std::string text;
        double mirror, offsetX;
        const char* problem;
    } cases[] = {
        {"in the file", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nX99999999999.9Y0\nM30\n", NAN, 0.0,
         "line 7: a position at X99999999999.9 Y0 mm on the machine lies beyond 10 m of its origin"},
        {"after the offset", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nX9999.0Y0\nM30\n", NAN, 2.0,
         "line 7: a position at X10001 Y0 mm on the machine lies beyond 10 m of its origin"},
        {"after the mirror", "M48\nMETRIC\nT1C0.8\n%\nT1\nX-5000.0Y1.0\nM30\n", 5000.0, 0.0,
         "line 6: a position at X15000 Y1 mm on the machine lies beyond 10 m of its origin"},
        {"a slot's end", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0G85X1.0Y10001.0\nM30\n", NAN, 0.0,
         "line 6: a position at X1 Y10001 mm on the machine lies beyond 10 m of its origin"},
    };
    for (const auto& c : cases) {
        CMachineSetup setup;
        setup.m_bMirror = !std::isnan(c.mirror);
        setup.m_dMirrorX = std::isnan(c.mirror) ? 0.0 : c.mirror;
        setup.m_dOffsetX = c.offsetX;
        setup.m_dMill = 0.8;
        CMachinePlan plan;
        std::string problem;
        EXPECT_FALSE(Plan(c.text, nullptr, {}, setup, plan, problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
    }
}

// The bits of the README's hobby set against the tools of a board: the
// nearest bit within the tolerance, the larger of two as near, bit k as T<k>,
// tools on one bit in one block.
TEST(MachineJob, EachHoleTakesTheNearestBitWithinTheTolerance)
{
    const std::string text = "M48\nMETRIC\nT1C0.75\nT2C0.9\nT3C1.05\nT4C0.82\nT5C1.3\n%\n"
                             "T1\nX1.0Y1.0\nT2\nX2.0Y2.0\nT3\nX3.0Y3.0\nT4\nX4.0Y4.0\nT5\nX5.0Y5.0\nM30\n";
    CMachineSetup setup;
    std::string problem;
    ASSERT_TRUE(ParseBits("0.6,0.8,1.0,1.2", setup.m_vdBits, problem)) << problem;
    CMachinePlan plan;
    // 1.3 mm is 0.1 from 1.2: within.
    ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
    // 0.75 -> 0.8; 0.9 -> 1.0 (0.8 as near); 1.05 -> 1.0; 0.82 -> 0.8; 1.3 -> 1.2.
    const std::vector<ToolSummary> expected = Tools({
        {2, 0.8, {{1.0, 1.0}, {4.0, 4.0}}},
        {3, 1.0, {{2.0, 2.0}, {3.0, 3.0}}},
        {4, 1.2, {{5.0, 5.0}}},
    });
    EXPECT_TRUE(SameTools(SummarizeTools(plan.m_holes), expected)) << DescribeTools(SummarizeTools(plan.m_holes));
    EXPECT_EQ(plan.m_blocks[0].m_strServes, "T1 0.750 mm, T4 0.820 mm");
    EXPECT_EQ(plan.m_blocks[1].m_strServes, "T2 0.900 mm, T3 1.050 mm");

    setup.m_dBitTolerance = 0.05;
    EXPECT_FALSE(Plan(text, nullptr, {}, setup, plan, problem));
    EXPECT_EQ(problem, "no bit within 0.05 mm drills T2 0.900 mm (1 hole), T5 1.300 mm (1 hole): give a bit of "
                       "that size in --bits, or --mill D to mill them");
    setup.m_dMill = 1.0; // mills the 1.3 mm hole, but not the 0.9 mm one
    EXPECT_FALSE(Plan(text, nullptr, {}, setup, plan, problem));
    EXPECT_EQ(problem, "no bit within 0.05 mm drills T2 0.900 mm (1 hole), and the 1.000 mm mill is not smaller");
}

TEST(ParseBits, TakesDiametersOnce)
{
    std::vector<double> bits;
    std::string problem;
    ASSERT_TRUE(ParseBits("0.6,1.,0.8", bits, problem)) << problem;
    EXPECT_EQ(bits, (std::vector<double>{0.6, 1.0, 0.8}));
    for (const char* refused : {"", "0.6,", ",0.6", "0.6,0.6", "0", "21", "x", "0.6;0.8", "-0.8"})
        EXPECT_FALSE(ParseBits(refused, bits, problem)) << refused;
    EXPECT_FALSE(ParseBits("0.8,0.80", bits, problem));
    EXPECT_EQ(problem, "the 0.80 mm bit is listed twice");
}

// Holes no bit fits and holes from --mill-from are milled; slots and routes
// go to the mill where they are at least its width less the tolerance, else
// to the nearest bit, else the line is named; the mill comes after the bits.
TEST(MachineJob, TheMillTakesWhatNoBitFits)
{
    const std::string text = "M48\nMETRIC\nT1C0.8\nT2C2.2\nT3C3.2\nT4C0.95\nT5C0.4\n%\n"
                             "T2\nX10.0Y10.0\nT1\nX1.0Y1.0\nT3\nX20.0Y20.0\nT4\nX0Y5.0G85X3.0Y5.0\n"
                             "T5\nX0Y8.0G85X3.0Y8.0\nM30\n";
    CMachineSetup setup;
    std::string problem;
    ASSERT_TRUE(ParseBits("0.4,0.8", setup.m_vdBits, problem)) << problem;
    setup.m_dMill = 1.0;
    CMachinePlan plan;
    ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
    ASSERT_EQ(plan.m_blocks.size(), 3u);
    // T1 (the 0.8 bit), T5's slot (the 0.4 bit), then the mill: the holes
    // of 2.2 and 3.2 mm in file order and the 0.95 mm slot.
    EXPECT_EQ(plan.m_blocks[0].m_nTool, 2);
    EXPECT_EQ(plan.m_blocks[1].m_nTool, 1);
    EXPECT_EQ(plan.m_blocks[1].m_paths.size(), 1u);
    const CMachineBlock& mill = plan.m_blocks[2];
    EXPECT_TRUE(mill.m_bMill);
    EXPECT_EQ(mill.m_nTool, 3);
    EXPECT_EQ(mill.m_vdMilled, (std::vector<double>{2.2, 3.2}));
    ASSERT_EQ(mill.m_paths.size(), 1u);
    EXPECT_EQ(mill.m_paths[0].m_dWidth, 0.95);
    EXPECT_EQ(mill.m_paths[0].m_nLine, 15u);

    setup.m_dMillFrom = 1.5; // the same here; and the 0.8 bit still drills T1
    ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
    EXPECT_EQ(plan.m_blocks.back().m_vdMilled.size(), 2u);
    setup.m_vdBits = {0.4, 0.8, 2.2};
    ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
    EXPECT_EQ(plan.m_blocks.back().m_vdMilled.size(), 2u) << "--mill-from mills the 2.2 mm hole all the same";
    setup.m_dMillFrom = 0.0;
    ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
    EXPECT_EQ(plan.m_blocks.back().m_vdMilled.size(), 1u);

    setup.m_vdBits = {0.8}; // nothing cuts the 0.4 mm slot
    EXPECT_FALSE(Plan(text, nullptr, {}, setup, plan, problem));
    EXPECT_EQ(problem, "line 18: no cutter for the 0.400 mm wide cut: no bit within 0.1 mm, and the 1.000 mm mill "
                       "is wider");
}

TEST(MachineJob, OrderOfTheBitsTheMillLast)
{
    const std::string text = "M48\nMETRIC\nT1C1.0\nT2C0.6\nT3C0.8\nT4C3.0\n%\n"
                             "T4\nX9.0Y9.0\nT1\nX1.0Y1.0\nT2\nX2.0Y2.0\nT3\nX3.0Y3.0\nM30\n";
    const struct {
        EBlockOrder order;
        std::vector<double> diameters;
    } cases[] = {
        {EBlockOrder::File, {1.0, 0.6, 0.8, 1.2}},
        {EBlockOrder::SmallFirst, {0.6, 0.8, 1.0, 1.2}},
        {EBlockOrder::LargeFirst, {1.0, 0.8, 0.6, 1.2}},
    };
    for (const auto& c : cases) {
        CMachineSetup setup;
        setup.m_order = c.order;
        setup.m_dMill = 1.2;
        setup.m_dMillFrom = 2.0; // without --bits each tool has its bit: the 3 mm hole is milled only so
        CMachinePlan plan;
        std::string problem;
        ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
        std::vector<double> diameters;
        for (const CMachineBlock& block : plan.m_blocks)
            diameters.push_back(block.m_dDiameter);
        EXPECT_EQ(diameters, c.diameters);
        EXPECT_EQ(plan.m_blocks.back().m_nTool, 5); // above the file's highest
    }
}

// Routes come with their arcs as the reading gives them (I and J, or the
// radius A); a mirror turns an arc's direction; an arc whose centre is not
// known, or whose end is off its circle, is refused with its line.
TEST(MachineJob, RoutesKeepTheirArcs)
{
    const std::string text = "M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0Y0\nM15\nG01X10.0Y0\nG03X20.0Y0I5.0J0\n"
                             "G02X30.0Y0A5.0\nM16\nG05\nM30\n";
    CMachineSetup setup;
    setup.m_dMill = 1.0;
    CMachinePlan plan;
    std::string problem;
    ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
    ASSERT_EQ(plan.m_blocks.size(), 1u);
    ASSERT_EQ(plan.m_blocks[0].m_paths.size(), 1u);
    const std::vector<CCutSegment>& s = plan.m_blocks[0].m_paths[0].m_segments;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].m_move, ECutMove::Line);
    EXPECT_EQ(s[1].m_move, ECutMove::ArcCCW);
    EXPECT_EQ(s[1].m_ptCentre.x, 15.0);
    EXPECT_EQ(s[1].m_ptCentre.y, 0.0);
    EXPECT_EQ(s[2].m_move, ECutMove::ArcCW);
    EXPECT_EQ(s[2].m_ptCentre.x, 25.0);
    EXPECT_EQ(s[2].m_ptCentre.y, 0.0);
    EXPECT_EQ(s[2].m_nLine, 9u);

    setup.m_bMirror = true; // about X = 0
    ASSERT_TRUE(Plan(text, nullptr, {}, setup, plan, problem)) << problem;
    const std::vector<CCutSegment>& m = plan.m_blocks[0].m_paths[0].m_segments;
    EXPECT_EQ(m[1].m_move, ECutMove::ArcCW);
    EXPECT_EQ(m[1].m_ptCentre.x, -15.0);
    EXPECT_EQ(m[1].m_ptCentre.y, 0.0);

    setup.m_bMirror = false;
    const struct {
        const char* line;
        const char* problem;
    } refused[] = {
        {"G03X20.0Y0\n", "line 9: an arc without its centre (I and J, or a radius A of at least half the chord)"},
        {"G03X20.0Y0A4.0\n", "line 9: an arc without its centre (I and J, or a radius A of at least half the chord)"},
        {"G03X20.0Y0I6.0J0\n", "line 9: the arc's end lies 2.0000 mm off the circle through its start"},
    };
    for (const auto& c : refused) {
        const std::string bad =
            "M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0Y0\nM15\nG01X10.0Y0\n" + std::string(c.line) + "M16\nG05\nM30\n";
        EXPECT_FALSE(Plan(bad, nullptr, {}, setup, plan, problem)) << c.line;
        EXPECT_EQ(problem, c.problem) << c.line;
    }
}

} // namespace
