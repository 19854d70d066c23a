// CDialog on the dialog manager: made from the program's dialog template,
// run in a modal loop of its own (which translates the application's
// accelerators), its messages turned into the handlers. The list views are
// owner-data lists, whose rows the CListCtrl bound to them gives.
#include "platform/win32/Win32.h"

#include <shellapi.h>
#include <windowsx.h>

#include "platform/window/WinApp.h"
#include "platform/window/WindowDispatch.h"

namespace {

const wchar_t kRebuildingProp[] = L"Pertolan.Rebuilding"; // on a list whose rows the program changes

CDialog* DialogOfHandle(HWND hWnd)
{
    return dynamic_cast<CDialog*>(WndOfHandle(hWnd));
}

CListCtrl* ListOfHandle(HWND hWnd)
{
    return dynamic_cast<CListCtrl*>(WndOfHandle(hWnd));
}

HACCEL Accelerators()
{
    static UINT nLoaded = 0;
    static HACCEL hAccel = nullptr;
    const UINT nId = AfxGetApp() ? AfxGetApp()->m_nIDAccelTable : 0;
    if (nId != nLoaded) {
        hAccel = nId ? LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nId)) : nullptr;
        nLoaded = nId;
    }
    return hAccel;
}

// A static of one line shows as much of a long text as fits: a word break
// would move the rest to a line below, which the control does not show.
void KeepOneLineStaticsOnTheirLine(HWND hDlg)
{
    const HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0));
    const HDC hDC = GetDC(hDlg);
    const HGDIOBJ hOld = SelectObject(hDC, hFont);
    TEXTMETRICW tm = {};
    GetTextMetricsW(hDC, &tm);
    SelectObject(hDC, hOld);
    ReleaseDC(hDlg, hDC);
    for (HWND hChild = GetWindow(hDlg, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        wchar_t szClass[16] = L"";
        GetClassNameW(hChild, szClass, 16);
        const LONG_PTR style = GetWindowLongPtrW(hChild, GWL_STYLE);
        RECT rc;
        ::GetClientRect(hChild, &rc);
        if (lstrcmpiW(szClass, L"Static") == 0 && (style & SS_TYPEMASK) == SS_LEFT && rc.bottom < 2 * tm.tmHeight)
            SetWindowLongPtrW(hChild, GWL_STYLE, (style & ~LONG_PTR(SS_TYPEMASK)) | SS_LEFTNOWORDWRAP);
    }
}

