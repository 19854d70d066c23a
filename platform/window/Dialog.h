// CDialog: a window made from one of the program's dialog templates, with the
// dialog's handling of its commands: OnInitDialog once the controls exist,
// members bound to controls by DDX_Control, button clicks and list
// notifications dispatched by control identifier, Enter as IDOK, Escape and
// every way of closing as IDCANCEL. A command the dialog does not handle goes
// to the application (CWinApp::OnCmdMsg), as F1's ID_HELP does.
#pragma once

#include <deque>
#include <functional>
#include <map>

#include "platform/window/Wnd.h"

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Makes the window, initialises it, runs it modally and destroys it.
    // Returns the code given to EndDialog. A template that is not visible
    // from creation opens centred over its owner: the parent given, or else
    // the application's main window.
    int DoModal();

    // Makes the window, initialises and shows it without a modal run; it
    // lives until DestroyWindow or the object's end.
    bool Create();
    void DestroyWindow();

    // The control with the identifier: the member bound to it, or an object
    // that lives as long as the window; nullptr for none.
    CWnd* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, const CString& strText);
    CString GetDlgItemText(int nID) const;

    // Ends the modal run with nResult, hiding the window.
    void EndDialog(int nResult);

    // Calls fn once the messages now waiting for the window are handled: after
    // the paint or the drop being handled, with no handler running.
    void PostCall(std::function<void()> fn);

protected:
    friend struct WindowDispatch;

    // Binds members to controls with DDX_Control; OnInitDialog calls it.
    virtual void DoDataExchange() {}
    // Attaches the member to the template's control, once: its handlers
    // (painting, for a static) apply from then on.
    void DDX_Control(int nID, CWnd& wnd);

    // After the controls exist; the base binds the members. Returning true
    // puts the focus on the first control with a tab stop.
    virtual bool OnInitDialog();

    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // A button was clicked, an accelerator pressed, or IDOK / IDCANCEL
    // arrived. The base routes IDOK and IDCANCEL to OnOK and OnCancel and
    // every other command to the application.
    virtual void OnCommand(UINT nID);

    // A list control's item changed; handlers set *pResult to 0.
    virtual void OnNotify(int nID, const NMLISTVIEW& nm, LRESULT* pResult);

private:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    std::map<int, CWnd*> m_bound;                         // by DDX_Control
    mutable std::map<int, std::unique_ptr<CWnd>> m_items; // GetDlgItem's for the others
    std::deque<std::function<void()>> m_calls;            // PostCall's, in order
    int m_nResult = 0;
    bool m_bEnded = false; // EndDialog was called in this run
};
