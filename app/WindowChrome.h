#pragma once
// Decisions of the main window's chrome, kept apart from the window so that
// they can be tested on their own.
#include "platform/window/Wnd.h"

enum class SysCommandRoute {
    AboutBox, // open the About box
    Default,  // let the window's own handling carry the command out
};

// Where a system command goes. The low four bits of a system command are the
// window system's own, so 0x0010 to 0x001F all mean IDM_ABOUTBOX.
SysCommandRoute RouteSysCommand(UINT nID);

// Top-left corner of an icon of cxIcon x cyIcon centred in a client area of
// cxClient x cyClient, as the minimised window draws it: (client - icon + 1)
// / 2 on each axis, in signed arithmetic that truncates toward zero, so a
// 0x0 area puts a 32x32 icon at (-15, -15).
CPoint IconicIconPos(int cxClient, int cyClient, int cxIcon, int cyIcon);

// Appends a separator and the About entry (IDM_ABOUTBOX) with the given text,
// or nothing at all when the text is empty. Returns whether it appended.
bool AppendAboutEntry(CMenu& menu, const CString& strAbout);
