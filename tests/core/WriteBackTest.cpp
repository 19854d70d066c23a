// The write-back, one rule a row: the whole file it writes and the blocks
// that keep the file's order because their new one is longer; every written
// file judged again by gerbv and by a small reader of the texts
// (tests/support/), IN against OUT.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "tests/support/ExcellonText.h"
#include "tests/support/GerbvDrill.h"
#include "tests/support/TestCases.h"
#include "tests/support/TextPositions.h"

namespace {

struct CWritten {
    std::string m_strText;
    std::vector<std::string> m_kept; // blocks in the file's order: "T1 lines 6 to 9"
    double m_dTravel = 0.0;          // of the path written, in the plan's geometry
};

// Reads, plans and writes back in the greedy order, where it is no longer
// than the file's; fails the test on a refusal.
CWritten WriteBack(const std::string& input, EGeometry geometry)
{
    CWritten written;
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonText(input, reading), EExcellonResult::Read) << reading.m_strError;
    CWriteBack plan;
    PlanWriteBack(reading, geometry, plan);
    EXPECT_FALSE(plan.Refused()) << plan.m_strError;
    OrderBlocksGreedy(plan);
    KeepFileOrderWhereShorter(reading, plan);
    written.m_dTravel = PathTravel(plan);
    written.m_strText = WriteBackText(reading, plan);
    for (const CHoleBlock& block : plan.m_blocks)
        if (block.m_bKeptInFileOrder)
            written.m_kept.push_back(
                "T" + std::to_string(reading.m_tools[size_t(reading.m_holes[block.m_nFirstHole].m_nTool)].m_nNumber) +
                " lines " + std::to_string(reading.m_holes[block.m_nFirstHole].m_nLine + 1) + " to " +
                std::to_string(reading.m_holes[block.m_nFirstHole + block.m_nHoles - 1].m_nLine + 1));
    return written;
}

// The same holes for gerbv in both files, and the same positions for the
// text reader.
void ExpectSameHolesForOtherReaders(const std::string& in, const std::string& out)
{
    std::string why;
    EXPECT_TRUE(SamePositions(in, out, why)) << "the text reader sees " << why;
    if (!kGerbvJudges)
        return;
    CScratchDir dir;
    const CGerbvDrill gerbvIn = ReadWithGerbv(dir.Write("in.drl", in), dir.Path() + "/in.gerbv");
    const CGerbvDrill gerbvOut = ReadWithGerbv(dir.Write("out.drl", out), dir.Path() + "/out.gerbv");
    ASSERT_TRUE(gerbvIn.m_bRead) << gerbvIn.m_strError;
    ASSERT_TRUE(gerbvOut.m_bRead) << gerbvOut.m_strError;
    EXPECT_TRUE(SameHolesAnyOrder(gerbvIn, gerbvOut, why)) << "gerbv: " << why;
}

// Two tools, 3.3 digits stated: "5000" is 5 mm on every reader.
const std::string kHeader = "M48\n"               // line 1
                            "METRIC,TZ,000.000\n" // 2
                            "T1C0.500\n"          // 3
                            "T2C0.800\n"          // 4
                            "%\n";                // 5; the body starts on line 6

struct WriteBackCase : NamedCase {
    EGeometry geometry;
    std::string input;
    std::string output;
    std::vector<std::string> kept;
};

