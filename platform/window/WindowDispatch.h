// How a platform's side of the window layer calls the handlers of the
// program's windows and reaches the state it keeps in them. For the Qt and
// Win32 sides only; the program never includes it.
#pragma once

#include "platform/window/Dialog.h"
#include "platform/window/ListCtrl.h"

struct WindowDispatch {
    // Each handler call answers whether the handler asked for the platform's
    // own processing (Default()). A handler may run others inside it (a
    // modal box paints its owner), so the flag is kept per call.
    template <class Fn> static bool Handle(CWnd& wnd, Fn fn)
    {
        const bool bOuter = wnd.m_bDefault;
        wnd.m_bDefault = false;
        fn();
        const bool bDefault = wnd.m_bDefault;
        wnd.m_bDefault = bOuter;
        return bDefault;
    }

    static bool Paint(CWnd& wnd)
    {
        return Handle(wnd, [&] { wnd.OnPaint(); });
    }
    static bool SysCommand(CWnd& wnd, UINT nID, LPARAM lParam)
    {
        return Handle(wnd, [&] { wnd.OnSysCommand(nID, lParam); });
    }
    static bool ContextMenu(CWnd& wnd, CWnd* pWnd, CPoint point)
    {
        return Handle(wnd, [&] { wnd.OnContextMenu(pWnd, point); });
    }
    static HICON QueryDragIcon(CWnd& wnd) { return wnd.OnQueryDragIcon(); }
    static void DropFiles(CWnd& wnd, const std::vector<CString>& files) { wnd.OnDropFiles(files); }
    static std::unique_ptr<CMenu>& SystemMenu(CWnd& wnd) { return wnd.m_pSystemMenu; }

    static bool InitDialog(CDialog& dlg) { return dlg.OnInitDialog(); }
    static void Command(CDialog& dlg, UINT nID) { dlg.OnCommand(nID); }
    static LRESULT Notify(CDialog& dlg, int nID, const NMLISTVIEW& nm)
    {
        LRESULT result = 0;
        dlg.OnNotify(nID, nm, &result);
        return result;
    }
    static UINT Template(const CDialog& dlg) { return dlg.m_nIDTemplate; }
    static CWnd* Parent(const CDialog& dlg) { return dlg.m_pParentWnd; }
    static std::map<int, CWnd*>& Bound(CDialog& dlg) { return dlg.m_bound; }
    static std::map<int, std::unique_ptr<CWnd>>& Items(const CDialog& dlg) { return dlg.m_items; }
    static std::deque<std::function<void()>>& Calls(CDialog& dlg) { return dlg.m_calls; }
    static int& Result(CDialog& dlg) { return dlg.m_nResult; }
    static bool& Ended(CDialog& dlg) { return dlg.m_bEnded; }

    static CListRows& Rows(CListCtrl& list) { return list.m_rows; }
    static DWORD& ExStyle(CListCtrl& list) { return list.m_dwExStyle; }
};
