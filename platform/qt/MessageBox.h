// MessageBox: the Win32 message box call on QMessageBox. It exists so that the
// window states its boxes as the Win32 call does (text, caption, one value of
// buttons and icon, the owner) and gets the pressed button back as IDYES and
// the like.
#pragma once

#include <QString>

class QWidget;

// Buttons.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_TYPEMASK = 0xF;

// Icons.
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;

// Pressed buttons.
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal box over pOwner; the first button is the default one.
// Returns the button pressed: IDOK, IDCANCEL, IDYES or IDNO. Escape or the
// close box press the last button: Cancel where there is one.
int MessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption, unsigned nType);
