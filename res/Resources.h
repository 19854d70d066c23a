// The program's resources: its dialog templates and its string table.
#pragma once

#include <QString>

#include "platform/qt/DialogTemplate.h"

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

// The template with the given identifier; nullptr for an unknown one.
const DialogTemplate* FindDialogTemplate(int nId);

// The string with the given identifier; empty for an unknown one.
QString LoadResString(int nId);
