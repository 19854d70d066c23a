// The Qt side's handles and the way from the window layer's objects to their
// widgets: an HWND is the QWidget itself, an HICON holds a QIcon, an HMENU is
// a QMenu. For the Qt side and for the tests that look at its widgets.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QWidget>

#include "platform/window/Wnd.h"

struct HICON__ {
    QIcon icon;
};

// A system menu: choosing an entry sends its command (the entry's data) to
// the owner's OnSysCommand.
struct HMENU__ : QMenu {
    CWnd* pOwner = nullptr;
};

inline QWidget* WidgetOf(HWND hWnd)
{
    return reinterpret_cast<QWidget*>(hWnd);
}
inline HWND HandleOf(QWidget* pWidget)
{
    return reinterpret_cast<HWND>(pWidget);
}
inline QWidget* QtWidget(const CWnd& wnd)
{
    return WidgetOf(wnd.m_hWnd);
}
inline QIcon QtIcon(HICON hIcon)
{
    return hIcon ? hIcon->icon : QIcon();
}
inline QMenu* QtMenu(const CMenu* pMenu)
{
    return pMenu ? pMenu->m_hMenu : nullptr;
}

// Makes pWidget the window of wnd until either goes; with bOwned the widget
// is deleted with the object.
void AttachWidget(CWnd& wnd, QWidget* pWidget, bool bOwned);

// The object whose window the widget is, or nullptr.
CWnd* WndOfWidget(const QWidget* pWidget);

// The system command a system menu's entry sends; 0 for none.
UINT SysCommandOf(const QAction* pAction);
