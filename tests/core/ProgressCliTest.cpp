// pertolan-cli's progress as a person at a terminal, a script and a log see
// it: the commands' output on a terminal is what a pipe gets, a long
// --improve shows its line and leaves the summary as it is, and where no
// terminal is nothing is added unless --progress asks.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "TestSupport.h"
#include "tests/support/DrillWriter.h"
#include "tests/support/TestCases.h"

namespace {

std::string WriteJob(const CScratchDir& dir, const std::string& name, int tools, int pointsPerTool)
{
    std::mt19937 random(7);
    CDrillData job;
    for (int t = 0; t < tools; ++t) {
        CDrillTool tool(t + 1, 0.6 + 0.2 * t);
        for (int j = 0; j < pointsPerTool; ++j)
            tool.Add(CDrillPoint(double(random() % 400000) * 0.001, double(random() % 300000) * 0.001));
        job.AddTool(tool);
    }
    const std::string path = dir.Path() + "/" + name;
    std::string problem;
    if (WriteDrillFile(job, path, false, problem) != WriteResult::Written)
        ADD_FAILURE() << problem;
    return path;
}

// A million random holes in one tool, whose local search takes a few
// seconds on all of 15 cores (the tests that run it are ProgressLongRun,
// which CTest runs alone): --improve=1 runs its whole second, and a
// search without a limit still runs when the line appears. Written with
// decimal points, which every reading reads alike, and without the writer's
// exact shortest decimals, which would take longer than the runs.
std::string WriteLongJob(const CScratchDir& dir)
{
    std::mt19937 random(7);
    std::string text = "M48\nMETRIC\nT1C0.600\n%\nT1\n";
    auto millimetres = [&](unsigned thousandths) {
        const std::string fraction = std::to_string(1000 + thousandths % 1000).substr(1);
        return std::to_string(thousandths / 1000) + "." + fraction;
    };
    for (int j = 0; j < 1000000; ++j)
        text += "X" + millimetres(random() % 400000) + "Y" + millimetres(random() % 300000) + "\n";
    return dir.Write("long.drl", text + "M30\n");
}

// What a search that the time limit stopped prints, its figures taken out.
const std::vector<std::string> kStoppedSummary = {
    "travel in file order # mm",           "travel greedy # mm", "travel optimized # mm",
    "search stopped when the time was up", "saving # %",
};

// The rows of a summary with its figures taken out: what stays the same
// from one time-limited search to the next.
std::vector<std::string> Labels(const std::vector<std::string>& rows)
{
    std::vector<std::string> labels;
    for (const std::string& row : rows)
        labels.push_back(std::regex_replace(row, std::regex(" +[-0-9.]+ "), " # "));
    return labels;
}

struct ShortCase : NamedCase {
    std::vector<std::string> args; // after the program; IN and OUT stand for the files
};

class ShortRunTest : public testing::TestWithParam<ShortCase>
{};

// A short run on a terminal prints exactly what it prints into a pipe, and
// puts nothing on standard error.
TEST_P(ShortRunTest, TerminalGetsWhatAPipeGets)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    CScratchDir dir;
    const std::string in = WriteJob(dir, "in.drl", 3, 50);
    auto argv = [&](const std::string& out) {
        std::vector<std::string> args = {CLI_PATH};
        for (const std::string& a : GetParam().args)
            args.push_back(a == "IN" ? in : a == "OUT" ? dir.Path() + "/" + out : a);
        return args;
    };
    const ProcessResult piped = RunProgram(argv("piped.out"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    const TerminalRun both = RunOnTerminal(argv("both.out"));
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.bytes, piped.out);
    const TerminalRun errOnly = RunOnTerminal(argv("err.out"), TerminalSetup{false, 80, false, {}});
    EXPECT_EQ(errOnly.out, piped.out);
    EXPECT_EQ(errOnly.bytes, "");
}

const ShortCase kShortCases[] = {
    {{"Dump"}, {"dump", "IN"}},
    {{"DumpOptimizedAsWindow"}, {"dump", "IN", "--optimize", "--as-window"}},
    {{"Info"}, {"info", "IN"}},
    {{"Render"}, {"render", "IN", "-o", "OUT"}},
    {{"Optimize"}, {"optimize", "IN", "-o", "OUT"}},
    {{"OptimizeGreedy"}, {"optimize", "IN", "-o", "OUT", "--greedy"}},
};

INSTANTIATE_TEST_SUITE_P(ProgressCli, ShortRunTest, testing::ValuesIn(kShortCases), CaseName());

// A second of --improve on a terminal: the line shows the time and the
// limit, stays within the terminal's width, is redrawn at most ten times a
// second and is erased, so that the screen holds the summary alone, in the
// same words as a pipe gets it.
TEST(ProgressLongRun, ImproveShowsItsLineThenTheSummary)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    CScratchDir dir;
    const std::string in = WriteLongJob(dir);
    const TerminalRun run = RunOnTerminal({CLI_PATH, "optimize", in, "-o", dir.Path() + "/out.drl", "--improve=1"},
                                          TerminalSetup{true, 100, false, {}});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.bytes.find("\rimproving: 0:00 of 0:01, 0:01 left"), std::string::npos) << run.bytes;
    size_t draws = 0;
    for (size_t at = run.bytes.find("\r"); at != std::string::npos; at = run.bytes.find("\r", at + 1))
        if (at + 1 < run.bytes.size() && std::isalpha((unsigned char)run.bytes[at + 1]) &&
            run.bytes.compare(at + 1, 6, "travel") != 0 && run.bytes.compare(at + 1, 6, "saving") != 0)
            ++draws;
    EXPECT_LE(double(draws), 10.0 * run.seconds + 1.0);
    CScreen screen(100);
    screen.Feed(run.bytes);
    EXPECT_FALSE(screen.ReachedLastColumn());

    const ProcessResult piped = RunProgram({CLI_PATH, "optimize", in, "-o", dir.Path() + "/piped.drl", "--improve=1"});
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(Labels(screen.Rows()), kStoppedSummary);
    EXPECT_EQ(Labels(TextRows(piped.out)), kStoppedSummary);
}

