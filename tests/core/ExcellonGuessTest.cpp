// The digits a file leaves unstated, decided from its holes: the same
// decision in whatever order the file lists them (so that the write-back's
// OUT reads as its IN), and no decision from coordinates that follow no
// pitch, however many.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "tests/support/ExcellonText.h"
#include "tests/support/TestCases.h"

namespace {

struct CTextHole {
    long long x, y; // as written, integers
};

std::string DrillText(const char* units, const std::vector<CTextHole>& holes, const char* diameter = "0.800")
{
    std::string text = std::string("M48\n") + units + ",TZ\nT1C" + diameter + "\n%\nT1\n";
    for (const CTextHole& h : holes)
        text += "X" + std::to_string(h.x) + "Y" + std::to_string(h.y) + "\n";
    return text + "M30\n";
}

CExcellonReading Read(const std::string& text)
{
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonText(text, reading), EExcellonResult::Read) << reading.m_strError;
    return reading;
}

std::string FormatLine(const CExcellonReading& reading)
{
    const std::string description = DescribeReading(reading);
    return description.substr(0, description.find('\n'));
}

std::vector<std::pair<double, double>> SortedHoles(const CExcellonReading& reading)
{
    std::vector<std::pair<double, double>> holes;
    for (const CFileHole& h : reading.m_holes)
        holes.emplace_back(h.m_dX, h.m_dY);
    std::sort(holes.begin(), holes.end());
    return holes;
}

// The format line of the holes in file order, reversed and shuffled; all
// three must be the same, which is returned.
std::string FormatInEveryOrder(const char* units, std::vector<CTextHole> holes, const char* diameter = "0.800")
{
    const std::string inOrder = FormatLine(Read(DrillText(units, holes, diameter)));
    std::reverse(holes.begin(), holes.end());
    EXPECT_EQ(FormatLine(Read(DrillText(units, holes, diameter))), inOrder) << "reversed";
    std::shuffle(holes.begin(), holes.end(), std::mt19937(7));
    EXPECT_EQ(FormatLine(Read(DrillText(units, holes, diameter))), inOrder) << "shuffled";
    return inOrder;
}

} // namespace

// A 12-pin header at 2.54 mm written with two decimals (X1254 is 12.54 mm),
// its holes in an order whose steps are 3 or 8 pins. Counted between
// consecutive holes, no step fell on a pitch and the file read as 3.3;
// the write-back put the pins in a row, and OUT read as 3.2.
TEST(ExcellonGuess, AFileAndItsWriteBackReadInOneFormat)
{
    const std::string in = ReadWholeFile(std::string(TEST_DATA_DIR) + "/guess-order.drl");
    const CExcellonReading reading = Read(in);
    EXPECT_EQ(FormatLine(reading), "METRIC, trailing zeros, format guessed 3.2 (12 of 12 steps to the nearest "
                                   "hole on a standard pitch, 0.0 by chance; 0 under 3.3)");
    std::vector<std::pair<double, double>> pins;
    for (int i = 0; i < 12; ++i)
        pins.emplace_back(10.0 + 2.54 * i, 20.0);
    const std::vector<std::pair<double, double>> holes = SortedHoles(reading);
    ASSERT_EQ(holes.size(), pins.size());
    for (size_t i = 0; i < pins.size(); ++i) {
        EXPECT_NEAR(holes[i].first, pins[i].first, 1e-9) << i;
        EXPECT_NEAR(holes[i].second, pins[i].second, 1e-9) << i;
    }

    CWriteBack plan;
    PlanWriteBack(reading, EGeometry::File, plan);
    ASSERT_FALSE(plan.Refused()) << plan.m_strError;
    OrderBlocksGreedy(plan);
    const std::string out = WriteBackText(reading, plan);
    ASSERT_NE(out, in); // the pins are now in a row
    const CExcellonReading written = Read(out);
    EXPECT_EQ(FormatLine(written), FormatLine(reading));
    EXPECT_EQ(SortedHoles(written), holes);
}

