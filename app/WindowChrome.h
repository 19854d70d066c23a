#pragma once
// Decisions of the main window's chrome, kept apart from the widgets so that
// they can be tested on their own.
#include <QPoint>
#include <QSize>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// System commands of the window system's own (the low four bits are its own too).
constexpr unsigned SC_MOVE = 0xF010;
constexpr unsigned SC_CLOSE = 0xF060;

enum class SysCommandRoute {
    AboutBox, // open the About box
    Default,  // let the window's own handling carry the command out
};

// Where a system command goes. The low four bits of a system command are the
// window system's own, so 0x0010 to 0x001F all mean IDM_ABOUTBOX.
SysCommandRoute RouteSysCommand(unsigned nID);

// Top-left corner of an icon of iconSize centred in a client area of
// clientSize, as the minimised window draws it: (client - icon + 1) / 2 on each
// axis, in signed arithmetic that truncates toward zero, so a 0x0 area puts a
// 32x32 icon at (-15, -15).
QPoint IconicIconPos(QSize clientSize, QSize iconSize);

// The window's system menu is a QMenu whose entries carry their system-command
// identifier as data; choosing one sends that command to OnSysCommand.

// Appends the commands the program carries out itself: Close. (Moving the
// window is the window manager's.)
void AppendWindowCommands(QMenu& menu);

// Appends a separator and the About entry (IDM_ABOUTBOX) with the given text,
// or nothing at all when the text is empty. Returns the entry, or nullptr.
QAction* AppendAboutEntry(QMenu& menu, const QString& strAbout);

// The system command an entry of such a menu sends; 0 for none.
unsigned SysCommandOf(const QAction* pAction);

// The default processing of a system command: Close closes the window (which
// asks the window whether it may); the others are the window manager's.
void DefaultSysCommand(QWidget& wnd, unsigned nID);
