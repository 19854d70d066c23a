#include "tests/support/WindowCases.h"

// clang-format off
const char kThreeTools[] =
    "M48\nMETRIC,TZ\nT7C0.800\nT12C1.000\nT123C0.350\n%\n"
    "T7\nX5000Y5000\nX1000Y1000\nX3000Y3000\n"
    "T12\nX-3500Y500\n"
    "T123\nX100Y200\nX200Y100\nM30\n";
const char kFourTools[] =
    "M48\nMETRIC,TZ\nT1C0.500\nT2C0.600\nT3C0.700\nT4C0.900\n%\n"
    "T1\nX1000Y1000\nT2\nX2000Y2000\nT3\nX3000Y3500\nX3100Y3600\nT4\nX4000Y4000\nM30\n";
const char kTwoTools[] =
    "M48\nMETRIC,TZ\nT5C1.100\nT6C1.200\n%\nT5\nX11000Y12000\nT6\nX13000Y14000\nM30\n";
// clang-format on

namespace {

Step Load(const char* szFile)
{
    return {Act::Load, 0, szFile};
}
Step Tool(int nRow)
{
    return {Act::Tool, nRow};
}
Step CtrlTool(int nRow)
{
    return {Act::CtrlTool, nRow};
}
Step Point(int nRow)
{
    return {Act::Point, nRow};
}
Step CtrlPoint(int nRow)
{
    return {Act::CtrlPoint, nRow};
}
Step ShiftPoint(int nRow)
{
    return {Act::ShiftPoint, nRow};
}
const Step kOptimize{Act::Optimize, 0};
const Step kCancel{Act::CancelChooser, 0};

const std::vector<std::string> kThreeToolRows = {"07|0.800", "12|1.000", "123|0.350"};
const std::vector<std::string> kTool7Points = {"5.000|5.000", "1.000|1.000", "3.000|3.000"};
const std::vector<std::string> kTool7Optimized = {"1.000|1.000", "3.000|3.000", "5.000|5.000"};

} // namespace

// clang-format off
const std::vector<WindowCase> kWindowCases = {
    {"NothingDone", {},
     -1, -1, {}, {}, {}, {}, "", {}, ""},
    {"FirstLoadListsToolsOnly", {Load("three")},
     -1, -1, kThreeToolRows, {}, {}, {}, "three", {}, "g"},
    {"ToolClickListsItsPoints", {Load("three"), Tool(1)},
     1, -1, kThreeToolRows, {"-3.500|0.500"}, {1}, {}, "three", {}, "gy"},
    // A refill would drop the point row's highlight.
    {"SameToolAgainRefillsNothing", {Load("three"), Tool(0), Point(2), Tool(0)},
     0, 2, kThreeToolRows, kTool7Points, {0}, {2}, "three", {}, "gyr"},
    {"ToolLosingSelectionChangesNothing", {Load("three"), Tool(0), Point(1), CtrlTool(0)},
     0, 1, kThreeToolRows, kTool7Points, {}, {1}, "three", {}, "gyr"},
    {"OptimizeKeepsToolShowsNewOrder", {Load("three"), Tool(0), kOptimize},
     0, -1, kThreeToolRows, kTool7Optimized, {}, {}, "three", {}, "gy"},
    // The rebuilt list has no mark, so the second pass selects no tool.
    {"OptimizeTwiceSelectsNoTool", {Load("three"), Tool(0), kOptimize, kOptimize},
     -1, -1, kThreeToolRows, {}, {}, {}, "three", {}, "g"},
    {"OptimizeWithoutFile", {kOptimize},
     -1, -1, {}, {}, {}, {}, "", {}, ""},
    {"ReloadMarkWithinNewTools", {Load("three"), Tool(2), Load("four")},
     2, -1, {"01|0.500", "02|0.600", "03|0.700", "04|0.900"}, {"3.000|3.500", "3.100|3.600"}, {}, {}, "four", {}, "gy"},
    {"ReloadMarkBeyondNewTools", {Load("three"), Tool(2), Load("two")},
     2, -1, {"05|1.100", "06|1.200"}, {}, {}, {}, "two", {}, "g"},
    {"PointIndexSurvivesToolChange", {Load("three"), Tool(0), Point(1), Tool(2)},
     2, 1, kThreeToolRows, {"0.100|0.200", "0.200|0.100"}, {2}, {}, "three", {}, "gyr"},
    {"PointsMultiSelectLastCounts", {Load("three"), Tool(0), Point(0), CtrlPoint(2)},
     0, 2, kThreeToolRows, kTool7Points, {0}, {0, 2}, "three", {}, "gyr"},
    // A range grown upwards: the clicked row is the point, not the range's end.
    {"PointsShiftRangeUpClickedCounts", {Load("three"), Tool(0), Point(2), ShiftPoint(0)},
     0, 0, kThreeToolRows, kTool7Points, {0}, {0, 1, 2}, "three", {}, "gyr"},
    // The label shows the new path; the old job stays, its marked tool refilled.
    {"MissingFileKeepsJob", {Load("three"), Tool(0), Load("missing")},
     0, -1, kThreeToolRows, kTool7Points, {}, {}, "missing", {"Cannot open file"}, "gy"},
    // Opens, then fails to read (EIO at offset 0): the old job stays too.
    {"UnreadableFileKeepsJob", {Load("three"), Tool(0), Load("unreadable")},
     0, -1, kThreeToolRows, kTool7Points, {}, {}, "unreadable", {"Cannot read file"}, "gy"},
    {"MissingFirstFile", {Load("missing")},
     -1, -1, {}, {}, {}, {}, "missing", {"Cannot open file"}, ""},
    {"ChooserCancelledChangesNothing", {Load("three"), Tool(0), Point(1), kCancel},
     0, 1, kThreeToolRows, kTool7Points, {0}, {1}, "three", {}, "gyr"},
};
// clang-format on