struct RandomCase : NamedCase {
    const char* units;
    long long span; // coordinates 1 .. span, as written
    int holes;
};

class ExcellonGuessRandom : public testing::TestWithParam<RandomCase>
{};

// Whole units at random follow no pitch. Counted between consecutive holes,
// the steps of the candidate that makes the board a few pitches wide fell
// on one now and then, and the default lost: 300 mm of micrometres read as
// 3 mm (3.5 from 23 steps against 1), 50 mm as 5 mm (3.4, 101 against 22).
// Against what chance puts on a pitch, none of them is evidence; nor the
// small steps of crowded holes, where every step is a few units.
TEST_P(ExcellonGuessRandom, TakesNoStepsForPitches)
{
    const RandomCase& c = GetParam();
    std::mt19937 random(1);
    std::vector<CTextHole> holes;
    auto coordinate = [&] { return 1 + (long long)(random() % (unsigned long long)c.span); };
    for (int i = 0; i < c.holes; ++i) {
        const long long x = coordinate();
        holes.push_back({x, coordinate()});
    }
    // Tiny holes (0.0004 of the unit): thousands of larger ones at random in
    // 50 mm would overlap, which rules a split out by itself. Boards of a
    // metre or more are ruled out too; what matters here is that no split
    // is taken for steps on a pitch.
    const std::string format = FormatInEveryOrder(c.units, holes, "0.0004");
    EXPECT_EQ(format.find("standard pitch"), std::string::npos) << format;
    if (c.span <= 300000) {
        EXPECT_NE(format.find("digits by default"), std::string::npos) << format;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ExcellonGuessRandom, testing::Values(
    RandomCase{"metric_300mm_1000",  "METRIC", 300000,  1000},
    RandomCase{"metric_1m_2000",     "METRIC", 1000000, 2000},
    RandomCase{"metric_50mm_5000",   "METRIC", 50000,   5000},
    RandomCase{"metric_crowded",     "METRIC", 3000,    20000},
    RandomCase{"inch_3in_20000",     "INCH",   30000,   20000},
    RandomCase{"inch_100in_300",     "INCH",   1000000, 300}),
    CaseName());
// clang-format on

struct LargeCase : NamedCase {
    std::vector<CTextHole> corners; // of grids of 2.54 mm
    int perSide;                    // holes along each side of a grid
    bool outlier;                   // one hole far from the rest
};

class ExcellonGuessLarge : public testing::TestWithParam<LargeCase>
{};

// Files of more holes than the guess looks at: it takes those of some cells
// of a grid over the board, chosen by their place, so the same in any
// order; again among them where a few cells hold nearly all (a far hole
// stretches the grid), and in a second pass where the first cells hold too
// few (two grids in far corners of the board). Written with two decimals,
// every grid is on 2.54 mm at 3.2 only.
TEST_P(ExcellonGuessLarge, TakesTheSameHolesInAnyOrder)
{
    const LargeCase& c = GetParam();
    std::vector<CTextHole> holes;
    for (const CTextHole& corner : c.corners)
        for (int i = 0; i < c.perSide; ++i)
            for (int j = 0; j < c.perSide; ++j)
                holes.push_back({corner.x + 254 * i, corner.y + 254 * j});
    if (c.outlier)
        holes.push_back({99999999, 99999999});
    EXPECT_NE(FormatInEveryOrder("METRIC", holes).find("format guessed 3.2"), std::string::npos);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ExcellonGuessLarge, testing::Values(
    LargeCase{"spread",           {{1000, 1000}},                       150, false},
    LargeCase{"one_far_hole",     {{1000, 1000}},                       150, true},
    LargeCase{"two_far_clusters", {{1000, 50000000}, {50000000, 1000}}, 150, false}),
    CaseName());
// clang-format on

namespace {

struct SplitCase : NamedCase {
    std::string text;
    const char* reading; // a part of the reading's first line
    bool weak;
    int possible; // candidates not ruled out
};

std::string Holes(const char* header, const std::vector<CTextHole>& holes)
{
    std::string text = header;
    for (const CTextHole& h : holes)
        text += "X" + std::to_string(h.x) + "Y" + std::to_string(h.y) + "\n";
    return text + "M30\n";
}

std::vector<CTextHole> GridAndFarHole()
{
    std::vector<CTextHole> holes;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            holes.push_back({10000LL * i + 5000, 10000LL * j + 5000});
    holes.push_back({100000, 5000});
    return holes;
}

// clang-format off
const std::vector<SplitCase> kSplitCases = {
    // 3 mm holes 10 mm apart, one of them 100 mm out. Their steps would be
    // the 1 mm pitch at 3.4, but there the holes overlap; at 3.2 the board
    // is a metre wide.
    {"only_one_split_gives_a_board", Holes("M48\nMETRIC,TZ\nT1C3.0\n%\nT1\n", GridAndFarHole()),
        "format guessed 3.3 (the only reading under which no holes overlap", false, 1},
    // Allegro's 7 digits of millimetres: the rule for longer numbers says
    // 3.4, a board of 709 mm; at 1.6 the holes would overlap.
    {"the_rule_for_longer_numbers_gives_way", "M48\nMETRIC\nT1C3.505\nT2C0.864\n%\nT1\nX7297400Y1196300\n"
        "X0203200Y5295900\nX0203200Y1196300\nT2\nX0475000Y4218900\nX0475000Y4018200\nX4470000Y1501500\n"
        "X4670700Y1501500\nM30\n",
        "format guessed 2.5 (the only reading under which no holes overlap", false, 1},
    // Four small holes near the corners of 40 x 30 mm: 4 mm, 40 mm and
    // 400 mm are all boards.
    {"nothing_singles_one_out", Holes("M48\nMETRIC,TZ\nT1C0.3\n%\nT1\n",
        {{2500, 2500}, {42500, 2500}, {42500, 32500}, {2500, 32500}}),
        "3.3 digits by default; a weak guess: 3 readings give a possible board", true, 3},
    // The pins of a header 2.54 mm apart confirm the default.
    {"pitches_confirm_the_default", Holes("M48\nMETRIC,TZ\nT1C1.0\n%\nT1\n",
        {{10000, 5000}, {12540, 5000}, {15080, 5000}, {17620, 5000}, {20160, 5000}, {22700, 5000},
         {25240, 5000}, {27780, 5000}, {30320, 5000}, {32860, 5000}}),
        "METRIC, trailing zeros, 3.3 digits by default", false, 2},
    // A board smaller than any is no reason to move: the file may drill one
    // part; but nothing singles its reading out.
    {"a_small_board_stays", Holes("M48\nMETRIC,TZ\nT1C0.5\n%\nT1\n", {{1000, 1000}, {2000, 1000}, {3000, 1000}}),
        "3.3 digits by default; a weak guess", true, 2},
    // Decimal numbers and nothing to say their units: 30 inches is too wide.
    {"units_from_the_size_alone", "%\nT1\nX1.0Y1.0\nX30.0Y20.0\nM30\n",
        "METRIC guessed (the only reading under which no holes overlap", false, 1},
};
// clang-format on

} // namespace

class ExcellonSplitChoice : public testing::TestWithParam<SplitCase>
{};

TEST_P(ExcellonSplitChoice, TakesTheOnlyPossibleBoardOrSaysItIsAGuess)
{
    const SplitCase& c = GetParam();
    const CExcellonReading reading = Read(c.text);
    EXPECT_NE(FormatLine(reading).find(c.reading), std::string::npos) << FormatLine(reading);
    EXPECT_EQ(reading.m_choice.m_bWeak, c.weak);
    const auto& candidates = reading.m_choice.m_candidates;
    EXPECT_EQ(std::count_if(candidates.begin(), candidates.end(),
                            [](const CFormatCandidate& k) { return k.m_strRuledOut.empty(); }),
              c.possible);
    EXPECT_EQ(
        std::count_if(candidates.begin(), candidates.end(), [](const CFormatCandidate& k) { return k.m_bChosen; }), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExcellonSplitChoice, testing::ValuesIn(kSplitCases), CaseName());
