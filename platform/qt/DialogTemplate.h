// A dialog described as data: the window and its controls as a Win32 dialog
// template gives them, in dialog units. The style values are the Win32 bits,
// so a template reads as its resource script does. BuildDialog
// (DialogBuilder.h) turns one into Qt widgets.
#pragma once

#include <cstdint>
#include <vector>

// Window styles.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_GROUP = 0x00020000;       // on a control
constexpr uint32_t WS_TABSTOP = 0x00010000;     // on a control
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000; // on a window
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000; // on a window
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;

// Dialog styles.
constexpr uint32_t DS_SETFONT = 0x00000040;
constexpr uint32_t DS_MODALFRAME = 0x00000080;

// Button styles.
constexpr uint32_t BS_PUSHBUTTON = 0x00000000;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x00000001;

// Static styles.
constexpr uint32_t SS_LEFT = 0x00000000;
constexpr uint32_t SS_ICON = 0x00000003;
constexpr uint32_t SS_BLACKRECT = 0x00000004;
constexpr uint32_t SS_TYPEMASK = 0x0000001F;
constexpr uint32_t SS_NOPREFIX = 0x00000080;

// List-view styles.
constexpr uint32_t LVS_REPORT = 0x00000001;
constexpr uint32_t LVS_SINGLESEL = 0x00000004;
constexpr uint32_t LVS_SHOWSELALWAYS = 0x00000008;
constexpr uint32_t LVS_NOSORTHEADER = 0x00008000;

// Control classes.
constexpr const char* WC_BUTTON = "button";
constexpr const char* WC_STATIC = "static";
constexpr const char* WC_LISTVIEW = "SysListView32";

constexpr int IDC_STATIC = -1;

// Command identifiers of the standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct DialogControl {
    int nId;
    const char* szClass;
    const char* szText; // UTF-8; for an SS_ICON static, the icon resource
    uint32_t dwStyle;   // full style, WS_CHILD and WS_VISIBLE included
    int x, y, cx, cy;   // dialog units
};

struct DialogTemplate {
    int nId;
    const char* szCaption;  // UTF-8
    const char* szFontName; // a Windows face; DialogFont (DialogFont.h) finds it or a stand-in
    int nPointSize;
    uint32_t dwStyle;
    uint32_t dwExStyle;
    int x, y, cx, cy;                    // dialog units; cx, cy are the client area
    std::vector<DialogControl> controls; // template order, which is the tab order
};