// The row a change of several rows at once is reported by: the focused row
// where the change holds it (the row the user acted on), else the last one.
int ReportedRow(HWND hList, int nFrom, int nTo)
{
    const int nFocused = int(SendMessageW(hList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
    return nFocused >= nFrom && nFocused <= nTo ? nFocused : nTo;
}

LRESULT OnListNotify(CDialog& dlg, const NMHDR& hdr)
{
    CListCtrl* pList = ListOfHandle(hdr.hwndFrom);
    if (!pList)
        return 0;
    switch (hdr.code) {
    case LVN_GETDISPINFOW: {
        auto& item = reinterpret_cast<const NMLVDISPINFOW&>(hdr).item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
            lstrcpynW(item.pszText, Widen(pList->GetItemText(item.iItem, item.iSubItem)).c_str(), item.cchTextMax);
        return 0;
    }
    case LVN_ITEMCHANGED: {
        if (GetPropW(hdr.hwndFrom, kRebuildingProp))
            return 0;
        NMLISTVIEW nm = reinterpret_cast<const NMLISTVIEW&>(hdr);
        if (!(nm.uChanged & LVIF_STATE))
            return 0;
        if (nm.iItem < 0) {
            // Every row at once (select all, deselect all): a deselection
            // chooses nothing; a selection is the focused row's.
            if (!(nm.uNewState & (LVIS_FOCUSED | LVIS_SELECTED)))
                return 0;
            nm.iItem = ReportedRow(hdr.hwndFrom, 0, pList->GetItemCount() - 1);
            nm.uNewState = pList->GetItemState(nm.iItem);
        }
        return WindowDispatch::Notify(dlg, int(hdr.idFrom), nm);
    }
    case LVN_ODSTATECHANGED: {
        // A range of an owner-data list: reported once, as the Qt side does.
        if (GetPropW(hdr.hwndFrom, kRebuildingProp))
            return 0;
        const auto& range = reinterpret_cast<const NMLVODSTATECHANGE&>(hdr);
        NMLISTVIEW nm = {};
        nm.hdr = hdr;
        nm.iItem = ReportedRow(hdr.hwndFrom, range.iFrom, range.iTo);
        nm.uNewState = pList->GetItemState(nm.iItem);
        nm.uOldState = range.uOldState;
        nm.uChanged = LVIF_STATE;
        return WindowDispatch::Notify(dlg, int(hdr.idFrom), nm);
    }
    }
    return 0;
}

std::vector<CString> DroppedFiles(HDROP hDrop)
{
    std::vector<CString> files;
    const UINT nFiles = DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < nFiles; ++i) {
        std::wstring name(DragQueryFileW(hDrop, i, nullptr, 0) + 1, L'\0');
        DragQueryFileW(hDrop, i, &name[0], UINT(name.size()));
        if (name[0])
            files.push_back(Narrow(name.c_str()));
    }
    DragFinish(hDrop);
    return files;
}

// The window under a context menu's point: a control, or the dialog for its
// background and for the menu key (whose point is put at the client area's
// corner).
CWnd* ContextMenuTarget(CDialog& dlg, HWND hClicked, POINT& pt)
{
    if (pt.x == -1 && pt.y == -1) {
        pt = POINT{0, 0};
        ClientToScreen(dlg.m_hWnd, &pt);
        return &dlg;
    }
    HWND hChild = hClicked;
    if (hClicked == dlg.m_hWnd) {
        POINT client = pt;
        ScreenToClient(dlg.m_hWnd, &client);
        hChild = ChildWindowFromPointEx(dlg.m_hWnd, client, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    }
    if (!hChild || hChild == dlg.m_hWnd)
        return &dlg;
    CWnd* pControl = WndOfHandle(hChild);
    if (!pControl)
        pControl = dlg.GetDlgItem(GetDlgCtrlID(hChild));
    return pControl ? pControl : &dlg;
}

INT_PTR CALLBACK DialogProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_INITDIALOG) {
        auto* pDlg = reinterpret_cast<CDialog*>(lParam);
        AttachHandle(*pDlg, hDlg, true, false);
        KeepOneLineStaticsOnTheirLine(hDlg);
        const bool bFocus = WindowDispatch::InitDialog(*pDlg);
        if (!(GetWindowLongPtrW(hDlg, GWL_STYLE) & WS_VISIBLE))
            CentreOver(hDlg, GetWindow(hDlg, GW_OWNER));
        return bFocus;
    }
    CDialog* pDlg = DialogOfHandle(hDlg);
    if (!pDlg)
        return FALSE;
    switch (nMsg) {
    case WM_COMMAND:
        // Clicks (BN_CLICKED, 0), accelerators (1) and menus (0); the
        // controls' other notifications are not commands.
        if (HIWORD(wParam) <= 1) {
            WindowDispatch::Command(*pDlg, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, OnListNotify(*pDlg, *reinterpret_cast<const NMHDR*>(lParam)));
        return TRUE;
    case WM_SYSCOMMAND:
        return !WindowDispatch::SysCommand(*pDlg, UINT(wParam), lParam);
    case WM_PAINT:
        return !WindowDispatch::Paint(*pDlg);
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(WindowDispatch::QueryDragIcon(*pDlg));
    case WM_CONTEXTMENU: {
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        CWnd* pWnd = ContextMenuTarget(*pDlg, reinterpret_cast<HWND>(wParam), pt);
        return !WindowDispatch::ContextMenu(*pDlg, pWnd, CPoint(pt.x, pt.y));
    }
    case WM_DROPFILES:
        WindowDispatch::DropFiles(*pDlg, DroppedFiles(reinterpret_cast<HDROP>(wParam)));
        return TRUE;
    case WM_SETCURSOR:
        if (!IsWaitCursorOn())
            return FALSE;
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_PERTOLAN_POSTCALL: {
        std::deque<std::function<void()>>& calls = WindowDispatch::Calls(*pDlg);
        if (!calls.empty()) {
            std::function<void()> call = std::move(calls.front());
            calls.pop_front();
            call();
        }
        return TRUE;
    }
    case WM_NCDESTROY:
        ForgetHandle(hDlg);
        pDlg->m_hWnd = nullptr;
        return FALSE;
    }
    return FALSE;
}

// The application's window that a dialog without a parent belongs to: the
// active one of this thread, as a dialog opened from the main window is.
HWND OwnerFor(CWnd* pParent)
{
    if (pParent)
        return pParent->m_hWnd;
    const HWND hActive = GetActiveWindow();
    return hActive && GetWindowThreadProcessId(hActive, nullptr) == GetCurrentThreadId() ? hActive : nullptr;
}

bool Build(CDialog& dlg, HWND hOwner)
{
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(WindowDispatch::Template(dlg)), hOwner,
                              DialogProc, reinterpret_cast<LPARAM>(&dlg)) != nullptr;
}

} // namespace

