// Leaving the window: every way of closing asks "Sure?" and only Yes closes;
// Enter never closes, it presses a focused push button or does nothing.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "WindowSupport.h"
#include "tests/support/TestCases.h"

namespace {

enum class Close { Escape, CloseEvent };

struct CloseCase : NamedCase {
    Close how;
    QMessageBox::StandardButton answer;
    bool bCloses;
};

// clang-format off
const std::vector<CloseCase> kCloseCases = {
    {"EscapeYes",    Close::Escape,     QMessageBox::Yes,    true},
    {"EscapeNo",     Close::Escape,     QMessageBox::No,     false},
    {"EscapeCancel", Close::Escape,     QMessageBox::Cancel, false},
    {"CloseBoxYes",    Close::CloseEvent, QMessageBox::Yes,    true},
    {"CloseBoxNo",     Close::CloseEvent, QMessageBox::No,     false},
    {"CloseBoxCancel", Close::CloseEvent, QMessageBox::Cancel, false},
};
// clang-format on

class WindowClose : public testing::TestWithParam<CloseCase>
{};

TEST_P(WindowClose, AsksSureAndClosesOnlyOnYes)
{
    const CloseCase& c = GetParam();
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    t.m_answerer.ExpectMessageBox(c.answer);
    if (c.how == Close::Escape)
        QTest::keyClick(Widget(dlg.GetDlgItem(IDC_BROWSE)), Qt::Key_Escape);
    else
        Window(dlg).close();
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());

    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    const ModalRecord& box = t.m_answerer.m_answered.front();
    EXPECT_EQ(box.strText, "Sure?");
    EXPECT_EQ(box.strTitle, "Exit confirmation:");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
    EXPECT_LE(std::abs(box.centreOffset.x()), 1); // centred on the window
    EXPECT_LE(std::abs(box.centreOffset.y()), 1);
    EXPECT_EQ(Window(dlg).isVisible(), !c.bCloses);
    if (c.bCloses) {
        EXPECT_EQ(static_cast<QDialog&>(Window(dlg)).result(), IDCANCEL);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowClose, testing::ValuesIn(kCloseCases), CaseName());

struct EnterCase : NamedCase {
    int nFocus;   // the control that has the focus
    int nPressed; // the button Enter presses, 0 for none
};

// clang-format off
const std::vector<EnterCase> kEnterCases = {
    {"OnToolsList",      IDC_TOOLS,    0},
    {"OnPointsList",     IDC_POINTS,   0},
    {"OnBrowseButton",   IDC_BROWSE,   IDC_BROWSE},
    {"OnOptimizeButton", IDC_OPTIMIZE, IDC_OPTIMIZE},
};
// clang-format on

class WindowEnter : public testing::TestWithParam<EnterCase>
{};

TEST_P(WindowEnter, NeverClosesAndPressesOnlyAFocusedButton)
{
    const EnterCase& c = GetParam();
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    QApplication::setActiveWindow(&Window(dlg));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window(dlg)));
    QSignalSpy browse(qobject_cast<QPushButton*>(Widget(dlg.GetDlgItem(IDC_BROWSE))), &QPushButton::clicked);
    QSignalSpy optimize(qobject_cast<QPushButton*>(Widget(dlg.GetDlgItem(IDC_OPTIMIZE))), &QPushButton::clicked);
    // Through the button that had the focus first, so that a default it
    // left behind would show.
    Widget(dlg.GetDlgItem(c.nFocus))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Widget(dlg.GetDlgItem(c.nFocus))->hasFocus(); }));
    if (c.nPressed == IDC_BROWSE)
        t.m_pDlg->m_dlgOpen.SetRunner([](const CFileDialog&, CWnd*) { return std::nullopt; });

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);

    EXPECT_TRUE(Window(dlg).isVisible());
    EXPECT_EQ(browse.count(), c.nPressed == IDC_BROWSE ? 2 : 0);
    EXPECT_EQ(optimize.count(), c.nPressed == IDC_OPTIMIZE ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowEnter, testing::ValuesIn(kEnterCases), CaseName());

} // namespace
