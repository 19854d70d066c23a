// The main window's behaviour, driven by clicks on the real widgets: each
// case is a sequence of user actions and the state the window must show.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "WindowSupport.h"
#include "tests/support/TestCases.h"

namespace {

std::vector<std::string> Strings(const QStringList& list)
{
    std::vector<std::string> strings;
    for (const QString& str : list)
        strings.push_back(str.toStdString());
    return strings;
}

class MainDlgBehaviour : public testing::TestWithParam<WindowCase>
{};

TEST_P(MainDlgBehaviour, ShowsWhatTheActionsLeave)
{
    const WindowCase& c = GetParam();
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
    EXPECT_EQ(Strings(RowTexts(dlg.m_listTools)), c.toolRows);
    EXPECT_EQ(Strings(RowTexts(dlg.m_listPoints)), c.pointRows);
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
    EXPECT_EQ(Strings(boxes), c.boxes);

    const std::string preview = c.szPreview;
    const std::vector<std::pair<char, COLORREF>> colours = {
        {'g', kPointColor}, {'y', kSelToolPointColor}, {'r', kSelPointColor}};
    for (const auto& [key, colour] : colours)
        EXPECT_EQ(CountPixels(dlg.m_wndPreview, colour) > 0, preview.find(key) != std::string::npos) << key;
}

INSTANTIATE_TEST_SUITE_P(Window, MainDlgBehaviour, testing::ValuesIn(kWindowCases), CaseName());

} // namespace
