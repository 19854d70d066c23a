// CDialog on templates made for the test: a hidden template opens centred
// over the active window and ends with the command of what was pressed; a
// visible one opens where it says; the frame follows the window styles; an
// icon static shows its icon resource; bound controls are the members.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "platform/qt/DialogBuilder.h"
#include "platform/qt/QtWindow.h"
#include "platform/window/Dialog.h"
#include "platform/window/ListCtrl.h"
#include "tests/qt/TestResources.h"
#include "tests/support/ListRows.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestCases.h"

namespace {

// The template's client size in pixels.
QSize ClientSize(int nTemplate)
{
    const DialogTemplate& tpl = *FindDialogTemplate(nTemplate);
    return DialogUnitsToPixels(MeasureBaseUnits(DialogFont(tpl)), 0, 0, tpl.cx, tpl.cy).size();
}

enum class Press { OkButton, Enter, CancelButton, Escape, CloseBox };

struct EndCase : NamedCase {
    Press press;
    int nResult;
};

// clang-format off
const std::vector<EndCase> kEndCases = {
    {"OkButton",     Press::OkButton,     IDOK},
    {"Enter",        Press::Enter,        IDOK},     // the default push button
    {"CancelButton", Press::CancelButton, IDCANCEL},
    {"Escape",       Press::Escape,       IDCANCEL},
    {"CloseBox",     Press::CloseBox,     IDCANCEL},
};
// clang-format on

class HiddenTemplateEnd : public testing::TestWithParam<EndCase>
{};

TEST_P(HiddenTemplateEnd, OpensCentredOverTheActiveWindowAndEndsWithItsCommand)
{
    const EndCase& c = GetParam();
    QDialog owner;
    owner.resize(600, 400);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    CDialog dlg(IDD_TEST_HIDDEN);
    CModalAnswerer answerer;
    QPoint centreOffset;
    QString title;
    bool bModal = false;
    QWidget* pParent = nullptr;
    answerer.ExpectModal([&](QWidget* pModal) {
        bModal = pModal == QtWidget(dlg); // the run is modal, not only shown
        title = pModal->windowTitle();
        centreOffset = pModal->frameGeometry().center() - owner.frameGeometry().center();
        pParent = pModal->parentWidget();
        switch (c.press) {
        case Press::OkButton:
            QTest::mouseClick(QtWidget(*dlg.GetDlgItem(IDOK)), Qt::LeftButton);
            break;
        case Press::Enter:
            QTest::keyClick(pModal, Qt::Key_Return);
            break;
        case Press::CancelButton:
            QTest::mouseClick(QtWidget(*dlg.GetDlgItem(IDCANCEL)), Qt::LeftButton);
            break;
        case Press::Escape:
            QTest::keyClick(pModal, Qt::Key_Escape);
            break;
        case Press::CloseBox:
            pModal->close();
            break;
        }
    });
    EXPECT_EQ(dlg.DoModal(), c.nResult);
    EXPECT_EQ(answerer.Pending(), 0);
    EXPECT_TRUE(answerer.m_unexpected.isEmpty());
    EXPECT_TRUE(bModal);
    EXPECT_EQ(title, "Hidden");
    EXPECT_LE(std::abs(centreOffset.x()), 1);
    EXPECT_LE(std::abs(centreOffset.y()), 1);
    EXPECT_EQ(pParent, &owner);
    EXPECT_EQ(dlg.m_hWnd, nullptr); // the run's window is gone with it
}

INSTANTIATE_TEST_SUITE_P(Dialog, HiddenTemplateEnd, testing::ValuesIn(kEndCases), CaseName());

TEST(VisibleTemplate, OpensAtItsPlaceFromTheScreenCornerWithoutOwner)
{
    QDialog other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    CDialog dlg(IDD_TEST_VISIBLE);
    dlg.Create();
    QWidget& window = *QtWidget(dlg);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const DialogTemplate& tpl = *FindDialogTemplate(IDD_TEST_VISIBLE);
    const DialogBaseUnits units = MeasureBaseUnits(DialogFont(tpl));
    EXPECT_EQ(window.pos(), window.screen()->geometry().topLeft() + DialogUnitsToPixels(units, 10, 20, 0, 0).topLeft());
    EXPECT_EQ(window.parentWidget(), nullptr);
    EXPECT_EQ(window.windowTitle(), "Visible");
}

struct FrameCase : NamedCase {
    int nTemplate;
    bool bMinimizeBox, bMaximizeBox, bSizingBorder;
};

// clang-format off
const std::vector<FrameCase> kFrameCases = {
    {"ModalFrame",   IDD_TEST_VISIBLE,   false, false, false},
    {"MinimizeBox",  IDD_TEST_MINIMIZE,  true,  false, false},
    {"MaximizeBox",  IDD_TEST_MAXIMIZE,  false, true,  false},
    {"SizingBorder", IDD_TEST_RESIZABLE, true,  true,  true},
};
// clang-format on

class TemplateFrame : public testing::TestWithParam<FrameCase>
{};

TEST_P(TemplateFrame, BoxesAndBorderFollowTheStyles)
{
    const FrameCase& c = GetParam();
    CDialog dlg(c.nTemplate);
    dlg.Create();
    QWidget& window = *QtWidget(dlg);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), c.bMinimizeBox);
    EXPECT_EQ(bool(flags & Qt::WindowMaximizeButtonHint), c.bMaximizeBox);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint); // WS_SYSMENU
    EXPECT_EQ(window.size(), ClientSize(c.nTemplate));

    // Only a sizing border lets the window grow.
    const QSize larger = window.size() + QSize(40, 30);
    window.resize(larger);
    EXPECT_EQ(window.size(), c.bSizingBorder ? larger : ClientSize(c.nTemplate));
    EXPECT_EQ(window.minimumSize() == window.maximumSize(), !c.bSizingBorder);
}