// clang-format off
const WriteBackCase kCases[] = {
    // A padded G90 leading a hole line ends incremental mode as G90 does,
    // so the file is written, T2's block reordered. (gerbv and gerbonara read
    // two digits of a G code and take "G0090" for G00: T1's lines, which
    // stay, and T2's last hole, which stays last, give them the same holes
    // in OUT.)
    {{"PaddedG90OnAHoleLineEndsIncrementalMode"}, EGeometry::File,
     kHeader + "T2\nX5000Y0\nX1000Y0\nX9000Y0\nG91\nT1\nG0090X1000Y1000\nX5000Y5000\nM30\n",
     kHeader + "T2\nX1000Y0\nX5000Y0\nX9000Y0\nG91\nT1\nG0090X1000Y1000\nX5000Y5000\nM30\n", {}},
    // T2's modal lines take their X from T1's last hole in the input, which
    // the reordering moves: each is written with the texts it had.
    {{"ModalLinesAcrossAToolChange"}, EGeometry::File,
     kHeader + "T1\nX5000Y5000\nX1000Y1000\nT2\nY3000\nX8000\nM30\n",
     kHeader + "T1\nX1000Y1000\nX5000Y5000\nT2\nX8000Y3000\nX1000Y3000\nM30\n", {}},
    // Under leading zeros X15 is 15 inches and X0015 0.15: each hole keeps
    // its own text, whatever its value.
    {{"LeadingZerosKeepTheirTexts"}, EGeometry::File,
     "M48\nINCH,LZ\nT1C0.020\n%\nT1\nX15Y15\nX0015Y0015\nM30\n",
     "M48\nINCH,LZ\nT1C0.020\n%\nT1\nX0015Y0015\nX15Y15\nM30\n", {}},
    // In the window's geometry the two are one place (0.015 mm), and each
    // still keeps its own text. (X9 takes the first place by exchange with
    // X15, and of the tie that follows the lower place wins.)
    {{"EqualValuesInTheWindowGeometryKeepTheirTexts"}, EGeometry::Window,
     "M48\nINCH,LZ\nT1C0.020\n%\nT1\nX15Y15\nX0015Y0015\nX9Y9\nM30\n",
     "M48\nINCH,LZ\nT1C0.020\n%\nT1\nX9Y9\nX0015Y0015\nX15Y15\nM30\n", {}},
    // Each block of T1 ordered on its own, from where the machine stands.
    {{"AToolInTwoBlocks"}, EGeometry::File,
     kHeader + "T1\nX9000Y0\nX1000Y0\nT2\nX5000Y5000\nT1\nX8000Y8000\nX6000Y6000\nM30\n",
     kHeader + "T1\nX1000Y0\nX9000Y0\nT2\nX5000Y5000\nT1\nX6000Y6000\nX8000Y8000\nM30\n", {}},
    // T1 routes a slot between its holes: the route stays, T1's holes are
    // ordered in the runs before and after it; T2 starts from T1's last hole.
    {{"ARoutedSlotBetweenHolesBoundsTheBlocks"}, EGeometry::File,
     kHeader + "T1\nX3000Y0\nX1000Y0\nG00X2000Y2000\nM15\nG01X2000Y4000\nM16\nG05\nX5000Y0\n"
               "T2\nX9000Y9000\nX7000Y7000\nM30\n",
     kHeader + "T1\nX1000Y0\nX3000Y0\nG00X2000Y2000\nM15\nG01X2000Y4000\nM16\nG05\nX5000Y0\n"
               "T2\nX7000Y7000\nX9000Y9000\nM30\n", {}},
    // A repeat steps from the hole before it, which stays in its place; the
    // other holes of its tool are ordered in the runs the repeat bounds.
    {{"RepeatsBoundTheRunsOfTheirTool"}, EGeometry::File,
     kHeader + "T1\nX9000Y0\nX1000Y0\nX5000Y0\nR2X1000\nX1000Y4000\nX8000Y2000\nX5000Y3000\nM30\n",
     kHeader + "T1\nX1000Y0\nX9000Y0\nX5000Y0\nR2X1000\nX8000Y2000\nX5000Y3000\nX1000Y4000\nM30\n", {}},
    // The hole a repeat of another tool steps from stays too.
    {{"ARepeatKeepsTheHoleItStartsFrom"}, EGeometry::File,
     kHeader + "T1\nX5000Y0\nX1000Y0\nX3000Y0\nT2\nR2X1000\nM30\n",
     kHeader + "T1\nX1000Y0\nX5000Y0\nX3000Y0\nT2\nR2X1000\nM30\n", {}},
    // A route's first move that omits Y takes it from T1's last hole.
    {{"ARouteKeepsTheHoleItStartsFrom"}, EGeometry::File,
     kHeader + "T1\nX5000Y0\nX1000Y0\nX3000Y0\nT2\nG00X3000\nM15\nG01Y2000\nM16\nG05\nM30\n",
     kHeader + "T1\nX1000Y0\nX5000Y0\nX3000Y0\nT2\nG00X3000\nM15\nG01Y2000\nM16\nG05\nM30\n", {}},
    // T2's modal hole line took X from T1's hole, which moves, so it is
    // written with both coordinates; the slot after it states both of its own.
    {{"AModalHoleIsWrittenWithBothCoordinates"}, EGeometry::File,
     kHeader + "T1\nX5000Y0\nX1000Y0\nT2\nY3000\nX4000Y3000G85X6000Y3000\nM30\n",
     kHeader + "T1\nX1000Y0\nX5000Y0\nT2\nX1000Y3000\nX4000Y3000G85X6000Y3000\nM30\n", {}},
    // A hole whose X no number states stays as it is, and so does its line.
    {{"AHoleWhoseXNoNumberStatesStays"}, EGeometry::File,
     kHeader + "T1\nY1000\nX2000Y2000\nT2\nX9000Y9000\nX1000Y1000\nM30\n",
     kHeader + "T1\nY1000\nX2000Y2000\nT2\nX1000Y1000\nX9000Y9000\nM30\n", {}},
    // The greedy pass takes the hole nearest the origin first and so ends
    // 13 mm from the slot after it: 20 mm where the file's order travels
    // 16. The block keeps the file's order.
    {{"ABlockWhoseNewOrderIsLongerKeepsTheFilesOrder"}, EGeometry::File,
     kHeader + "T1\nX-3000Y0\nX2000Y0\nT2\nX10000Y0G85X12000Y0\nM30\n",
     kHeader + "T1\nX-3000Y0\nX2000Y0\nT2\nX10000Y0G85X12000Y0\nM30\n", {"T1 lines 7 to 8"}},
    // The zero offset is no hole (the window's reading makes it one).
    {{"G93BeforeTheFirstHoleStaysAndDrillsNothing"}, EGeometry::File,
     "M48\nMETRIC,TZ,000.000\nT1C0.500\n%\nG90\nG93X0Y0\nT1\nX5000Y5000\nX1000Y1000\nM30\n",
     "M48\nMETRIC,TZ,000.000\nT1C0.500\n%\nG90\nG93X0Y0\nT1\nX1000Y1000\nX5000Y5000\nM30\n", {}},
    {{"G93BeforeTheFirstHoleInTheWindowGeometry"}, EGeometry::Window,
     "M48\nMETRIC,TZ,000.000\nT1C0.500\n%\nG90\nG93X0Y0\nT1\nX5000Y5000\nX1000Y1000\nM30\n",
     "M48\nMETRIC,TZ,000.000\nT1C0.500\n%\nG90\nG93X0Y0\nT1\nX1000Y1000\nX5000Y5000\nM30\n", {}},
    // X10500 after the offset is 0.5 mm, nearest the origin: had it moved
    // before the G93 the machine would drill it at 10.5 mm.
    {{"AZeroOffsetBetweenHolesEndsTheBlock"}, EGeometry::File,
     kHeader + "T1\nX3000Y0\nX1000Y0\nG93X-10000Y0\nX10500Y0\nX13000Y0\nM30\n",
     kHeader + "T1\nX1000Y0\nX3000Y0\nG93X-10000Y0\nX13000Y0\nX10500Y0\nM30\n", {}},
    // An operator stop may be a manual tool change: no hole crosses it.
    {{"AStopEndsTheBlock"}, EGeometry::File,
     kHeader + "T1\nX5000Y0\nX4000Y0\nM00\nX1000Y0\nX2000Y0\nM30\n",
     kHeader + "T1\nX4000Y0\nX5000Y0\nM00\nX2000Y0\nX1000Y0\nM30\n", {}},
    // A comment goes with its hole, an ending stays with its line, leading
    // blanks go, and the bytes after a Ctrl-Z stay.
    {{"CommentsEndingsAndWhatFollowsCtrlZ"}, EGeometry::File,
     "M48\r\nMETRIC,TZ,000.000\r\nT1C0.500\r\n%\r\nT1\r\nX5000Y5000 ;far\r\n  X1000Y1000\nM30\r\n\x1ajunk X1Y1\n",
     "M48\r\nMETRIC,TZ,000.000\r\nT1C0.500\r\n%\r\nT1\r\nX1000Y1000\r\nX5000Y5000 ;far\nM30\r\n\x1ajunk X1Y1\n", {}},
    {{"ALastLineWithoutAnEnding"}, EGeometry::File,
     kHeader + "T1\nX5000Y0\nX1000Y0",
     kHeader + "T1\nX1000Y0\nX5000Y0", {}},
};
// clang-format on

