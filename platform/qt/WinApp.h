// CWinApp: the application object's base, with the framework's start-up.
// Run() calls InitInstance and enters the event loop only if it returns true;
// commands that no window handles (ID_HELP) are routed to the application by
// OnCmdMsg. Exactly one application object exists; AfxGetApp() returns it.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// The framework's help command (F1), routed to the application: 57670.
constexpr unsigned ID_HELP = 0xE146;

class CWinApp
{
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The framework's start-up, run once QApplication exists: keeps the
    // command line's arguments (those after the program's name), calls
    // InitInstance, then runs the event loop only if it asked for one.
    // Returns the exit code.
    int Run(const QStringList& cmdLine);

    // Returns whether the event loop is to run.
    virtual bool InitInstance() { return false; }

    // Carries out an application command; false for one it has no entry for.
    virtual bool OnCmdMsg(unsigned nID)
    {
        (void)nID;
        return false;
    }

    // The help command: opens the help file, if the program has one.
    void OnHelp();

    QWidget* m_pMainWnd = nullptr; // the main window while it exists
    QStringList m_cmdLine;         // arguments after the program's name
    QString m_strHelpFilePath;     // empty: no help file is shipped

private:
    std::unique_ptr<QObject> m_pHelpKey; // turns F1 into ID_HELP while Run() runs
};

// The one application object, or nullptr before it is constructed.
CWinApp* AfxGetApp();
