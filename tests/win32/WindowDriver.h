// Drives the program's windows as a user does, through the window
// messages that clicks and keys send, and lets the messages run as the
// modal loop does (accelerators and dialog keys first).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinDefs.h"

// Runs the messages waiting, paints included, until none is left.
void Pump();
// Runs messages until fn() holds, at most nMilliseconds; whether it held.
bool PumpUntil(const std::function<bool()>& fn, int nMilliseconds = 5000);

// A click on a button, as the button takes it (BM_CLICK: down and up).
void ClickButton(HWND hDlg, int nID);
// A left click on a list view's row (scrolled into view first), with
// MK_CONTROL or MK_SHIFT held, through the button-down and -up messages.
void ClickRow(HWND hList, int nRow, WPARAM fKeys = 0);
// The focus moved to a control as the dialog moves it (Tab does so too).
void FocusControl(HWND hDlg, HWND hControl);
// A left click on a list view below its last row, where no row is.
void ClickBelowRows(HWND hList);
// A key pressed and let go on the window that has it.
void PressKey(HWND hWnd, UINT nVirtualKey);
// Files dropped on the window: the WM_DROPFILES the shell posts.
void DropFiles(HWND hWnd, const std::vector<std::wstring>& files);

// The texts of a list view's rows as the control shows them (it asks the
// dialog for each, an owner-data list), "first|second" each.
std::vector<std::string> RowTexts(HWND hList);
std::vector<int> SelectedRows(HWND hList);

// A window's text and a dialog item's, in UTF-8.
std::string WindowText(HWND hWnd);
std::string ItemText(HWND hDlg, int nID);

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
