// The main window as its template lays it out: every control's rectangle in
// pixels from the dialog font's metrics, texts, tab order, the window's frame
// and the list columns.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "WindowSupport.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/ResourceLookup.h"
#include "tests/support/DialogGeometry.h"

namespace {

// In a font of known metrics the label, the preview and "Optimi&ze" end on
// one right edge, as the template means (469 units each).
TEST(MainTemplate, LabelPreviewAndOptimizeEndOnOneRightEdge)
{
    if (!QFontDatabase::families().contains("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    DialogTemplate tpl = *FindDialogTemplate(IDD_PERTOLAN_DIALOG);
    tpl.szFontName = "DejaVu Sans";
    QWidget dialog;
    const DialogBaseUnits units = ApplyWindowTemplate(dialog, tpl);
    const std::vector<QWidget*> controls = BuildControls(dialog, tpl, units);
    ASSERT_EQ(controls.size(), 8u);
    const int nRight = controls[1]->geometry().x() + controls[1]->width();
    EXPECT_NEAR(controls[6]->geometry().x() + controls[6]->width(), nRight, 1);
    EXPECT_NEAR(controls[7]->geometry().x() + controls[7]->width(), nRight, 1);
}

class MainLayout : public testing::Test
{
protected:
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    QWidget& window = Window(dlg);
    const DialogTemplate& tpl = *FindDialogTemplate(IDD_PERTOLAN_DIALOG);
};

TEST_F(MainLayout, ControlsSitWhereTheTemplatePutsThem)
{
    const DialogBaseUnits units = UnitsOf(window.font());
    for (const DialogControl& ctl : tpl.controls) {
        if (ctl.nId == IDC_STATIC)
            continue;
        QWidget* pControl = Widget(dlg.GetDlgItem(ctl.nId));
        ASSERT_NE(pControl, nullptr) << ctl.nId;
        EXPECT_EQ(pControl->geometry(), Expected(units, ctl)) << ctl.nId;
        EXPECT_TRUE(pControl->isVisible()) << ctl.nId;
    }
    EXPECT_EQ(dlg.GetDlgItem(IDC_PREVIEW), &dlg.m_wndPreview);
    EXPECT_EQ(dlg.GetDlgItem(IDC_TOOLS), &dlg.m_listTools);
    EXPECT_EQ(dlg.GetDlgItem(IDC_POINTS), &dlg.m_listPoints);
    EXPECT_EQ(window.size(), Expected(units, {0, "", "", 0, 0, 0, 476, 294}).size());
}

// With the font ./run installs (Wine's "MS Sans Serif", base units 6 x 13)
// the window has its designed size: 476 x 294 units are 714 x 477.75 px, the
// preview's 287 x 209 units 430.5 x 339.625 px, each rounded.
TEST_F(MainLayout, DesignedSizeWithTheDesignFont)
{
    ASSERT_EQ(QFontInfo(window.font()).family(), "MS Sans Serif") << "fonts-wine is not installed";
    const DialogBaseUnits units = UnitsOf(window.font());
    EXPECT_EQ(units.nX, 6);
    EXPECT_EQ(units.nY, 13);
    EXPECT_EQ(window.size(), QSize(714, 478));
    EXPECT_EQ(Window(dlg.m_wndPreview).geometry(), QRect(273, 127, 431, 340));
}

// pertolan-cli renders "the window's preview picture": by default at the
// preview's size, read back by Qt's PNG decoder.
TEST_F(MainLayout, PreviewIsTheSizeTheCommandLineRendersByDefault)
{
    QTemporaryDir dir;
    const QString strDrill = WriteTextFile(dir.filePath("two.drl"), kTwoTools);
    const QString strPng = dir.filePath("two.png");
    QProcess cli;
    cli.start(QStringLiteral(CLI_PATH), {"render", strDrill, "-o", strPng});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QImage picture(strPng);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), Window(dlg.m_wndPreview).size());
}

TEST_F(MainLayout, TextsAsGiven)
{
    EXPECT_EQ(window.windowTitle(), "Pertolan");
    EXPECT_EQ(qobject_cast<QPushButton*>(Widget(dlg.GetDlgItem(IDC_BROWSE)))->text(), "&...");
    EXPECT_EQ(qobject_cast<QPushButton*>(Widget(dlg.GetDlgItem(IDC_OPTIMIZE)))->text(), "Optimi&ze");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_SOURCE_PATH), "<Source file path>");
    // Shown as text, not swallowed as a markup tag.
    EXPECT_EQ(qobject_cast<QLabel*>(Widget(dlg.GetDlgItem(IDC_SOURCE_PATH)))->textFormat(), Qt::PlainText);
    QStringList statics;
    for (QLabel* pLabel : window.findChildren<QLabel*>())
        if (pLabel->property("controlId").toInt() == IDC_STATIC)
            statics << pLabel->text();
    statics.sort();
    EXPECT_EQ(statics, QStringList({"Инструменты:", "Точки сверления:"}));
}