INSTANTIATE_TEST_SUITE_P(Dialog, TemplateFrame, testing::ValuesIn(kFrameCases), CaseName());

TEST(IconStatic, ShowsItsIconResourceAt32Pixels)
{
    CDialog dlg(IDD_TEST_HIDDEN);
    dlg.Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWidget(dlg)));
    auto* pIcon = qobject_cast<QLabel*>(QtWidget(*dlg.GetDlgItem(IDC_TEST_ICON)));
    ASSERT_NE(pIcon, nullptr);
    EXPECT_EQ(pIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), TestIconImage(32));
    EXPECT_EQ(pIcon->size(), QSize(32, 32)); // the icon's size, not the template's

    // An icon that does not exist leaves an empty static of the template's size.
    auto* pNoIcon = qobject_cast<QLabel*>(QtWidget(*dlg.GetDlgItem(IDC_TEST_NO_ICON)));
    ASSERT_NE(pNoIcon, nullptr);
    EXPECT_TRUE(pNoIcon->pixmap().isNull());
    EXPECT_EQ(pNoIcon->size(), DialogUnitsToPixels(MeasureBaseUnits(QtWidget(dlg)->font()), 0, 0, 20, 20).size());
}

// A dialog that binds its list to a member and records what reaches it.
class CBindingDlg : public CDialog
{
public:
    CBindingDlg() : CDialog(IDD_TEST_CONTROLS) {}

    CListCtrl m_list;
    std::vector<int> m_commands;
    std::vector<std::pair<int, int>> m_notes; // control, row

protected:
    void DoDataExchange() override { DDX_Control(IDC_TEST_LIST, m_list); }
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_list.InsertColumn(0, "A", LVCFMT_LEFT, 60);
        m_list.InsertItem(0, "row 0");
        m_list.InsertItem(1, "row 1");
        return true;
    }
    void OnCommand(UINT nId) override { m_commands.push_back(int(nId)); }
    void OnNotify(int nId, const NMLISTVIEW& nm, LRESULT* pResult) override
    {
        m_notes.emplace_back(nId, nm.iItem);
        *pResult = 0;
    }
};

TEST(BoundControls, AreTheMembersAndReportToTheDialog)
{
    CBindingDlg dlg;
    dlg.Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWidget(dlg)));
    EXPECT_EQ(dlg.GetDlgItem(IDC_TEST_LIST), &dlg.m_list);
    EXPECT_EQ(QtWidget(dlg.m_list)->parentWidget(), QtWidget(dlg));
    EXPECT_EQ(RowTexts(dlg.m_list), QStringList({"row 0|", "row 1|"}));

    QTest::mouseClick(QtWidget(*dlg.GetDlgItem(IDC_TEST_BUTTON)), Qt::LeftButton);
    EXPECT_EQ(dlg.m_commands, std::vector<int>({IDC_TEST_BUTTON}));
    ClickRow(dlg.m_list, 1);
    ASSERT_FALSE(dlg.m_notes.empty());
    EXPECT_EQ(dlg.m_notes.back(), std::make_pair(IDC_TEST_LIST, 1));
}

} // namespace
