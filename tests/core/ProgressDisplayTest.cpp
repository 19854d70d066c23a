// The progress display: its texts, and what a terminal, a log and a pipe get
// from it while a step of known length runs (tests/core/ProgressDemo.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "TestSupport.h"
#include "cli/Progress.h"
#include "tests/support/TestCases.h"

namespace {

// clang-format off
struct ClockCase : NamedCase {
    double seconds;
    bool roundUp;
    const char* text;
};
const ClockCase kClockCases[] = {
    {"Zero",              0.0,    false, "0:00"},
    {"BelowAMinute",      59.9,   false, "0:59"},
    {"Minutes",           425.0,  false, "7:05"},
    {"Hours",             3723.0, false, "1:02:03"},
    // A limit or a time left that has not fully passed never reads 0:00.
    {"PartSecondRoundsUp", 0.2,   true,  "0:01"},
    {"WholeSecondStays",   23.0,  true,  "0:23"},
    {"NegativeIsZero",    -3.0,   true,  "0:00"},
};
// clang-format on

class ClockTest : public testing::TestWithParam<ClockCase>
{};

TEST_P(ClockTest, Formats)
{
    EXPECT_EQ(FormatClock(GetParam().seconds, GetParam().roundUp), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Progress, ClockTest, testing::ValuesIn(kClockCases), CaseName());

// A narrow line keeps whole parts, the most important first; a first part
// too long for the line is cut to it.
TEST(ProgressText, FitsWholePartsIntoTheWidth)
{
    const std::vector<std::string> parts = {"improving: 0:07", "travel -6.2 %", "34 % done"};
    EXPECT_EQ(FitParts(parts, 100), "improving: 0:07, travel -6.2 %, 34 % done");
    EXPECT_EQ(FitParts(parts, 41), "improving: 0:07, travel -6.2 %, 34 % done");
    EXPECT_EQ(FitParts(parts, 40), "improving: 0:07, travel -6.2 %");
    EXPECT_EQ(FitParts(parts, 16), "improving: 0:07");
    EXPECT_EQ(FitParts(parts, 9), "improving");
}

// Per cents round down, so that 100 % means done; a count that falls back
// is a second pass over the file.
TEST(ProgressText, CountsAndBytes)
{
    std::atomic<int64_t> count{999};
    CProgressStep items = CProgressStep::Count("optimising", count, 1000, "holes");
    EXPECT_EQ(items.Describe(1.0), std::vector<std::string>{"optimising: 99 % (999 of 1000 holes)"});
    count = 1000;
    EXPECT_EQ(items.Describe(1.0), std::vector<std::string>{"optimising: 100 % (1000 of 1000 holes)"});

    std::atomic<uint64_t> bytes{12300000};
    CProgressStep reading = CProgressStep::Bytes("reading", bytes, 45600000);
    EXPECT_EQ(reading.Describe(1.0), std::vector<std::string>{"reading: 26 % (12.3 of 45.6 MB)"});
    bytes = 1000000;
    EXPECT_EQ(reading.Describe(2.0), std::vector<std::string>{"reading again: 2 % (1.0 of 45.6 MB)"});

    CProgressStep drawing = CProgressStep::Plain("drawing");
    EXPECT_EQ(drawing.Describe(3.7), std::vector<std::string>{"drawing: 0:03"});
}

TEST(ProgressText, Improving)
{
    CImproveProgress progress;
    std::atomic<bool> stop{false};
    CProgressStep limited = CProgressStep::Improve(progress, 30.0, &stop);
    // Before the search has stored its figures there is no travel to show.
    EXPECT_EQ(limited.Describe(0.6),
              (std::vector<std::string>{"improving: 0:00 of 0:30, 0:30 left", "Ctrl-C ends it early"}));
    progress.m_dGreedyTravel = 2678904.627;
    progress.m_dBestTravel = 2512345.2;
    progress.m_nPoints = 600;
    progress.m_nPointsDone = 209;
    EXPECT_EQ(limited.Describe(7.2),
              (std::vector<std::string>{"improving: 0:07 of 0:30, 0:23 left", "travel -6.2 % (2512345 of 2678905 mm)",
                                        "34 % done", "Ctrl-C ends it early"}));
    // Past the limit the search is finishing its last move.
    EXPECT_EQ(limited.Describe(30.4)[0], "improving: 0:30 of 0:30, 0:00 left");
    stop = true;
    EXPECT_EQ(limited.Describe(8.0),
              (std::vector<std::string>{"improving: interrupted", "writing the best order found so far",
                                        "a second Ctrl-C aborts"}));

    // No limit, no count of the work yet, no Ctrl-C handling; an overflowed
    // travel shows no figures.
    CImproveProgress one;
    one.m_dGreedyTravel = std::numeric_limits<double>::infinity();
    one.m_dBestTravel = std::numeric_limits<double>::infinity();
    CProgressStep unlimited = CProgressStep::Improve(one, 0.0, nullptr);
    EXPECT_EQ(unlimited.Describe(65.0), std::vector<std::string>{"improving: 1:05"});
}

// clang-format off
struct ShowCase : NamedCase {
    bool terminal, progress, quiet;
    EProgressShow show;
};
const ShowCase kShowCases[] = {
    {"Terminal",              true,  false, false, EProgressShow::Line},
    {"TerminalAskedForLines", true,  true,  false, EProgressShow::Line},
    {"TerminalQuiet",         true,  false, true,  EProgressShow::None},
    {"Pipe",                  false, false, false, EProgressShow::None},
    {"PipeAskedForLines",     false, true,  false, EProgressShow::Lines},
    {"PipeQuiet",             false, false, true,  EProgressShow::None},
};
// clang-format on

class ShowTest : public testing::TestWithParam<ShowCase>
{};

TEST_P(ShowTest, Chooses)
{
    const ShowCase& c = GetParam();
    EXPECT_EQ(ChooseProgressShow(c.terminal, c.progress, c.quiet), c.show);
}

INSTANTIATE_TEST_SUITE_P(Progress, ShowTest, testing::ValuesIn(kShowCases), CaseName());

const std::string kDemo = PROGRESS_DEMO_PATH;
const std::string kSummary = "counted 1000\n";
const std::regex kCountingLine("counting: [0-9]+ % \\([0-9]+ of 1000 items\\)");

// The texts drawn on the terminal: each draw is a carriage return and the
// text, then spaces over a longer old text and backspaces back.
std::vector<std::string> Draws(const std::string& bytes, const std::string& label)
{
    std::vector<std::string> draws;
    for (size_t at = bytes.find("\r" + label); at != std::string::npos; at = bytes.find("\r" + label, at + 1)) {
        const size_t end = bytes.find_first_of("\r\n", at + 1);
        std::string text = bytes.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        text = text.substr(0, text.find_last_not_of(" \b") + 1);
        draws.push_back(text);
    }
    return draws;
}

// Under half a second of work nothing shows: the terminal gets exactly what
// a pipe gets.
TEST(ProgressTerminal, ShortStepShowsNothing)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    const TerminalRun run = RunOnTerminal({kDemo, "100"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.bytes, kSummary);
}

// A long step's line appears, is redrawn at most ten times a second, stays
// inside the line, and is gone when the summary comes.
TEST(ProgressTerminal, LongStepIsShownThenErased)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    const TerminalRun run = RunOnTerminal({kDemo, "1500"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> draws = Draws(run.bytes, "counting");
    ASSERT_FALSE(draws.empty()) << run.bytes;
    EXPECT_LE(double(draws.size()), 10.0 * run.seconds + 1.0);
    for (const std::string& draw : draws)
        EXPECT_TRUE(std::regex_match(draw, kCountingLine)) << draw;
    CScreen screen(80);
    screen.Feed(run.bytes);
    EXPECT_EQ(screen.Rows(), TextRows(kSummary));
    EXPECT_FALSE(screen.ReachedLastColumn());
    // Only the summary ever reaches a second row.
    EXPECT_EQ(run.bytes.find('\n'), run.bytes.size() - 1);
}

// On a narrow terminal the line is cut short of the last column, where it
// would wrap and could no longer be erased.
TEST(ProgressTerminal, NarrowTerminalKeepsTheLineInside)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    const TerminalRun run = RunOnTerminal({kDemo, "1500"}, TerminalSetup{true, 20, false, {}});
    EXPECT_FALSE(Draws(run.bytes, "counting").empty()) << run.bytes;
    CScreen screen(20);
    screen.Feed(run.bytes);
    EXPECT_FALSE(screen.ReachedLastColumn());
    EXPECT_EQ(screen.Rows(), TextRows(kSummary));
}

// A message during the step goes on a row of its own, not after the line.
TEST(ProgressTerminal, MessageGoesAboveTheLine)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    const TerminalRun run = RunOnTerminal({kDemo, "--message", "1500"});
    ASSERT_FALSE(Draws(run.bytes, "counting").empty()) << run.bytes;
    CScreen screen(80);
    screen.Feed(run.bytes);
    EXPECT_EQ(screen.Rows(), TextRows("pertolan-cli: halfway\n" + kSummary));
}

// A background job's line would land among what the person types at the
// shell: it shows none.
TEST(ProgressTerminal, BackgroundJobShowsNothing)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    TerminalSetup setup;
    setup.background = true;
    const TerminalRun run = RunOnTerminal({kDemo, "1000"}, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.bytes, kSummary);
}