class WriteBackRules : public testing::TestWithParam<WriteBackCase>
{};

TEST_P(WriteBackRules, WritesTheFileAndKeepsTheShorterOrders)
{
    const WriteBackCase& c = GetParam();
    const CWritten written = WriteBack(c.input, c.geometry);
    EXPECT_EQ(written.m_strText, c.output);
    EXPECT_EQ(written.m_kept, c.kept);
    ExpectSameHolesForOtherReaders(c.input, written.m_strText);
    if (c.geometry == EGeometry::File) {
        CExcellonReading out;
        ASSERT_EQ(ReadExcellonText(written.m_strText, out), EExcellonResult::Read);
        EXPECT_EQ(FileOrderTravel(out), written.m_dTravel);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteBackRules, testing::ValuesIn(kCases), CaseName());

// The path is every position in file order: holes, both ends of each slot,
// route points; its travel before ordering is the file's own.
TEST(WriteBackPath, FollowsTheFileAndMeasuresItsTravel)
{
    const std::string input = kHeader + "T1\nX3000Y0\nX1000Y0\nT2\nX4000Y4000G85X6000Y4000\n"
                                        "G00X7000Y0\nM15\nG01X8000\nM16\nG05\nM30\n";
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(input, reading), EExcellonResult::Read);
    CWriteBack plan;
    PlanWriteBack(reading, EGeometry::File, plan);
    const std::vector<std::pair<double, double>> expected = {{3, 0}, {1, 0}, {4, 4}, {6, 4}, {7, 0}, {8, 0}};
    std::vector<std::pair<double, double>> path;
    for (const CPathPoint& p : plan.m_path)
        path.emplace_back(p.x, p.y);
    EXPECT_EQ(path, expected);
    EXPECT_EQ(PathTravel(plan), FileOrderTravel(reading));
    ASSERT_EQ(plan.m_blocks.size(), 1u);
    EXPECT_EQ(plan.m_blocks[0].m_nFirstHole, 0u);
    EXPECT_EQ(plan.m_blocks[0].m_nHoles, 2u);
}

