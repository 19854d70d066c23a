// The application around the main window: its start and end, the help key,
// the system menu shown as the background's context menu, the About box, the
// window icon and the picture while minimised.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include "WindowSupport.h"
#include "app/AboutDlg.h"
#include "app/MainApp.h"
#include "app/WindowChrome.h"
#include "platform/qt/ResourceLookup.h"
#include "tests/support/TestCases.h"

namespace {

QImage ImageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Queued, so that the answerer's poll has returned before the close asks "Sure?".
void CloseLater(QWidget* pWnd)
{
    QMetaObject::invokeMethod(pWnd, "close", Qt::QueuedConnection);
}

// ---- Start and end -------------------------------------------------------

struct RunCase : NamedCase {
    std::vector<QMessageBox::StandardButton> answers; // to each "Sure?" in turn
};

const std::vector<RunCase> kRunCases = {
    {"YesAtOnce", {QMessageBox::Yes}},
    {"NoThenYes", {QMessageBox::No, QMessageBox::Yes}},
    {"CancelNoThenYes", {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes}},
};

class ApplicationRun : public testing::TestWithParam<RunCase>
{};

// Run() is the program's start; it returns, and the program ends, exactly
// when the main window has closed with Yes.
TEST_P(ApplicationRun, EndsWhenTheMainWindowClosesWithYes)
{
    const RunCase& c = GetParam();
    CModalAnswerer answerer;
    std::vector<QWidget*> mainWindows;
    int nParents = 0;
    for (QMessageBox::StandardButton answer : c.answers) {
        answerer.ExpectModal([&](QWidget* pModal) {
            mainWindows.push_back(Widget(theApp.m_pMainWnd));
            EXPECT_EQ(pModal, Widget(theApp.m_pMainWnd));
            nParents += pModal->parentWidget() != nullptr;
            CloseLater(pModal);
        });
        answerer.ExpectMessageBox(answer);
    }

    EXPECT_EQ(theApp.Run({}), 0);

    EXPECT_EQ(answerer.Pending(), 0);
    EXPECT_TRUE(answerer.m_unexpected.isEmpty()) << answerer.m_unexpected.join(", ").toStdString();
    ASSERT_EQ(answerer.m_answered.size(), c.answers.size());
    for (const ModalRecord& box : answerer.m_answered)
        EXPECT_EQ(box.strText, "Sure?");
    // One main window throughout, with no parent; gone once Run() returned.
    ASSERT_EQ(mainWindows.size(), c.answers.size());
    EXPECT_NE(mainWindows.front(), nullptr);
    for (QWidget* pWnd : mainWindows)
        EXPECT_EQ(pWnd, mainWindows.front());
    EXPECT_EQ(nParents, 0);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    for (const QWidget* pWnd : QApplication::topLevelWidgets())
        EXPECT_FALSE(pWnd->isVisible()) << pWnd->windowTitle().toStdString();
}

INSTANTIATE_TEST_SUITE_P(App, ApplicationRun, testing::ValuesIn(kRunCases), CaseName());

// A file named on the command line (as a file manager's "open with" passes
// it) is loaded as if it had been chosen.
TEST(ApplicationRunWithFile, LoadsTheFileNamedOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString strPath = WriteTextFile(dir.filePath(QStringLiteral("two.drl")), kTwoTools);

    CModalAnswerer answerer;
    QString strShown;
    int nTools = -1;
    answerer.ExpectModal([&](QWidget* pModal) {
        auto* pDlg = dynamic_cast<CMainDlg*>(WndOfWidget(pModal));
        ASSERT_NE(pDlg, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Q(pDlg->m_strPath) == strPath; }));
        strShown = Q(pDlg->GetDlgItemText(IDC_SOURCE_PATH));
        nTools = pDlg->m_job.GetSize();
        CloseLater(pModal);
    });
    answerer.ExpectMessageBox(QMessageBox::Yes);
    EXPECT_EQ(theApp.Run({C(strPath)}), 0);

    EXPECT_EQ(answerer.Pending(), 0);
    EXPECT_TRUE(answerer.m_unexpected.isEmpty()) << answerer.m_unexpected.join(", ").toStdString();
    EXPECT_EQ(strShown, strPath);
    EXPECT_EQ(nTools, 2);
}

