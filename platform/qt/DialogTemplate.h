// A dialog described as data: the window and its controls as a Win32 dialog
// template gives them, in dialog units, with the Win32 style bits, so that a
// template reads as its resource script does. BuildDialog (DialogBuilder.h)
// turns one into Qt widgets.
#pragma once

#include <vector>

#include "platform/window/FrameworkIds.h"
#include "platform/window/WinDefs.h"

// Control classes, as a resource script names them.
constexpr const char* WC_BUTTON = "Button";
constexpr const char* WC_STATIC = "Static";
constexpr const char* WC_LISTVIEW = "SysListView32";

struct DialogControl {
    int nId;
    const char* szClass;
    const char* szText; // UTF-8
    DWORD dwStyle;      // full style, WS_CHILD and WS_VISIBLE included
    int x, y, cx, cy;   // dialog units
    int nIcon = 0;      // an SS_ICON static's icon resource
};

struct DialogTemplate {
    int nId;
    const char* szCaption;  // UTF-8
    const char* szFontName; // a Windows face; DialogFont (DialogFont.h) finds it or a stand-in
    int nPointSize;
    DWORD dwStyle;
    DWORD dwExStyle;
    int x, y, cx, cy;                    // dialog units; cx, cy are the client area
    std::vector<DialogControl> controls; // template order, which is the tab order
};
