// The job a program drills: tool lists, one-bit groups, tool numbers and
// placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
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

// Runs PrepareMachineJob with the setup made of --tools and --one-bit texts.
bool Prepare(const CDrillData& fileJob, const char* tools, std::vector<const char*> oneBits, CMachineSetup setup,
             CDrillData& job, std::vector<std::string>& notes, std::string& problem)
{
    if (tools) {
        std::string parseProblem;
        EXPECT_TRUE(ParseToolPatterns(tools, setup.m_tools, parseProblem)) << parseProblem;
    }
    for (const char* text : oneBits) {
        COneBitGroup group;
        std::string parseProblem;
        EXPECT_TRUE(ParseOneBit(text, group, parseProblem)) << parseProblem;
        setup.m_oneBits.push_back(group);
    }
    return PrepareMachineJob(fileJob, setup, job, notes, problem);
}

std::vector<ToolSummary> Tools(std::vector<ToolSummary> tools)
{
    return tools;
}

TEST(MachineJob, EveryToolByDefaultUnchanged)
{
    CDrillData file, job;
    FillFileJob(file);
    std::vector<std::string> notes;
    std::string problem;
    ASSERT_TRUE(Prepare(file, nullptr, {}, CMachineSetup(), job, notes, problem)) << problem;
    EXPECT_TRUE(SameTools(SummarizeTools(job), SummarizeTools(file))) << DescribeTools(SummarizeTools(job));
    EXPECT_TRUE(notes.empty());
}

TEST(MachineJob, ChosenToolsKeepFileOrderAndTheRestIsNoted)
{
    CDrillData file, job;
    FillFileJob(file);
    std::vector<std::string> notes;
    std::string problem;
    ASSERT_TRUE(Prepare(file, "T4,T1", {}, CMachineSetup(), job, notes, problem)) << problem;
    const std::vector<ToolSummary> expected = Tools({
        {1, 0.8, {{1.0, 10.0}, {-1.0, 0.5}}},
        {4, 0.85, {{4.0, 40.0}, {-4.0, 0.5}}},
    });
    EXPECT_TRUE(SameTools(SummarizeTools(job), expected)) << DescribeTools(SummarizeTools(job));
    EXPECT_EQ(notes,
              (std::vector<std::string>{"not drilled: T2 0.799 mm, 2 holes", "not drilled: T3 1.000 mm, 2 holes"}));
}

// A group stands where its first member stood, under that member's number,
// with the bit's diameter and the members' holes in tool order.
TEST(MachineJob, OneBitGroupsBecomeOneBlockEach)
{
    CDrillData file, job;
    FillFileJob(file);
    std::vector<std::string> notes;
    std::string problem;
    ASSERT_TRUE(Prepare(file, nullptr, {"0.8:T4,T2", "1.1:1.0"}, CMachineSetup(), job, notes, problem)) << problem;
    const std::vector<ToolSummary> expected = Tools({
        {1, 0.8, {{1.0, 10.0}, {-1.0, 0.5}}},
        {2, 0.8, {{2.0, 20.0}, {-2.0, 0.5}, {4.0, 40.0}, {-4.0, 0.5}}},
        {3, 1.1, {{3.0, 30.0}, {-3.0, 0.5}}},
    });
    EXPECT_TRUE(SameTools(SummarizeTools(job), expected)) << DescribeTools(SummarizeTools(job));
    EXPECT_EQ(notes, (std::vector<std::string>{"one 0.800 mm bit as T2 drills T2 0.799 mm, T4 0.850 mm",
                                               "one 1.100 mm bit as T3 drills T3 1.000 mm"}));
}

TEST(MachineJob, OneBitWithoutListTakesTheChosenTools)
{
    CDrillData file, job;
    FillFileJob(file);
    std::vector<std::string> notes;
    std::string problem;
    ASSERT_TRUE(Prepare(file, "T3,T2", {"0.9"}, CMachineSetup(), job, notes, problem)) << problem;
    const std::vector<ToolSummary> expected = Tools({{2, 0.9, {{2.0, 20.0}, {-2.0, 0.5}, {3.0, 30.0}, {-3.0, 0.5}}}});
    EXPECT_TRUE(SameTools(SummarizeTools(job), expected)) << DescribeTools(SummarizeTools(job));
}

