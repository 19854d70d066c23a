// The chooser on comdlg32: GetOpenFileNameW and GetSaveFileNameW.
#include "platform/win32/Win32.h"

#include <commdlg.h>

#include "platform/window/FileDialog.h"

std::optional<CFileDialog::Choice> RunFileChooser(const CFileDialog& dlg, CWnd* pOwner)
{
    // "Name\0patterns\0...\0\0"
    std::wstring filter;
    for (size_t i = 0; i < dlg.GetFilterNames().size(); ++i)
        filter += Widen(dlg.GetFilterNames()[i]) + L'\0' + Widen(dlg.GetFilterPatterns()[i]) + L'\0';
    filter += L'\0';
    // Opens on the file chosen last: its folder, with its name typed in.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring last = Widen(dlg.GetPathName());
    last.copy(file.data(), std::min(last.size(), file.size() - 1));
    const std::wstring defExt = Widen(dlg.GetDefExt());

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = pOwner ? pOwner->m_hWnd : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = DWORD(dlg.GetFilterIndex());
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    // An open dialog adds no flags of the program's own: a typed name of a
    // missing file is taken (the reader reports it). A save dialog asks
    // before it replaces a file.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
    if (!dlg.IsOpenDialog()) {
        ofn.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN;
        ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
    }
    const BOOL bChosen = dlg.IsOpenDialog() ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    if (!bChosen)
        return std::nullopt;
    return CFileDialog::Choice{Narrow(file.data()), int(ofn.nFilterIndex)};
}

CString FullPathName(const CString& strPath)
{
    const std::wstring path = Widen(strPath);
    const DWORD nLength = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (nLength == 0)
        return strPath;
    std::wstring full(nLength, L'\0');
    const DWORD nWritten = GetFullPathNameW(path.c_str(), nLength, &full[0], nullptr);
    full.resize(nWritten);
    return Narrow(full.c_str());
}