bool TranslateDialogMessage(MSG& msg)
{
    const HWND hDlg = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (!DialogOfHandle(hDlg))
        return false;
    if (const HACCEL hAccel = Accelerators())
        if (TranslateAcceleratorW(hDlg, hAccel, &msg))
            return true;
    return IsDialogMessageW(hDlg, &msg);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    DestroyWindow();
}

int CDialog::DoModal()
{
    const HWND hOwner = OwnerFor(m_pParentWnd);
    m_bEnded = false;
    m_nResult = -1;
    if (!m_hWnd && !Build(*this, hOwner))
        return -1;
    const bool bDisableOwner = hOwner && IsWindowEnabled(hOwner);
    if (bDisableOwner)
        EnableWindow(hOwner, FALSE);
    ShowWindow(m_hWnd, SW_SHOW);
    MSG msg;
    while (!m_bEnded && m_hWnd) {
        const BOOL bGot = GetMessageW(&msg, nullptr, 0, 0);
        if (bGot <= 0) {
            PostQuitMessage(bGot == 0 ? int(msg.wParam) : 1); // for the loop outside
            break;
        }
        if (!TranslateDialogMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The owner first, so that it becomes the active window again.
    if (bDisableOwner)
        EnableWindow(hOwner, TRUE);
    DestroyWindow();
    return m_nResult;
}

bool CDialog::Create()
{
    if (!m_hWnd && !Build(*this, OwnerFor(m_pParentWnd)))
        return false;
    ShowWindow(m_hWnd, SW_SHOW);
    return true;
}

void CDialog::DestroyWindow()
{
    m_items.clear();
    m_calls.clear();
    m_bound.clear();
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

void CDialog::EndDialog(int nResult)
{
    m_nResult = nResult;
    m_bEnded = true;
    if (m_hWnd) {
        ShowWindow(m_hWnd, SW_HIDE);
        // Wakes the modal loop, which may be waiting for a message: a message
        // sent from elsewhere (a click another program sends) is handled
        // inside the wait.
        PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

void CDialog::PostCall(std::function<void()> fn)
{
    if (!m_hWnd)
        return;
    m_calls.push_back(std::move(fn));
    PostMessageW(m_hWnd, WM_PERTOLAN_POSTCALL, 0, 0);
}

CWnd* CDialog::GetDlgItem(int nID) const
{
    const auto bound = m_bound.find(nID);
    if (bound != m_bound.end())
        return bound->second;
    const HWND hControl = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
    if (!hControl)
        return nullptr;
    std::unique_ptr<CWnd>& item = m_items[nID];
    if (!item)
        item = std::make_unique<CWnd>();
    item->m_hWnd = hControl;
    return item.get();
}

void CDialog::SetDlgItemText(int nID, const CString& strText)
{
    if (m_hWnd)
        ::SetDlgItemTextW(m_hWnd, nID, Widen(strText).c_str());
}

CString CDialog::GetDlgItemText(int nID) const
{
    const HWND hControl = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
    if (!hControl)
        return CString();
    std::wstring text(size_t(GetWindowTextLengthW(hControl)) + 1, L'\0');
    GetWindowTextW(hControl, &text[0], int(text.size()));
    return Narrow(text.c_str());
}

void CDialog::DDX_Control(int nID, CWnd& wnd)
{
    if (wnd.m_hWnd)
        return; // bound once
    const HWND hControl = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
    if (!hControl)
        return;
    m_items.erase(nID);
    m_bound[nID] = &wnd;
    AttachHandle(wnd, hControl, false, true);
}

// ---- CListCtrl on an owner-data list view --------------------------------

namespace {

// The rows change inside fnChange, with no notification reaching the dialog.
template <class Fn> void ChangeRows(HWND hList, Fn fnChange)
{
    SetPropW(hList, kRebuildingProp, reinterpret_cast<HANDLE>(1));
    fnChange();
    RemovePropW(hList, kRebuildingProp);
}

} // namespace

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl()
{
    if (m_hWnd)
        RemovePropW(m_hWnd, kRebuildingProp);
}

bool CListCtrl::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    if (!pParentWnd || !pParentWnd->m_hWnd)
        return false;
    const HWND hWnd = CreateWindowExW(0, WC_LISTVIEWW, L"", (dwStyle & ~WS_POPUP) | WS_CHILD | LVS_OWNERDATA, rect.left,
                                      rect.top, rect.Width(), rect.Height(), pParentWnd->m_hWnd,
                                      reinterpret_cast<HMENU>(UINT_PTR(nID)), GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
        return false;
    AttachHandle(*this, hWnd, true, true);
    return true;
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwExStyle)
{
    m_dwExStyle = dwExStyle;
    // No mask: the value replaces every extended style.
    return m_hWnd ? DWORD(SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwExStyle)) : 0;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return m_hWnd ? DWORD(SendMessageW(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)) : m_dwExStyle;
}

int CListCtrl::InsertColumn(int nCol, const CString& strHeading, int nFormat, int nWidth)
{
    if (!m_hWnd)
        return -1;
    std::wstring heading = Widen(strHeading);
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = nFormat;
    column.cx = nWidth;
    column.pszText = &heading[0];
    column.iSubItem = nCol;
    return int(SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, WPARAM(nCol), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    return m_hWnd ? int(SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, WPARAM(nCol), 0)) : 0;
}

int CListCtrl::InsertItem(int nItem, const CString& strText)
{
    if (!m_hWnd)
        return m_rows.Insert(nItem, strText);
    int nAt = -1;
    ChangeRows(m_hWnd, [&] {
        if (m_rows.IsSource())
            SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0); // a function's rows go first, all at once
        nAt = m_rows.Insert(nItem, strText);
        SendMessageW(m_hWnd, LVM_SETITEMCOUNT, WPARAM(m_rows.Count()), LVSICF_NOSCROLL);
    });
    return nAt;
}

bool CListCtrl::SetItemText(int nItem, int nSubItem, const CString& strText)
{
    if (!m_rows.SetText(nItem, nSubItem, strText))
        return false;
    if (m_hWnd)
        SendMessageW(m_hWnd, LVM_REDRAWITEMS, WPARAM(nItem), LPARAM(nItem));
    return true;
}

void CListCtrl::SetItemSource(int nCount, ItemTextFn fnText)
{
    if (!m_hWnd) {
        m_rows.SetSource(nCount, std::move(fnText));
        return;
    }
    ChangeRows(m_hWnd, [&] {
        SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
        m_rows.SetSource(nCount, std::move(fnText));
        SendMessageW(m_hWnd, LVM_SETITEMCOUNT, WPARAM(nCount), 0);
    });
}

bool CListCtrl::DeleteAllItems()
{
    if (m_hWnd)
        ChangeRows(m_hWnd, [&] {
            SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
            m_rows.Clear();
        });
    else
        m_rows.Clear();
    return true;
}

int CListCtrl::GetSelectionMark() const
{
    return m_hWnd ? int(SendMessageW(m_hWnd, LVM_GETSELECTIONMARK, 0, 0)) : -1;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return m_hWnd ? UINT(SendMessageW(m_hWnd, LVM_GETITEMSTATE, WPARAM(nItem), nMask)) : 0;
}