// ---- The help key --------------------------------------------------------

// Stands in for the desktop's handler of file: URLs.
class CUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> m_urls;
public slots:
    void Open(const QUrl& url) { m_urls << url; }
};

struct HelpCase : NamedCase {
    bool bHelpFile; // whether a help file is set and exists
};

class HelpKey : public testing::TestWithParam<HelpCase>
{};

// F1 in the main window is the command ID_HELP, handled by the application:
// it opens the help file where there is one, and nothing as shipped.
TEST_P(HelpKey, OpensTheHelpFileOnlyWhenThereIsOne)
{
    QTemporaryFile helpFile;
    ASSERT_TRUE(helpFile.open());
    theApp.m_strHelpFilePath = GetParam().bHelpFile ? C(helpFile.fileName()) : CString();
    CUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");

    CModalAnswerer answerer;
    answerer.ExpectModal([](QWidget* pModal) {
        QTest::keyClick(pModal, Qt::Key_F1);
        CloseLater(pModal);
    });
    answerer.ExpectMessageBox(QMessageBox::Yes);
    theApp.Run({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    theApp.m_strHelpFilePath.clear();

    EXPECT_TRUE(answerer.m_unexpected.isEmpty()) << answerer.m_unexpected.join(", ").toStdString();
    if (GetParam().bHelpFile)
        EXPECT_EQ(recorder.m_urls, QList<QUrl>{QUrl::fromLocalFile(helpFile.fileName())});
    else
        EXPECT_TRUE(recorder.m_urls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(App, HelpKey, testing::Values(HelpCase{"AsShipped", false}, HelpCase{"WithHelpFile", true}),
                         CaseName());

TEST(HelpCommand, IsTheApplicationsOnly)
{
    EXPECT_TRUE(theApp.OnCmdMsg(ID_HELP));
    for (unsigned nID : {0u, unsigned(IDOK), unsigned(IDCANCEL), unsigned(IDM_ABOUTBOX), unsigned(ID_HELP + 1)})
        EXPECT_FALSE(theApp.OnCmdMsg(nID)) << nID;
}

// ---- The system menu and the About box ----------------------------------

QStringList MenuEntries(const CMenu* pMenu)
{
    const QMenu& menu = *QtMenu(pMenu);
    QStringList entries;
    for (const QAction* pAction : menu.actions())
        entries << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    return entries;
}

TEST(MainWindowMenu, EndsWithASeparatorAndTheAboutEntry)
{
    CWindowTest t;
    const CMenu* pMenu = t.m_pDlg->GetSystemMenu(false);
    ASSERT_NE(QtMenu(pMenu), nullptr);
    EXPECT_EQ(MenuEntries(pMenu), (QStringList{"&Close\tAlt+F4", "-", "Read as the file states",
                                               "Save optimized as...\tCtrl+S", "-", "&About Pertolan..."}));
    EXPECT_EQ(SysCommandOf(QtMenu(pMenu)->actions().last()), UINT(IDM_ABOUTBOX));
}

struct ClickCase : NamedCase {
    int nControl; // 0: the background
    bool bOpens;
};

class MainWindowRightClick : public testing::TestWithParam<ClickCase>
{};

// Only the window's background opens the system menu.
TEST_P(MainWindowRightClick, OpensTheSystemMenuOnTheBackgroundOnly)
{
    const ClickCase& c = GetParam();
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    QWidget& window = Window(dlg);
    QWidget* pTarget = &window;
    QPoint point(window.width() - 3, window.height() - 3); // right of the preview, below the button
    if (c.nControl) {
        pTarget = Widget(dlg.GetDlgItem(c.nControl));
        point = pTarget->rect().center();
        if (auto* pList = qobject_cast<QAbstractItemView*>(pTarget)) {
            pTarget = pList->viewport();
            point = pTarget->rect().center();
        }
    } else {
        ASSERT_EQ(window.childAt(point), nullptr);
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, pTarget->mapToGlobal(point));
    QApplication::sendEvent(pTarget, &event);

    QMenu* pMenu = QtMenu(dlg.GetSystemMenu(false));
    EXPECT_EQ(pMenu->isVisible(), c.bOpens);
    pMenu->hide();
}

INSTANTIATE_TEST_SUITE_P(Window, MainWindowRightClick,
                         testing::Values(ClickCase{"Background", 0, true}, ClickCase{"ToolsList", IDC_TOOLS, false},
                                         ClickCase{"Preview", IDC_PREVIEW, false},
                                         ClickCase{"BrowseButton", IDC_BROWSE, false}),
                         CaseName());

// The menu's Close takes the default path, which asks "Sure?" like every close.
TEST(MainWindowMenu, CloseAsksSure)
{
    CWindowTest t;
    t.m_answerer.ExpectMessageBox(QMessageBox::No);
    QtMenu(t.m_pDlg->GetSystemMenu(false))->actions().first()->trigger();
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    EXPECT_EQ(t.m_answerer.m_answered.front().strText, "Sure?");
    EXPECT_TRUE(Window(*t.m_pDlg).isVisible());
}

// What the About box showed while it was open.
struct AboutRecord {
    QString strCaption;
    QStringList texts;   // its text labels
    QImage picture;      // its icon label's picture
    QString strDefault;  // the default button's text
    bool bModal = false; // the application's modal window
    QPoint centreOffset; // its centre less the main window's
};

AboutRecord RecordAboutBox(QWidget* pBox, QWidget* pMain)
{
    AboutRecord r;
    r.strCaption = pBox->windowTitle();
    for (const QLabel* pLabel : pBox->findChildren<QLabel*>()) {
        if (!pLabel->pixmap().isNull())
            r.picture = ImageOf(pLabel->pixmap());
        else
            r.texts << pLabel->text();
    }
    for (const QPushButton* pButton : pBox->findChildren<QPushButton*>())
        if (pButton->isDefault())
            r.strDefault = pButton->text();
    r.bModal = pBox->isModal() && QApplication::activeModalWidget() == pBox;
    if (pMain)
        r.centreOffset = pBox->frameGeometry().center() - pMain->frameGeometry().center();
    return r;
}

enum class AboutEnd { OkButton, EnterKey, EscapeKey, CloseBox };

struct AboutCase : NamedCase {
    AboutEnd end;
    int nResult;
};

// clang-format off
const std::vector<AboutCase> kAboutCases = {
    {"OkButton",  AboutEnd::OkButton,  IDOK},
    {"EnterKey",  AboutEnd::EnterKey,  IDOK},  // OK is the default button
    {"EscapeKey", AboutEnd::EscapeKey, IDCANCEL},
    {"CloseBox",  AboutEnd::CloseBox,  IDCANCEL},
};
// clang-format on

void EndAboutBox(QWidget* pBox, AboutEnd end)
{
    switch (end) {
    case AboutEnd::OkButton:
        for (QPushButton* pButton : pBox->findChildren<QPushButton*>())
            if (pButton->text() == "OK")
                pButton->click();
        break;
    case AboutEnd::EnterKey:
        QTest::keyClick(pBox, Qt::Key_Return);
        break;
    case AboutEnd::EscapeKey:
        QTest::keyClick(pBox, Qt::Key_Escape);
        break;
    case AboutEnd::CloseBox:
        pBox->close();
        break;
    }
}

void ExpectAboutTexts(const AboutRecord& r)
{
    EXPECT_EQ(r.strCaption, "About Pertolan");
    EXPECT_EQ(r.texts, QStringList{"Pertolan Version 1.0"});
    EXPECT_EQ(r.strDefault, "OK");
    EXPECT_EQ(r.picture, ImageOf(FindIcon(IDR_MAINFRAME).pixmap(32, 32)));
    EXPECT_FALSE(r.picture.isNull());
    EXPECT_TRUE(r.bModal);
}

class AboutBox : public testing::TestWithParam<AboutCase>
{};

TEST_P(AboutBox, ShowsItsTextsAndEndsByOkEscapeOrCloseBox)
{
    const AboutCase& c = GetParam();
    CModalAnswerer answerer;
    AboutRecord r;
    bool bHiddenAfter = false;
    answerer.ExpectModal([&](QWidget* pBox) {
        r = RecordAboutBox(pBox, nullptr);
        EndAboutBox(pBox, c.end);
        bHiddenAfter = !pBox->isVisible();
    });
    CAboutDlg dlgAbout;
    EXPECT_EQ(dlgAbout.DoModal(), c.nResult);
    EXPECT_TRUE(bHiddenAfter);
    ExpectAboutTexts(r);
    EXPECT_TRUE(answerer.m_unexpected.isEmpty()) << answerer.m_unexpected.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(App, AboutBox, testing::ValuesIn(kAboutCases), CaseName());

class AboutFromMenu : public testing::TestWithParam<AboutCase>
{};

// The menu's last entry opens the About box modal and centred over the main
// window; however it ends, the main window is back as it was.
TEST_P(AboutFromMenu, OpensCentredAndComesBackToAnUnchangedWindow)
{
    const AboutCase& c = GetParam();
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    QWidget& window = Window(dlg);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const CString strLabel = dlg.GetDlgItemText(IDC_SOURCE_PATH);
    const QStringList entries = MenuEntries(dlg.GetSystemMenu(false));
    AboutRecord r;
    QSignalSpy optimize(qobject_cast<QPushButton*>(Widget(dlg.GetDlgItem(IDC_OPTIMIZE))), &QPushButton::clicked);
    t.m_answerer.ExpectModal([&](QWidget* pBox) {
        r = RecordAboutBox(pBox, &window);
        // The main window takes no input while the box is open: a click that
        // comes from the window system, as the user's would, is dropped.
        const QWidget* pButton = Widget(dlg.GetDlgItem(IDC_OPTIMIZE));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, pButton->mapTo(&window, pButton->rect().center()));
        EndAboutBox(pBox, c.end);
    });
    QtMenu(dlg.GetSystemMenu(false))->actions().last()->trigger();
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());

    ExpectAboutTexts(r);
    EXPECT_EQ(optimize.count(), 0);
    EXPECT_LE(std::abs(r.centreOffset.x()), 1);
    EXPECT_LE(std::abs(r.centreOffset.y()), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dlg.GetDlgItemText(IDC_SOURCE_PATH), strLabel);
    EXPECT_EQ(MenuEntries(dlg.GetSystemMenu(false)), entries);
    EXPECT_EQ(dlg.m_job.GetSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Window, AboutFromMenu, testing::ValuesIn(kAboutCases), CaseName());

// ---- The icon ------------------------------------------------------------

TEST(MainWindowIcon, IsResource128InBothSizes)
{
    CWindowTest t;
    const QIcon icon = Window(*t.m_pDlg).windowIcon();
    const QIcon resource = FindIcon(IDR_MAINFRAME);
    for (int px : {16, 32}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(px, px))) << px;
        EXPECT_EQ(ImageOf(icon.pixmap(px, px)), ImageOf(resource.pixmap(px, px))) << px;
    }
    EXPECT_EQ(ImageOf(QtIcon(t.m_pDlg->m_hIcon).pixmap(32, 32)), ImageOf(resource.pixmap(32, 32)));
}

// Minimised, the window paints only its icon, centred on its background.
TEST(MainWindowIcon, MinimisedWindowPaintsTheCentredIcon)
{
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    QWidget& window = Window(dlg);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    QImage painted(window.size(), QImage::Format_ARGB32);
    painted.fill(Qt::magenta);
    window.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    const int cx = window.style()->pixelMetric(QStyle::PM_LargeIconSize);
    QImage expected(window.size(), QImage::Format_ARGB32);
    expected.fill(window.palette().window().color());
    {
        QPainter dc(&expected);
        const CPoint pos = IconicIconPos(window.width(), window.height(), cx, cx);
        dc.drawPixmap(pos.x, pos.y, QtIcon(dlg.m_hIcon).pixmap(cx, cx));
    }
    EXPECT_EQ(painted, expected);
    window.showNormal();
}

} // namespace

#include "AppTest.moc"
