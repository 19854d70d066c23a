#pragma once
// Resources of the application's chrome beyond the templates and strings of
// res/Resources.h: the icon and the commands the window and the application route.
#include <QIcon>

#include "res/Resources.h"

constexpr unsigned IDM_ABOUTBOX = 0x0010; // system command that opens the About box
constexpr unsigned ID_HELP = 0xE146;      // 57670: the framework's help command (F1)

// Icon resource nId (IDR_MAINFRAME: one 32x32 and one 16x16 image, 16 colours)
// with every image it holds; a null icon when there is none. Icons are shared:
// the caller keeps a copy and never frees anything.
QIcon LoadIcon(int nId);