TEST(MachineJob, MirrorThenOffset)
{
    CDrillData file, job;
    FillFileJob(file);
    CMachineSetup setup;
    setup.m_bMirror = true;
    setup.m_dMirrorX = 10.0;
    setup.m_dOffsetX = 0.5;
    setup.m_dOffsetY = -2.0;
    std::vector<std::string> notes;
    std::string problem;
    ASSERT_TRUE(Prepare(file, "T1", {}, setup, job, notes, problem)) << problem;
    // X' = 2 * 10 - X + 0.5, Y' = Y - 2
    const std::vector<ToolSummary> expected = Tools({{1, 0.8, {{19.5, 8.0}, {21.5, -1.5}}}});
    EXPECT_TRUE(SameTools(SummarizeTools(job), expected)) << DescribeTools(SummarizeTools(job));
    EXPECT_EQ(job.m_ptMin.x, 19.5);
    EXPECT_EQ(job.m_ptMax.y, 8.0);
}

// T0 M6 unloads the spindle on LinuxCNC: the tool takes a number of its own
// with a tool changer, and keeps 0 where the operator changes bits.
TEST(MachineJob, ToolZeroIsRenumberedForAChanger)
{
    CDrillData file;
    FillFileJob(file);
    CDrillTool zero(0, 0.15);
    zero.Add(CDrillPoint(7.0, 7.0));
    file.AddTool(zero);
    for (const bool changer : {true, false}) {
        CMachineSetup setup;
        setup.m_bToolChanger = changer;
        CDrillData job;
        std::vector<std::string> notes;
        std::string problem;
        ASSERT_TRUE(Prepare(file, "T0,T3", {}, setup, job, notes, problem)) << problem;
        ASSERT_EQ(job.GetSize(), 2);
        EXPECT_EQ(job.GetTool(1)->m_nNumber, changer ? 5 : 0);
        const std::string renumbered = "the file's T0 is T5 here: T0 M6 would unload the spindle";
        EXPECT_EQ(std::count(notes.begin(), notes.end(), renumbered), changer ? 1 : 0);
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
    CDrillData file;
    FillFileJob(file);
    for (const RefusalCase& c : cases) {
        CDrillData job;
        FillKnownJob(job);
        const std::vector<ToolSummary> before = SummarizeTools(job);
        std::vector<std::string> notes;
        std::string problem;
        EXPECT_FALSE(Prepare(file, c.tools, c.oneBits, CMachineSetup(), job, notes, problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_TRUE(SameTools(SummarizeTools(job), before)) << c.name;
    }
}

// Holes before any tool selection (numbered -1 by the reading) have no bit:
// drilling them with whatever is in the spindle would make holes of a size
// the file never said.
TEST(MachineJob, HolesWithoutToolAreRefusedUnlessLeftOut)
{
    CDrillData file;
    CDrillTool none(-1, 0.0);
    none.Add(CDrillPoint(1.0, 1.0));
    none.Add(CDrillPoint(2.0, 1.0));
    file.AddTool(none);
    CDrillTool t1(1, 0.8);
    t1.Add(CDrillPoint(3.0, 3.0));
    file.AddTool(t1);

    CDrillData job;
    std::vector<std::string> notes;
    std::string problem;
    EXPECT_FALSE(Prepare(file, nullptr, {}, CMachineSetup(), job, notes, problem));
    EXPECT_EQ(problem, "2 holes come before the file selects a tool, so which bit drills them is not known");
    // No entry names them, not even a range that takes in their diameter 0.
    for (const char* tools : {"T1", "0.0-1.0"}) {
        notes.clear();
        ASSERT_TRUE(Prepare(file, tools, {}, CMachineSetup(), job, notes, problem)) << problem;
        EXPECT_EQ(job.GetSize(), 1) << tools;
        EXPECT_EQ(notes, std::vector<std::string>{"not drilled: 2 holes without a tool"}) << tools;
    }
}

TEST(MachineJob, NothingToDrillIsRefused)
{
    CDrillData file, job;
    std::vector<std::string> notes;
    std::string problem;
    EXPECT_FALSE(PrepareMachineJob(file, CMachineSetup(), job, notes, problem));
    EXPECT_EQ(problem, "no holes to drill");
}

TEST(MachineJob, HoleBeyondAnyMachineIsRefused)
{
    CDrillData file, job;
    CDrillTool t1(1, 0.8);
    t1.Add(CDrillPoint(1e308, 0.0));
    file.AddTool(t1);
    CMachineSetup setup;
    setup.m_bMirror = true;
    setup.m_dMirrorX = -1e308; // 2 * -1e308 overflows
    std::vector<std::string> notes;
    std::string problem;
    EXPECT_FALSE(PrepareMachineJob(file, setup, job, notes, problem));
    EXPECT_EQ(problem, "T1 has a hole beyond any machine");
}

} // namespace