TEST(ProgressLongRun, QuietShowsNothingOnATerminal)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    CScratchDir dir;
    const std::string in = WriteLongJob(dir);
    const TerminalRun run =
        RunOnTerminal({CLI_PATH, "optimize", in, "-o", dir.Path() + "/out.drl", "--improve=1", "--quiet"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.bytes.find('\r'), std::string::npos) << run.bytes;
    EXPECT_EQ(Labels(TextRows(run.bytes)), kStoppedSummary);
}

// Ctrl-C typed while the line shows: the terminal's "^C" goes with the
// line, the message says what happens, and the summary follows as usual.
TEST(ProgressLongRun, CtrlCLeavesTheMessageAndTheSummary)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    CScratchDir dir;
    const std::string in = WriteLongJob(dir);
    TerminalSetup setup;
    bool typed = false;
    setup.typist = [&](const std::string& shown) {
        if (typed || shown.find("\rimproving: ") == std::string::npos)
            return std::string();
        typed = true;
        return std::string("\x03");
    };
    const TerminalRun run =
        RunOnTerminal({CLI_PATH, "optimize", in, "-o", dir.Path() + "/out.drl", "--improve"}, setup);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(typed) << run.bytes;
    EXPECT_NE(run.bytes.find("^C"), std::string::npos) << run.bytes;
    // Before the message the row is blank again, the echo erased too.
    CScreen before(80);
    before.Feed(run.bytes.substr(0, run.bytes.find("pertolan-cli: interrupted")));
    EXPECT_TRUE(before.Rows().empty()) << run.bytes;
    CScreen screen(80);
    screen.Feed(run.bytes);
    const std::vector<std::string> expected = {
        "pertolan-cli: interrupted: the search stopped; writing the best order found so far",
        "travel in file order # mm",
        "travel greedy # mm",
        "travel optimized # mm",
        "search stopped by the interrupt",
        "saving # %",
    };
    EXPECT_EQ(Labels(screen.Rows()), expected) << run.bytes;
}

// --progress into a log: whole lines of the steps, at most one a second.
TEST(ProgressLongRun, ProgressOptionGivesPlainLines)
{
    CScratchDir dir;
    const std::string in = WriteLongJob(dir);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run =
        RunProgram({CLI_PATH, "optimize", in, "-o", dir.Path() + "/out.drl", "--improve=1.5", "--progress"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Labels(TextRows(run.out)), kStoppedSummary);
    ASSERT_FALSE(run.err.empty());
    ASSERT_EQ(run.err.back(), '\n');
    const std::vector<std::string> lines = TextRows(run.err);
    EXPECT_LE(double(lines.size()), std::floor(seconds) + 1.0);
    const std::regex step("pertolan-cli: ((loading|reading): [0-9]+ % \\([0-9.]+ of [0-9.]+ MB\\)|"
                          "optimising: [0-9]+ % \\([0-9]+ of 1000000 holes\\)|"
                          "improving: [0-9]:[0-9]{2} of 0:02, [0-9]:[0-9]{2} left(, travel [-+][0-9.]+ % "
                          "\\([0-9]+ of [0-9]+ mm\\))?(, [0-9]+ % done)?(, Ctrl-C ends it early)?|"
                          "writing: [0-9]:[0-9]{2})");
    bool improving = false;
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, step)) << line;
        improving = improving || line.find("improving") != std::string::npos;
    }
    EXPECT_TRUE(improving) << run.err;
}

// --quiet silences warnings too; errors still show.
TEST(ProgressCli, QuietSilencesWarnings)
{
    CScratchDir dir;
    const std::string empty = dir.Write("empty.drl", "M48\nMETRIC\n%\nM30\n");
    const ProcessResult warned = RunProgram({CLI_PATH, "info", empty});
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.err.find("warning: no holes found"), std::string::npos) << warned.err;
    const ProcessResult quiet = RunProgram({CLI_PATH, "info", empty, "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, warned.out);
    const ProcessResult failed = RunProgram({CLI_PATH, "info", dir.Path() + "/missing.drl", "--quiet"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("no such file"), std::string::npos) << failed.err;
}

TEST(ProgressCli, QuietAndProgressExcludeEachOther)
{
    CScratchDir dir;
    const std::string in = WriteJob(dir, "in.drl", 1, 5);
    const ProcessResult run = RunProgram({CLI_PATH, "info", in, "--quiet", "--progress"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
}

} // namespace
