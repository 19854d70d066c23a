// CAboutDlg: the About box, dialog template 100: the icon, "Pertolan Version
// 1.0" and OK. It adds nothing to CDialog: OK, Escape and the close box end it,
// and it opens centred over the main window.
#pragma once

#include "platform/window/Dialog.h"

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    ~CAboutDlg() override = default;

protected:
    void DoDataExchange() override {} // no controls are bound
};
