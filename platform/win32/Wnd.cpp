// CWnd, CMenu, CPaintDC and the busy cursor on the Win32 API.
#include "platform/win32/Win32.h"

#include <shellapi.h>

#include "platform/window/WindowDispatch.h"

namespace {

const wchar_t kWndProp[] = L"Pertolan.Wnd";         // the CWnd*
const wchar_t kOwnedProp[] = L"Pertolan.Owned";     // set: the object destroys the window
const wchar_t kOldProcProp[] = L"Pertolan.OldProc"; // the window procedure replaced, if any
const wchar_t kToolTipProp[] = L"Pertolan.ToolTip"; // a top-level window's tooltip control

// A subclassed control's procedure: painting goes to the object's OnPaint,
// everything else, and what OnPaint leaves to Default(), to the control.
LRESULT CALLBACK ControlProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    const auto pfnOld = reinterpret_cast<WNDPROC>(GetPropW(hWnd, kOldProcProp));
    CWnd* pWnd = WndOfHandle(hWnd);
    if (nMsg == WM_PAINT && pWnd && !WindowDispatch::Paint(*pWnd))
        return 0;
    if (nMsg == WM_NCDESTROY && pWnd) {
        DetachHandle(*pWnd);
        pWnd->m_hWnd = nullptr;
    }
    return CallWindowProcW(pfnOld ? pfnOld : DefWindowProcW, hWnd, nMsg, wParam, lParam);
}

bool IsStaticWithoutNotify(HWND hWnd)
{
    wchar_t szClass[16] = L"";
    GetClassNameW(hWnd, szClass, 16);
    return lstrcmpiW(szClass, L"Static") == 0 && !(GetWindowLongPtrW(hWnd, GWL_STYLE) & SS_NOTIFY);
}

// The tooltip control of the control's top-level window, made on first use.
HWND ToolTipOf(HWND hControl)
{
    const HWND hRoot = GetAncestor(hControl, GA_ROOT);
    auto hTip = static_cast<HWND>(GetPropW(hRoot, kToolTipProp));
    if (!hTip) {
        hTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hRoot, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        SetPropW(hRoot, kToolTipProp, hTip);
    }
    return hTip;
}

int g_nWaitCursors = 0;
HCURSOR g_hCursorBefore = nullptr;

} // namespace

std::wstring Widen(const CString& str)
{
    if (str.empty())
        return std::wstring();
    const int nLength = MultiByteToWideChar(CP_UTF8, 0, str.data(), int(str.size()), nullptr, 0);
    std::wstring wide(size_t(nLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, str.data(), int(str.size()), &wide[0], nLength);
    return wide;
}

CString Narrow(const wchar_t* psz)
{
    if (!psz || !*psz)
        return CString();
    const int nLength = WideCharToMultiByte(CP_UTF8, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    CString str(size_t(nLength), '\0');
    WideCharToMultiByte(CP_UTF8, 0, psz, -1, &str[0], nLength, nullptr, nullptr);
    str.resize(size_t(nLength - 1)); // the terminating NUL
    return str;
}

CWnd* WndOfHandle(HWND hWnd)
{
    return hWnd ? static_cast<CWnd*>(GetPropW(hWnd, kWndProp)) : nullptr;
}

void AttachHandle(CWnd& wnd, HWND hWnd, bool bOwned, bool bSubclass)
{
    wnd.m_hWnd = hWnd;
    SetPropW(hWnd, kWndProp, &wnd);
    if (bOwned)
        SetPropW(hWnd, kOwnedProp, reinterpret_cast<HANDLE>(1));
    if (bSubclass && !GetPropW(hWnd, kOldProcProp)) {
        const LONG_PTR pfnOld = SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
        SetPropW(hWnd, kOldProcProp, reinterpret_cast<HANDLE>(pfnOld));
    }
}

void DetachHandle(CWnd& wnd)
{
    const HWND hWnd = wnd.m_hWnd;
    if (!hWnd || WndOfHandle(hWnd) != &wnd)
        return;
    if (const HANDLE pfnOld = GetPropW(hWnd, kOldProcProp)) {
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnOld));
        RemovePropW(hWnd, kOldProcProp);
    }
    RemovePropW(hWnd, kWndProp);
    RemovePropW(hWnd, kOwnedProp);
}

void ForgetHandle(HWND hWnd)
{
    for (const wchar_t* pszProp : {kWndProp, kOwnedProp, kOldProcProp, kToolTipProp})
        RemovePropW(hWnd, pszProp);
}

