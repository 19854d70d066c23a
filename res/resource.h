// The identifiers of the program's resources and of the main window's
// controls, for the resource script and the code alike: preprocessor
// definitions only.
#pragma once

#include "platform/window/FrameworkIds.h"

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_PERTOLAN_DIALOG 102
#define IDS_READ_AS_FILE_STATES 103
#define IDS_SAVE_OPTIMIZED 104
#define IDR_MAINFRAME 128

// Controls of the main window.
#define IDC_BROWSE 1000
#define IDC_SOURCE_PATH 1001
#define IDC_TOOLS 1003
#define IDC_POINTS 1004
#define IDC_PREVIEW 1005
#define IDC_OPTIMIZE 1006

// System command of the system menu's About entry (the low four bits of a
// system command are the window system's).
#define IDM_ABOUTBOX 0x0010

// System commands of the window's own entries of the system menu.
#define IDM_READ_AS_FILE_STATES 0x0020
#define IDM_SAVE_OPTIMIZED 0x0030
