#include "app/MainApp.h"

#include "res/resource.h"
#include "ui/MainDlg.h"

CMainApp theApp;

bool CMainApp::InitInstance()
{
    // Dialog controls take the look of the platform's style; nothing to switch on.
    // F1 is the help command in every window.
    LoadAccelTable(IDR_MAINFRAME);
    CMainDlg dlg;
    // A file named on the command line (a file manager's "open with") is opened
    // once the window runs, as if it had been chosen.
    if (!m_cmdLine.empty())
        dlg.SetStartupFile(m_cmdLine.front());
    m_pMainWnd = &dlg;
    dlg.DoModal(); // whatever ended the dialog, the application ends with it
    m_pMainWnd = nullptr;
    return false;
}

bool CMainApp::OnCmdMsg(UINT nID)
{
    switch (nID) {
    case ID_HELP:
        OnHelp();
        return true;
    }
    return CWinApp::OnCmdMsg(nID);
}