TEST_F(MainLayout, FixedFrameAtScreenTopLeftWithoutMinMax)
{
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.pos(), window.screen()->geometry().topLeft());
    EXPECT_EQ(window.parentWidget(), nullptr); // a window of its own, with its own taskbar entry
}

TEST_F(MainLayout, FocusStartsOnBrowseAndTabsInTemplateOrder)
{
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), Widget(dlg.GetDlgItem(IDC_BROWSE)));
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        order.push_back(ControlId(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, std::vector<int>({IDC_BROWSE, IDC_TOOLS, IDC_POINTS, IDC_OPTIMIZE, IDC_BROWSE}));
}

TEST_F(MainLayout, MnemonicsPressTheirButtons)
{
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const std::vector<std::pair<int, char>> rows = {{IDC_BROWSE, '.'}, {IDC_OPTIMIZE, 'z'}};
    dlg.m_dlgOpen.SetRunner([](const CFileDialog&, CWnd*) { return std::nullopt; });
    for (const auto& [nId, key] : rows) {
        QSignalSpy clicked(qobject_cast<QPushButton*>(Widget(dlg.GetDlgItem(nId))), &QPushButton::clicked);
        // Through the window, where shortcuts are matched; the button then
        // animates its click before it emits it.
        QTest::keyClick(window.windowHandle(), key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; })) << nId;
    }
}

TEST_F(MainLayout, ColumnsFillTheClientWidthLessAScrollBar)
{
    struct Row {
        CListCtrl* pList;
        QString first, second;
        Qt::Alignment align;
    };
    const std::vector<Row> rows = {{&dlg.m_listTools, "№", "Диаметр", Qt::AlignLeft},
                                   {&dlg.m_listPoints, "X", "Y", Qt::AlignRight}};
    for (const Row& row : rows) {
        auto& list = *qobject_cast<QTableView*>(Widget(row.pList));
        const int nScrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list.verticalScrollBar());
        const int nWidth = list.width() - 2 * list.frameWidth() - nScrollBar;
        QAbstractItemModel& model = *list.model();
        ASSERT_EQ(model.columnCount(), 2);
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), row.first);
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), row.second);
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(model.headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                          Qt::AlignHorizontal_Mask,
                      row.align);
        const CListCtrl& ctrl = *row.pList;
        if (row.pList == &dlg.m_listTools) {
            EXPECT_EQ(ctrl.GetColumnWidth(0), 60);
            EXPECT_EQ(ctrl.GetColumnWidth(1), nWidth - 60);
        } else {
            EXPECT_EQ(ctrl.GetColumnWidth(0), nWidth / 2);
            EXPECT_EQ(ctrl.GetColumnWidth(0) + ctrl.GetColumnWidth(1), nWidth);
            EXPECT_GE(ctrl.GetColumnWidth(1), ctrl.GetColumnWidth(0)); // Y takes the odd pixel
        }
        EXPECT_FALSE(list.horizontalHeader()->sectionsClickable());
        EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(list.frameWidth(), 1); // WS_BORDER
        EXPECT_EQ(list.palette().color(QPalette::Inactive, QPalette::Highlight),
                  list.palette().color(QPalette::Active, QPalette::Highlight));
    }
    EXPECT_EQ(qobject_cast<QTableView*>(Widget(&dlg.m_listTools))->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(qobject_cast<QTableView*>(Widget(&dlg.m_listPoints))->selectionMode(),
              QAbstractItemView::ExtendedSelection);
}

} // namespace
