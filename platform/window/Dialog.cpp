#include "platform/window/Dialog.h"

#include "platform/window/WinApp.h"

bool CDialog::OnInitDialog()
{
    DoDataExchange();
    return true;
}

void CDialog::OnCommand(UINT nID)
{
    if (nID == IDOK)
        OnOK();
    else if (nID == IDCANCEL)
        OnCancel();
    else if (AfxGetApp())
        AfxGetApp()->OnCmdMsg(nID);
}

void CDialog::OnNotify(int, const NMLISTVIEW&, LRESULT* pResult)
{
    *pResult = 0;
}