// The local search starts each block where the path stands and keeps what
// lies between blocks: a zigzag between two slots that stay, which the greedy
// pass leaves 45 mm long and the search shortens.
TEST(WriteBackImprove, ShortensBlocksBetweenPartsThatStay)
{
    std::string body = "T1\nX0Y0G85X1000Y0\nT2\n";
    const int xs[] = {0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16};
    for (const int x : xs)
        body += "X" + std::to_string(x * 1000) + "Y" + std::to_string((x % 2) * 3000 + 1000) + "\n";
    body += "T1\nX20000Y0G85X21000Y0\nM30\n";
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonText(kHeader + body, reading), EExcellonResult::Read);
    CWriteBack plan;
    PlanWriteBack(reading, EGeometry::File, plan);
    ASSERT_EQ(plan.m_blocks.size(), 1u);
    OrderBlocksGreedy(plan);
    const double greedy = PathTravel(plan);
    const std::vector<CPathPoint> before = plan.m_path;
    EXPECT_TRUE(ImproveBlocks(plan, CImproveControl()));
    EXPECT_LT(PathTravel(plan), greedy);
    // The slots, first and last on the path, stay where they were.
    for (const size_t k : {size_t(0), size_t(1), plan.m_path.size() - 2, plan.m_path.size() - 1}) {
        EXPECT_EQ(plan.m_path[k].x, before[k].x) << k;
        EXPECT_EQ(plan.m_path[k].y, before[k].y) << k;
    }
    // The block holds the same holes, and each written line follows its hole.
    std::vector<uint32_t> holes(plan.m_holeOnLine.begin(), plan.m_holeOnLine.end());
    std::sort(holes.begin(), holes.end());
    for (uint32_t h = 0; h < holes.size(); ++h)
        EXPECT_EQ(holes[h], h);
    const CHoleBlock& block = plan.m_blocks[0];
    for (uint32_t k = 0; k < block.m_nHoles; ++k) {
        const CFileHole& hole = reading.m_holes[plan.m_holeOnLine[block.m_nFirstHole + k]];
        EXPECT_EQ(plan.m_path[block.m_nFirstPoint + k].x, hole.m_dX);
        EXPECT_EQ(plan.m_path[block.m_nFirstPoint + k].y, hole.m_dY);
    }
    CExcellonReading out;
    ASSERT_EQ(ReadExcellonText(WriteBackText(reading, plan), out), EExcellonResult::Read);
    EXPECT_EQ(FileOrderTravel(out), PathTravel(plan));
}

