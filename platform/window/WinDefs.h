// The names of the Win32 API that the window's code is written with: its
// handles, its message and notification records, its styles and flags. On
// Windows they are the system's own (<windows.h>, <commctrl.h>); elsewhere
// this header gives the same names with the same values, for the Qt side to
// interpret. Only what the program and its platform layer use is here.
#pragma once

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// <windows.h> first, in a block of its own: <commctrl.h> needs its definitions.
#include <windows.h>

#include <commctrl.h>

#else

#include <cstdint>

typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef uintptr_t UINT_PTR;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

// Handles, opaque here: the Qt side defines what they point to.
struct HWND__;
typedef HWND__* HWND;
struct HICON__;
typedef HICON__* HICON;
struct HMENU__;
typedef HMENU__* HMENU;

// What an item-changed notification of a list view carries, of the
// system's record: the row and its state after the change.
struct NMLISTVIEW {
    int iItem;
    UINT uNewState;
};

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;       // on a control
constexpr DWORD WS_TABSTOP = 0x00010000;     // on a control
constexpr DWORD WS_MINIMIZEBOX = 0x00020000; // on a window
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000; // on a window
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD DS_MODALFRAME = 0x00000080;

// Button styles.
constexpr DWORD BS_PUSHBUTTON = 0x00000000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;

// Static styles.
constexpr DWORD SS_LEFT = 0x00000000;
constexpr DWORD SS_ICON = 0x00000003;
constexpr DWORD SS_BLACKRECT = 0x00000004;
constexpr DWORD SS_TYPEMASK = 0x0000001F;
constexpr DWORD SS_NOPREFIX = 0x00000080;

// List-view styles, extended styles, column formats and item states.
constexpr DWORD LVS_REPORT = 0x00000001;
constexpr DWORD LVS_SINGLESEL = 0x00000004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x00000008;
constexpr DWORD LVS_OWNERDATA = 0x00001000;
constexpr DWORD LVS_NOSORTHEADER = 0x00008000;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;

// Commands of the standard buttons, and the buttons a message box returns.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Message box buttons and icons.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;

// Menu entries and pop-up menus.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;

// System commands of the window system's own.
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_CLOSE = 0xF060;

// Accelerator flags and keys.
constexpr int FVIRTKEY = 0x01;
constexpr int FSHIFT = 0x04;
constexpr int FCONTROL = 0x08;
constexpr int FALT = 0x10;
constexpr int VK_F1 = 0x70;

// System metrics: the large icon's size, a vertical scroll bar's width.
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
int GetSystemMetrics(int nIndex);

#endif