TEST(ProgressTerminal, QuietShowsNothing)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    const TerminalRun run = RunOnTerminal({kDemo, "--quiet", "1000"});
    EXPECT_EQ(run.bytes, kSummary);
}

// Standard output on a pipe and standard error on the terminal: the pipe
// gets the summary alone, the terminal a line that it is left without.
TEST(ProgressTerminal, OnlyStandardErrorOnTheTerminal)
{
    PERTOLAN_NEEDS_PSEUDO_TERMINAL();
    const TerminalRun run = RunOnTerminal({kDemo, "1000"}, TerminalSetup{false, 80, false, {}});
    EXPECT_EQ(run.out, kSummary);
    EXPECT_FALSE(Draws(run.bytes, "counting").empty()) << run.bytes;
    CScreen screen(80);
    screen.Feed(run.bytes);
    EXPECT_TRUE(screen.Rows().empty());
}

TEST(ProgressLog, NothingWhereNoTerminalIs)
{
    const ProcessResult run = RunProgram({kDemo, "1000"});
    EXPECT_EQ(run.out, kSummary);
    EXPECT_EQ(run.err, "");
}

// --progress where no terminal is: whole lines, at most one a second, their
// counts never falling.
TEST(ProgressLog, ProgressOptionGivesPlainLines)
{
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = RunProgram({kDemo, "--progress", "2500"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.out, kSummary);
    ASSERT_FALSE(run.err.empty());
    ASSERT_EQ(run.err.back(), '\n');
    const std::vector<std::string> lines = TextRows(run.err);
    EXPECT_LE(double(lines.size()), std::floor(seconds) + 1.0);
    int last = -1;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(
            std::regex_match(line, match, std::regex("pertolan-cli: counting: [0-9]+ % \\(([0-9]+) of 1000 items\\)")))
            << line;
        const int count = std::stoi(match[1]);
        EXPECT_GE(count, last);
        last = count;
    }
}

} // namespace
