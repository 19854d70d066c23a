// CFileDialog: the platform's file chooser as one object that lives as long
// as its owner and remembers the file and the filter entry chosen last, so
// that each browse opens where the last one ended. It takes the Win32 filter
// string ("Name|patterns|...||"). The chooser can be replaced by a runner:
// tests answer it that way (a native chooser is the system's own window).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/window/Wnd.h"

class CFileDialog
{
public:
    struct Choice {
        CString strPathName;
        int nFilterIndex; // 1-based, as Win32 counts the filter entries
    };
    // Shows a chooser for dlg over pOwner; nothing when it was cancelled.
    using Runner = std::function<std::optional<Choice>(const CFileDialog& dlg, CWnd* pOwner)>;

    // An open dialog (bOpenFileDialog), or a save dialog that asks before it
    // replaces a file and adds strDefExt to a name typed without one.
    CFileDialog(bool bOpenFileDialog, const CString& strFilter, const CString& strDefExt = CString());

    // Runs the chooser over pOwner, or over the application's main window
    // when none is given. IDOK with a chosen file, else IDCANCEL and nothing
    // changes.
    int DoModal(CWnd* pOwner = nullptr);

    CString GetPathName() const { return m_strPathName; }
    int GetFilterIndex() const { return m_nFilterIndex; }
    bool IsOpenDialog() const { return m_bOpenFileDialog; }
    CString GetDefExt() const { return m_strDefExt; }

    // The filter's entries: what the chooser shows ("All files (*.*)"), and
    // the patterns each lists ("*.*", "*.drl"; several joined by ';').
    const std::vector<CString>& GetFilterNames() const { return m_filterNames; }
    const std::vector<CString>& GetFilterPatterns() const { return m_filterPatterns; }

    // Takes a file chosen elsewhere (a command-line argument, a drop) as if
    // it had been chosen here.
    void SetPathName(const CString& strPathName) { m_strPathName = strPathName; }

    void SetRunner(Runner runner) { m_runner = std::move(runner); }

private:
    bool m_bOpenFileDialog;
    CString m_strDefExt;
    std::vector<CString> m_filterNames;
    std::vector<CString> m_filterPatterns;
    CString m_strPathName;
    int m_nFilterIndex = 1;
    Runner m_runner;
};

// The platform's own chooser, the runner a CFileDialog starts with.
std::optional<CFileDialog::Choice> RunFileChooser(const CFileDialog& dlg, CWnd* pOwner);

// The path made absolute against the current folder, as a chooser gives it.
CString FullPathName(const CString& strPath);
