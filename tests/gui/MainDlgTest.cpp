// The main window's behaviour, driven by clicks on the real widgets: each
// case is a sequence of user actions and the state the window must show.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "WindowSupport.h"
#include "tests/support/TestCases.h"

namespace {

enum class Act { Load, CancelChooser, Tool, CtrlTool, Point, CtrlPoint, ShiftPoint, Optimize };

struct Step {
    Act act;
    int nArg;                // the row for Tool, CtrlTool, Point
    const char* szFile = ""; // for Load: "three", "four", "two", "missing" or "unreadable"
};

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

const QStringList kThreeToolRows = {"07|0.800", "12|1.000", "123|0.350"};
const QStringList kTool7Points = {"5.000|5.000", "1.000|1.000", "3.000|3.000"};
const QStringList kTool7Optimized = {"1.000|1.000", "3.000|3.000", "5.000|5.000"};

struct Case : NamedCase {
    std::vector<Step> steps;
    int nSelTool;
    int nSelPoint;
    QStringList toolRows;
    QStringList pointRows;
    std::vector<int> selectedTools;  // highlighted rows of the tools list
    std::vector<int> selectedPoints; // highlighted rows of the points list
    const char* szLabelFile;         // what control 1001 shows: a file key, or "" for the initial text
    QStringList boxes;               // texts of the message boxes shown
    const char* szPreview;           // colours the preview must show: 'g' holes, 'y' the tool's, 'r' the point
};

// clang-format off
const std::vector<Case> kCases = {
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

class MainDlgBehaviour : public testing::TestWithParam<Case>
{};

TEST_P(MainDlgBehaviour, ShowsWhatTheActionsLeave)
{
    const Case& c = GetParam();
    CWindowTest t;
    const std::map<std::string, QString> files = {
        {"three", t.WriteFile("three.drl", kThreeTools)},
        {"four", t.WriteFile("four.drl", kFourTools)},
        {"two", t.WriteFile("two.drl", kTwoTools)},
        {"missing", t.MissingFile()},
        {"unreadable", "/proc/self/mem"},
    };
    CMainDlg& dlg = *t.m_pDlg;
    for (const Step& step : c.steps) {
        switch (step.act) {
        case Act::Load:
            if (std::string(step.szFile) == "missing" || std::string(step.szFile) == "unreadable")
                t.m_answerer.ExpectMessageBox(QMessageBox::Ok);
            t.Browse(files.at(step.szFile));
            break;
        case Act::CancelChooser:
            t.Browse(std::nullopt);
            break;
        case Act::Tool:
            ClickRow(dlg.m_listTools, step.nArg);
            break;
        case Act::CtrlTool:
            ClickRow(dlg.m_listTools, step.nArg, Qt::ControlModifier);
            break;
        case Act::Point:
            ClickRow(dlg.m_listPoints, step.nArg);
            break;
        case Act::CtrlPoint:
            ClickRow(dlg.m_listPoints, step.nArg, Qt::ControlModifier);
            break;
        case Act::ShiftPoint:
            ClickRow(dlg.m_listPoints, step.nArg, Qt::ShiftModifier);
            break;
        case Act::Optimize:
            t.ClickButton(IDC_OPTIMIZE);
            break;
        }
    }
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());

    EXPECT_EQ(dlg.m_job.m_nSelTool, c.nSelTool);
    EXPECT_EQ(dlg.m_job.m_nSelPoint, c.nSelPoint);
    EXPECT_EQ(RowTexts(dlg.m_listTools), c.toolRows);
    EXPECT_EQ(RowTexts(dlg.m_listPoints), c.pointRows);
    EXPECT_EQ(SelectedRows(dlg.m_listTools), c.selectedTools);
    EXPECT_EQ(SelectedRows(dlg.m_listPoints), c.selectedPoints);
    const QString label = *c.szLabelFile ? files.at(c.szLabelFile) : QStringLiteral("<Source file path>");
    EXPECT_EQ(Q(dlg.GetDlgItemText(IDC_SOURCE_PATH)), label);
    EXPECT_EQ(Q(dlg.m_strPath), *c.szLabelFile ? label : QString());
    EXPECT_EQ(Widget(dlg.GetDlgItem(IDC_SOURCE_PATH))->toolTip(), Q(dlg.m_strPath));
    QStringList boxes;
    for (const ModalRecord& record : t.m_answerer.m_answered) {
        boxes << record.strText;
        EXPECT_EQ(record.strTitle, "ERROR:");
        EXPECT_EQ(record.icon, QMessageBox::Critical);
        EXPECT_EQ(record.buttons, QMessageBox::Ok);
        EXPECT_FALSE(record.bBusyCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy cursor ended with the work
    EXPECT_EQ(boxes, c.boxes);

    const std::string preview = c.szPreview;
    const std::vector<std::pair<char, COLORREF>> colours = {
        {'g', kPointColor}, {'y', kSelToolPointColor}, {'r', kSelPointColor}};
    for (const auto& [key, colour] : colours)
        EXPECT_EQ(CountPixels(dlg.m_wndPreview, colour) > 0, preview.find(key) != std::string::npos) << key;
}

INSTANTIATE_TEST_SUITE_P(Window, MainDlgBehaviour, testing::ValuesIn(kCases), CaseName());

} // namespace
