#pragma once
// Resources of the application's chrome: the icon, the About entry's text and
// the command identifiers the window and the application route.
#include <QIcon>
#include <QString>

constexpr unsigned IDR_MAINFRAME = 128;  // icon: one 32x32 and one 16x16 image, 16 colours
constexpr unsigned IDS_ABOUTBOX = 101;    // string: "&About Pertolan..."
constexpr unsigned IDM_ABOUTBOX = 0x0010; // system command that opens the About box
constexpr unsigned ID_HELP = 0xE146;     // 57670: the framework's help command (F1)

// The text of string resource nID; empty when there is no such string.
QString LoadString(unsigned nID);

// Icon resource nID with every image it holds; a null icon when there is none.
// Icons are shared: the caller keeps a copy and never frees anything.
QIcon LoadIcon(unsigned nID);
