// CDialog: a dialog window built from one of the program's templates, with
// the Win32 dialog's handling of its commands. It exists so that a window
// class is written as a dialog: controls bound to members before they are
// created, OnInitDialog, button clicks and list notifications dispatched by
// control identifier, Enter as IDOK and every way of closing as IDCANCEL.
#pragma once

#include <map>
#include <vector>

#include <QDialog>

#include "platform/qt/DialogTemplate.h"
#include "platform/qt/ListCtrl.h"

struct DialogBaseUnits;

class CDialog : public QDialog
{
public:
    explicit CDialog(int nIDTemplate, QWidget* pParent = nullptr);
    ~CDialog() override;

    // Builds the window (once), initialises and shows it, and runs it modally.
    // Returns the code given to EndDialog: IDOK, IDCANCEL or the like.
    int DoModal();

    // Builds the window (once), initialises and shows it without a modal run.
    void Create();

    QWidget* GetDlgItem(int nId) const;
    void SetDlgItemText(int nId, const QString& strText);
    QString GetDlgItemText(int nId) const;
    void EndDialog(int nResult);

protected:
    // Binds members to controls with DDX_Control. Runs before the controls
    // are made, so that a bound member is the control itself.
    virtual void DoDataExchange() {}
    void DDX_Control(int nId, QWidget& wnd);

    // After the controls exist. Returning true puts the focus on the first
    // control with a tab stop.
    virtual bool OnInitDialog() { return true; }

    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // A button was clicked, or IDOK / IDCANCEL arrived. The base routes IDOK
    // and IDCANCEL to OnOK and OnCancel.
    virtual void OnCommand(int nId);

    // A list control's item changed; handlers set *pResult to 0.
    virtual void OnNotify(int nId, const NMLISTVIEW& nm, LRESULT* pResult);

    // Escape, the close box, Alt+F4 and the window manager's Close.
    void reject() override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void Build();
    void PlaceWindow(const DialogBaseUnits& units);

    const DialogTemplate* m_pTemplate;
    std::map<int, QWidget*> m_bound;
    std::vector<QWidget*> m_controls; // template order
    bool m_bBuilt = false;
};