// The control reaches the write-back's search whole: each row sets one of
// its fields for a block of 400 scattered holes, which the kicks shorten
// beyond the local optimum, and checks what that field must change.
struct ControlCase : NamedCase {
    std::function<void(CImproveControl&)> set;
    // Given whether the search finished, its travel, the default search's
    // travel and the greedy one.
    std::function<void(bool complete, double travel, double byDefault, double greedy)> check;
};

std::atomic<bool> g_bStopped{true};
CImproveProgress g_progress;

// clang-format off
const ControlCase kControlCases[] = {
    {"NoKicksAtEffortZero", [](CImproveControl& c) { c.m_dEffort = 0.0; },
     [](bool complete, double travel, double byDefault, double) {
         EXPECT_TRUE(complete);
         EXPECT_GT(travel, byDefault);
     }},
    {"StopFlag", [](CImproveControl& c) { c.m_pStop = &g_bStopped; },
     [](bool complete, double travel, double, double greedy) {
         EXPECT_FALSE(complete);
         EXPECT_EQ(travel, greedy);
     }},
    {"ThreadsChangeNothing", [](CImproveControl& c) { c.m_nThreads = 3; },
     [](bool complete, double travel, double byDefault, double) {
         EXPECT_TRUE(complete);
         EXPECT_EQ(travel, byDefault);
     }},
    {"ProgressCounted", [](CImproveControl& c) { c.m_pProgress = &g_progress; },
     [](bool complete, double travel, double, double greedy) {
         EXPECT_TRUE(complete);
         EXPECT_EQ(g_progress.m_dGreedyTravel.load(), greedy);
         EXPECT_EQ(g_progress.m_dBestTravel.load(), travel);
         EXPECT_EQ(g_progress.m_nToolsDone.load(), g_progress.m_nTools.load());
     }},
};
// clang-format on

// Greedy, then the local search under `control`: whether it finished, and
// the travel of each.
bool SearchScattered(const CImproveControl& control, double& greedy, double& travel)
{
    std::string body = "T1\n";
    uint64_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        body += "X" + std::to_string((state >> 33) % 90000) + "Y" + std::to_string((state >> 13) % 60000) + "\n";
    }
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonText(kHeader + body + "M30\n", reading), EExcellonResult::Read);
    CWriteBack plan;
    PlanWriteBack(reading, EGeometry::File, plan);
    EXPECT_EQ(plan.m_blocks.size(), 1u);
    OrderBlocksGreedy(plan);
    greedy = PathTravel(plan);
    const bool complete = ImproveBlocks(plan, control);
    travel = PathTravel(plan);
    return complete;
}

class WriteBackControl : public testing::TestWithParam<ControlCase>
{};

TEST_P(WriteBackControl, ReachesTheSearch)
{
    double greedy = 0.0, byDefault = 0.0, travel = 0.0;
    ASSERT_TRUE(SearchScattered(CImproveControl(), greedy, byDefault));
    ASSERT_LT(byDefault, greedy);
    CImproveControl control;
    GetParam().set(control);
    const bool complete = SearchScattered(control, greedy, travel);
    GetParam().check(complete, travel, byDefault, greedy);
}

INSTANTIATE_TEST_SUITE_P(Fields, WriteBackControl, testing::ValuesIn(kControlCases), CaseName());

} // namespace
