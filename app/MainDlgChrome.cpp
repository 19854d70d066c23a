// The main window's chrome, the members that the application adds to
// CMainDlg: the system menu with its About entry (also opened from a right
// click on the window's background), the window icon and the picture while
// minimised.
#include "ui/MainDlg.h"

#include "app/AboutDlg.h"
#include "app/WindowChrome.h"
#include "platform/window/WinApp.h"
#include "res/resource.h"

void CMainDlg::BuildChrome()
{
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr;
}

void CMainDlg::InitChrome()
{
    // The About entry at the end of the system menu, then the icon, which
    // serves as the big and the small window icon.
    if (CMenu* pSysMenu = GetSystemMenu(false))
        AppendAboutEntry(*pSysMenu, LoadResString(IDS_ABOUTBOX));
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
}

void CMainDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if (RouteSysCommand(nID) == SysCommandRoute::AboutBox) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if (!OnFileCommand(nID)) {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CMainDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Minimised: the icon centred on the erased background.
    CPaintDC dc(this);
    dc.FillBackground();
    const CRect rect = GetClientRect();
    const CPoint pos =
        IconicIconPos(rect.Width(), rect.Height(), GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    dc.DrawIcon(pos.x, pos.y, m_hIcon);
}

HICON CMainDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CMainDlg::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // A right click on the background opens the system menu there too: the
    // title bar's menu is the window manager's on X11 and Wayland.
    if (pWnd != this) {
        CDialog::OnContextMenu(pWnd, point);
        return;
    }
    if (CMenu* pSysMenu = GetSystemMenu(false))
        pSysMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}
