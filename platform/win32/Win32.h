// What the Win32 side's files share: UTF-8 and the API's wide strings, the
// properties that tie a window to its object, centring over an owner, and
// the private message of PostCall.
#pragma once

#include "platform/window/Wnd.h"

#include <string>

// UTF-8 as the API's UTF-16, and back; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(const CString& str);
CString Narrow(const wchar_t* psz);

// The object whose window this is, or nullptr: the dialogs' and the
// controls' that the program bound or made.
CWnd* WndOfHandle(HWND hWnd);

// Ties the window to its object for the window's life. With bOwned the
// object destroys the window when it goes; with a subclass, the object's
// handlers (its painting) apply to the control from then on.
void AttachHandle(CWnd& wnd, HWND hWnd, bool bOwned, bool bSubclass);
// Unties them; the window stays, with its own handling again.
void DetachHandle(CWnd& wnd);
// Removes what this side keeps on a window that is being destroyed.
void ForgetHandle(HWND hWnd);

// Moves the top-level window so that its frame is centred on the owner's,
// kept inside the owner's monitor's work area.
void CentreOver(HWND hWnd, HWND hOwner);

// Whether the busy cursor is on (CWaitCursor), and the cursor it shows.
bool IsWaitCursorOn();

// A dialog's share of a message before it is dispatched, as the modal run
// takes it: the application's accelerators, then the dialog keys (Tab,
// Enter, Escape, access keys). True if the message was taken. For the
// dialog of the message's window, if it is one of the program's.
bool TranslateDialogMessage(MSG& msg);

// The message that runs a dialog's next PostCall.
constexpr UINT WM_PERTOLAN_POSTCALL = WM_APP + 1;
