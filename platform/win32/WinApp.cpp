// CWinApp's start-up on Windows: the common controls, then InitInstance;
// the program's resources from the program's own module.
#include "platform/win32/Win32.h"

#include <shellapi.h>

#include "platform/window/WinApp.h"

int CWinApp::Run(const std::vector<CString>& cmdLine)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    m_cmdLine = cmdLine;
    if (!InitInstance())
        return 0;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return int(msg.wParam);
}

void CWinApp::OnHelp()
{
    const std::wstring file = Widen(m_strHelpFilePath);
    const DWORD dwAttributes = file.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(file.c_str());
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        ShellExecuteW(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, L"open", file.c_str(), nullptr, nullptr,
                      SW_SHOWNORMAL);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nIDResource));
}

CString LoadResString(UINT nID)
{
    // A length of 0 asks for the resource's own read-only text, which is not
    // terminated.
    const wchar_t* pszText = nullptr;
    const int nLength = LoadStringW(GetModuleHandleW(nullptr), nID, reinterpret_cast<wchar_t*>(&pszText), 0);
    return nLength > 0 ? Narrow(std::wstring(pszText, size_t(nLength)).c_str()) : CString();
}
