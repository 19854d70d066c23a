// The window layer the program's windows are written against, shaped as the
// class library it was designed on: CWnd and its message handlers, the
// system menu, painting, the busy cursor. One header for every platform; the
// Qt side (platform/qt/) and the Win32 side (platform/win32/) each define its
// functions. Text is UTF-8 throughout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Raster.h"
#include "platform/window/WinDefs.h"

// Text as the window layer takes and gives it: UTF-8.
using CString = std::string;

class CWnd;

// A menu: the system menu of a window, as the window system keeps it.
class CMenu
{
public:
    HMENU m_hMenu = nullptr;

    // MF_SEPARATOR, or MF_STRING with the command and its text ('&' marks
    // the access key, "\t" starts the key shown on the right); MF_CHECKED
    // and MF_GRAYED may be added.
    bool AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const CString& strNewItem = CString());
    // MF_CHECKED or MF_UNCHECKED, by command; returns the state before, or
    // (UINT)-1 for a command the menu does not hold.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    // MF_ENABLED or MF_GRAYED, by command; returns the state before, or -1.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    // Shows the menu at (x, y) on the screen for pWnd; a system menu's
    // chosen entry goes to pWnd's OnSysCommand. Returns at once on Qt, once
    // the menu is closed on Windows.
    bool TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd);
};

// What the window's handlers dispatch through; each platform defines it.
struct WindowDispatch;

class CWnd
{
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window system's handle, null while the object has no window.
    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The client area in pixels, its left and top 0.
    CRect GetClientRect() const;
    // Invalidates the whole window and paints it before returning.
    void RedrawWindow();
    bool IsIconic() const;
    // Adds and removes style bits of the window's own (such as SS_NOPREFIX).
    void ModifyStyle(DWORD dwRemove, DWORD dwAdd);
    // The text shown while the mouse rests on the window; empty for none.
    void SetToolTip(const CString& strText);

    // A modal message box owned by this window and centred on it: the
    // button pressed, IDOK, IDCANCEL, IDYES or IDNO.
    int MessageBox(const CString& strText, const CString& strCaption, UINT nType = MB_OK);

    // The window's system menu, or nullptr for a window without one; the
    // same object for the window's life (bRevert false).
    CMenu* GetSystemMenu(bool bRevert);
    // The big (title bar, task switcher) or the small icon. The icon is
    // shared: nothing is ever freed.
    HICON SetIcon(HICON hIcon, bool bBigIcon);
    // Files dropped on the window arrive in OnDropFiles.
    void DragAcceptFiles(bool bAccept = true);

protected:
    friend struct WindowDispatch;

    // The window needs painting: the whole client area.
    virtual void OnPaint() { Default(); }
    // A system command: the system menu's entries, the close box, Alt+F4.
    virtual void OnSysCommand(UINT nID, LPARAM lParam)
    {
        (void)nID;
        (void)lParam;
        Default();
    }
    // The cursor to show while the minimised window is dragged; nullptr for
    // the platform's own.
    virtual HICON OnQueryDragIcon() { return nullptr; }
    // A right click, or the menu key: pWnd is the control under the mouse, or
    // this window for its background and the key; point is on the screen.
    virtual void OnContextMenu(CWnd* pWnd, CPoint point)
    {
        (void)pWnd;
        (void)point;
        Default();
    }
    // Files dropped on the window (DragAcceptFiles), once the drop has ended.
    virtual void OnDropFiles(const std::vector<CString>& files) { (void)files; }

    // The platform's own processing of the message being handled, carried
    // out when the handler returns.
    void Default() { m_bDefault = true; }

private:
    bool m_bDefault = false;
    std::unique_ptr<CMenu> m_pSystemMenu;
};

// A static control; the preview derives from it to paint itself.
class CStatic : public CWnd
{
public:
    // A static of its own, for a window that is not made from a template: in
    // pixels, with the control identifier. Without a parent, a top-level
    // window (the Qt side only; tests use it).
    bool Create(const CString& strText, DWORD dwStyle, const CRect& rect, CWnd* pParentWnd = nullptr,
                UINT nID = 0xFFFF);
};

// Painting in OnPaint: the window's device context for the one paint.
class CPaintDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // Copies cx x cy pixels to (x, y): 0xFFRRGGBB words, rows top to bottom
    // with no padding (a CBitmap's pixels).
    void SetDIBitsToDevice(int x, int y, int cx, int cy, const uint32_t* pBits);
    // Paints the client area as the window system erases a minimised window.
    void FillBackground();
    // Draws the icon at its large size (SM_CXICON x SM_CYICON) at (x, y).
    void DrawIcon(int x, int y, HICON hIcon);

private:
    struct State;
    std::unique_ptr<State> m_pState;
};

// The busy cursor for as long as the object lives, so that a long read or
// optimisation, which holds the one thread, shows it is working.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
