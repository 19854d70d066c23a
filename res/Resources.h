// The program's resources: the identifiers of its dialog templates, strings
// and icon, and of the main window's controls. Resources.cpp and
// AppResources.cpp define the platform's look-ups (platform/qt/ResourceLookup.h).
#pragma once

#include "platform/qt/ResourceLookup.h"

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_PERTOLAN_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;

// Controls of the main window.
constexpr int IDC_BROWSE = 1000;
constexpr int IDC_SOURCE_PATH = 1001;
constexpr int IDC_TOOLS = 1003;
constexpr int IDC_POINTS = 1004;
constexpr int IDC_PREVIEW = 1005;
constexpr int IDC_OPTIMIZE = 1006;
