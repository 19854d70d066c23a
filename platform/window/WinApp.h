// CWinApp: the application object's base, with the framework's start-up.
// Run() calls InitInstance and enters the message loop only if it returns
// true; commands that no window handles (F1's ID_HELP) are routed to the
// application by OnCmdMsg. Exactly one application object exists;
// AfxGetApp() returns it. The program's resources (templates, strings, the
// icon, the accelerators) are found here by identifier.
#pragma once

#include <vector>

#include "platform/window/FrameworkIds.h"
#include "platform/window/Wnd.h"

class CWinApp
{
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The framework's start-up: starts the window system (once), keeps the
    // command line's arguments (those after the program's name, UTF-8),
    // calls InitInstance, then runs the message loop only if it asked for
    // one. Returns the exit code.
    int Run(const std::vector<CString>& cmdLine);

    // Returns whether the message loop is to run.
    virtual bool InitInstance() { return false; }

    // Carries out an application command; false for one it has no entry for.
    virtual bool OnCmdMsg(UINT nID)
    {
        (void)nID;
        return false;
    }

    // The help command: opens the help file, if the program has one.
    void OnHelp();

    // Icon resource nID, every image it holds as one of its sizes; nullptr
    // for none. Icons are shared: never freed.
    HICON LoadIcon(UINT nIDResource) const;

    // The keys of accelerator table nID are commands in every dialog of the
    // application, as the window system translates them: a command of the
    // dialog's system menu is a system command (none while it is grayed),
    // another a command of the dialog (F1's ID_HELP goes on to OnCmdMsg).
    void LoadAccelTable(UINT nIDResource) { m_nIDAccelTable = nIDResource; }

    CWnd* m_pMainWnd = nullptr;     // the main window while it exists
    std::vector<CString> m_cmdLine; // arguments after the program's name
    CString m_strHelpFilePath;      // empty: no help file is shipped
    UINT m_nIDAccelTable = 0;       // 0: none
};

// The one application object, or nullptr before it is constructed.
CWinApp* AfxGetApp();

// String resource nID; empty for none.
CString LoadResString(UINT nID);
