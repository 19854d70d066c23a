#include "app/WindowChrome.h"

#include "res/resource.h"

SysCommandRoute RouteSysCommand(UINT nID)
{
    return (nID & 0xFFF0) == IDM_ABOUTBOX ? SysCommandRoute::AboutBox : SysCommandRoute::Default;
}

CPoint IconicIconPos(int cxClient, int cyClient, int cxIcon, int cyIcon)
{
    // C++ integer division truncates toward zero, which is the rounding wanted.
    return CPoint((cxClient - cxIcon + 1) / 2, (cyClient - cyIcon + 1) / 2);
}

bool AppendAboutEntry(CMenu& menu, const CString& strAbout)
{
    if (strAbout.empty())
        return false;
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, IDM_ABOUTBOX, strAbout);
    return true;
}
