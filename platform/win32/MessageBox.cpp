// CWnd::MessageBox on MessageBoxW, centred on its owner: the system puts a
// message box in the middle of the screen, so a hook moves it as it opens.
#include "platform/win32/Win32.h"

namespace {

HHOOK g_hHook = nullptr;
HWND g_hOwner = nullptr;

LRESULT CALLBACK CentreOnActivate(int nCode, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallNextHookEx(g_hHook, nCode, wParam, lParam);
    if (nCode == HCBT_ACTIVATE) {
        CentreOver(reinterpret_cast<HWND>(wParam), g_hOwner);
        UnhookWindowsHookEx(g_hHook);
        g_hHook = nullptr;
    }
    return result;
}

} // namespace

int CWnd::MessageBox(const CString& strText, const CString& strCaption, UINT nType)
{
    if (m_hWnd && !g_hHook) {
        g_hOwner = GetAncestor(m_hWnd, GA_ROOT);
        g_hHook = SetWindowsHookExW(WH_CBT, CentreOnActivate, nullptr, GetCurrentThreadId());
    }
    const int nResult = ::MessageBoxW(m_hWnd, Widen(strText).c_str(), Widen(strCaption).c_str(), nType);
    if (g_hHook) { // never activated
        UnhookWindowsHookEx(g_hHook);
        g_hHook = nullptr;
    }
    return nResult;
}