void CentreOver(HWND hWnd, HWND hOwner)
{
    RECT rcOwner, rcWnd;
    if (!hOwner || !GetWindowRect(hOwner, &rcOwner) || !GetWindowRect(hWnd, &rcWnd))
        return;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hOwner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    // As Win32's centring halves: the owner's left + its width / 2 - the
    // window's width / 2, pushed back inside the work area, the far edge first.
    const int cx = rcWnd.right - rcWnd.left, cy = rcWnd.bottom - rcWnd.top;
    int x = rcOwner.left + (rcOwner.right - rcOwner.left) / 2 - cx / 2;
    int y = rcOwner.top + (rcOwner.bottom - rcOwner.top) / 2 - cy / 2;
    if (x + cx > work.right)
        x = work.right - cx;
    if (x < work.left)
        x = work.left;
    if (y + cy > work.bottom)
        y = work.bottom - cy;
    if (y < work.top)
        y = work.top;
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsWaitCursorOn()
{
    return g_nWaitCursors > 0;
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (!m_hWnd || WndOfHandle(m_hWnd) != this)
        return;
    const bool bOwned = GetPropW(m_hWnd, kOwnedProp) != nullptr;
    const HWND hWnd = m_hWnd;
    DetachHandle(*this);
    m_hWnd = nullptr;
    if (bOwned)
        ::DestroyWindow(hWnd);
}

CRect CWnd::GetClientRect() const
{
    RECT rc = {0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &rc);
    return CRect(rc.left, rc.top, rc.right, rc.bottom);
}

void CWnd::RedrawWindow()
{
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool CWnd::IsIconic() const
{
    return m_hWnd && ::IsIconic(m_hWnd);
}

void CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd)
{
    if (!m_hWnd)
        return;
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, (style & ~LONG_PTR(dwRemove)) | LONG_PTR(dwAdd));
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CWnd::SetToolTip(const CString& strText)
{
    if (!m_hWnd)
        return;
    const HWND hTip = ToolTipOf(m_hWnd);
    const HWND hRoot = GetAncestor(m_hWnd, GA_ROOT);
    std::wstring text = Widen(strText);
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hRoot;
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    if (IsStaticWithoutNotify(m_hWnd)) {
        // Such a static lets the mouse through to its window: the tool is
        // its rectangle there.
        tool.uFlags = TTF_SUBCLASS;
        RECT rc;
        ::GetWindowRect(m_hWnd, &rc);
        MapWindowPoints(nullptr, hRoot, reinterpret_cast<POINT*>(&rc), 2);
        tool.rect = rc;
    }
    SendMessageW(hTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (text.empty())
        return;
    tool.lpszText = &text[0];
    SendMessageW(hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

CMenu* CWnd::GetSystemMenu(bool bRevert)
{
    const HMENU hMenu = m_hWnd ? ::GetSystemMenu(m_hWnd, bRevert) : nullptr;
    if (!hMenu) {
        m_pSystemMenu.reset();
        return nullptr;
    }
    if (!m_pSystemMenu)
        m_pSystemMenu = std::make_unique<CMenu>();
    m_pSystemMenu->m_hMenu = hMenu;
    return m_pSystemMenu.get();
}

HICON CWnd::SetIcon(HICON hIcon, bool bBigIcon)
{
    if (!m_hWnd)
        return nullptr;
    return reinterpret_cast<HICON>(
        SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::DragAcceptFiles(bool bAccept)
{
    if (m_hWnd)
        ::DragAcceptFiles(m_hWnd, bAccept);
}

bool CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CString& strNewItem)
{
    const std::wstring text = Widen(strNewItem);
    return m_hMenu && ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, (nFlags & MF_SEPARATOR) ? nullptr : text.c_str());
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return m_hMenu ? DWORD(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck | MF_BYCOMMAND)) : UINT(-1);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return m_hMenu ? UINT(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable | MF_BYCOMMAND)) : UINT(-1);
}

bool CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd)
{
    if (!m_hMenu || !pWnd || !pWnd->m_hWnd)
        return false;
    if (m_hMenu != ::GetSystemMenu(pWnd->m_hWnd, FALSE))
        return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->m_hWnd, nullptr);
    // A system menu's entries are system commands, not commands.
    const UINT nCmd =
        UINT(::TrackPopupMenu(m_hMenu, nFlags | TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, pWnd->m_hWnd, nullptr));
    if (nCmd)
        SendMessageW(pWnd->m_hWnd, WM_SYSCOMMAND, nCmd, MAKELPARAM(x, y));
    return true;
}

struct CPaintDC::State {
    HWND hWnd;
    PAINTSTRUCT ps;
    HDC hDC;
};

CPaintDC::CPaintDC(CWnd* pWnd) : m_pState(std::make_unique<State>())
{
    m_pState->hWnd = pWnd->m_hWnd;
    m_pState->hDC = BeginPaint(m_pState->hWnd, &m_pState->ps);
}

CPaintDC::~CPaintDC()
{
    EndPaint(m_pState->hWnd, &m_pState->ps);
}

void CPaintDC::SetDIBitsToDevice(int x, int y, int cx, int cy, const uint32_t* pBits)
{
    if (cx <= 0 || cy <= 0)
        return;
    // The pixels are a 32-bit top-down DIB's: B, G, R and an unused byte.
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(m_pState->hDC, x, y, DWORD(cx), DWORD(cy), 0, 0, 0, UINT(cy), pBits, &bmi, DIB_RGB_COLORS);
}

void CPaintDC::FillBackground()
{
    SendMessageW(m_pState->hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(m_pState->hDC), 0);
}

void CPaintDC::DrawIcon(int x, int y, HICON hIcon)
{
    ::DrawIcon(m_pState->hDC, x, y, hIcon);
}

CWaitCursor::CWaitCursor()
{
    const HCURSOR hBefore = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (g_nWaitCursors++ == 0)
        g_hCursorBefore = hBefore;
}

CWaitCursor::~CWaitCursor()
{
    if (--g_nWaitCursors == 0)
        SetCursor(g_hCursorBefore);
}

bool CStatic::Create(const CString& strText, DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    // A static is a child window: there is no static of its own here.
    if (!pParentWnd || !pParentWnd->m_hWnd)
        return false;
    const HWND hWnd = CreateWindowExW(0, L"Static", Widen(strText).c_str(), (dwStyle & ~WS_POPUP) | WS_CHILD, rect.left,
                                      rect.top, rect.Width(), rect.Height(), pParentWnd->m_hWnd,
                                      reinterpret_cast<HMENU>(UINT_PTR(nID)), GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
        return false;
    AttachHandle(*this, hWnd, true, true);
    return true;
}
