// The main window's chrome, the members that the application adds to
// CMainDlg: the system menu with its About entry (opened from a right click on
// the window's background), the window icon and the picture while minimised.
#include "ui/MainDlg.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QStyle>

#include "app/AboutDlg.h"
#include "app/WindowChrome.h"
#include "res/AppResources.h"

void CMainDlg::BuildChrome()
{
    // The system menu starts with the window's own commands; InitChrome
    // appends the About entry. A chosen entry sends its system command.
    AppendWindowCommands(m_menuSystem);
    connect(&m_menuSystem, &QMenu::triggered, this,
            [this](QAction* pAction) { OnSysCommand(SysCommandOf(pAction), 0); });
    m_hIcon = LoadIcon(IDR_MAINFRAME);
}

void CMainDlg::InitChrome()
{
    // The About entry at the end of the system menu, then the icon, whose two
    // images serve as the big and the small window icon.
    if (QMenu* pSysMenu = GetSystemMenu())
        AppendAboutEntry(*pSysMenu, LoadResString(IDS_ABOUTBOX));
    setWindowIcon(m_hIcon);
}

void CMainDlg::OnSysCommand(unsigned nID, long)
{
    if (RouteSysCommand(nID) == SysCommandRoute::AboutBox) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        DefaultSysCommand(*this, nID);
    }
}

void CMainDlg::paintEvent(QPaintEvent* pEvent)
{
    if (isMinimized())
        OnPaint();
    else
        CDialog::paintEvent(pEvent);
}

void CMainDlg::OnPaint()
{
    // Minimised: the icon centred on the erased background.
    QPainter dc(this);
    dc.fillRect(rect(), palette().window());
    const int cxIcon = style()->pixelMetric(QStyle::PM_LargeIconSize);
    const QSize iconSize(cxIcon, cxIcon);
    dc.drawPixmap(IconicIconPos(rect().size(), iconSize), m_hIcon.pixmap(iconSize));
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* pEvent)
{
    // The window manager owns the title bar's menu, so the system menu opens
    // from a right click on the window's background instead.
    if (pEvent->reason() == QContextMenuEvent::Mouse && childAt(pEvent->pos())) {
        pEvent->ignore();
        return;
    }
    m_menuSystem.popup(pEvent->globalPos());
}
