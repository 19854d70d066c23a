#include "tests/win32/WindowDriver.h"

#include <shlobj.h>

#include "platform/win32/Win32.h"

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!TranslateDialogMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

bool PumpUntil(const std::function<bool()>& fn, int nMilliseconds)
{
    const ULONGLONG nEnd = GetTickCount64() + ULONGLONG(nMilliseconds);
    while (!fn()) {
        if (GetTickCount64() > nEnd)
            return false;
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void ClickButton(HWND hDlg, int nID)
{
    SendMessageW(GetDlgItem(hDlg, nID), BM_CLICK, 0, 0);
    Pump();
}

void ClickRow(HWND hList, int nRow, WPARAM fKeys)
{
    SendMessageW(hList, LVM_ENSUREVISIBLE, WPARAM(nRow), FALSE);
    RECT rc = {};
    rc.left = LVIR_LABEL;
    SendMessageW(hList, LVM_GETITEMRECT, WPARAM(nRow), reinterpret_cast<LPARAM>(&rc));
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // Ctrl or Shift held down meanwhile, as the keyboard's state tells it.
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE keysBefore[2] = {keys[VK_CONTROL], keys[VK_SHIFT]};
    if (fKeys & MK_CONTROL)
        keys[VK_CONTROL] |= 0x80;
    if (fKeys & MK_SHIFT)
        keys[VK_SHIFT] |= 0x80;
    SetKeyboardState(keys);
    PostMessageW(hList, WM_LBUTTONDOWN, MK_LBUTTON | fKeys, at);
    PostMessageW(hList, WM_LBUTTONUP, fKeys, at);
    Pump();
    keys[VK_CONTROL] = keysBefore[0];
    keys[VK_SHIFT] = keysBefore[1];
    SetKeyboardState(keys);
}

void ClickBelowRows(HWND hList)
{
    RECT client;
    GetClientRect(hList, &client);
    const LPARAM at = MAKELPARAM(client.right / 4, client.bottom - 4);
    PostMessageW(hList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(hList, WM_LBUTTONUP, 0, at);
    Pump();
}

void FocusControl(HWND hDlg, HWND hControl)
{
    SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hControl), TRUE);
    Pump();
}

void PressKey(HWND hWnd, UINT nVirtualKey)
{
    PostMessageW(hWnd, WM_KEYDOWN, nVirtualKey, 1);
    PostMessageW(hWnd, WM_KEYUP, nVirtualKey, LPARAM(0xC0000001));
    Pump();
}

void DropFiles(HWND hWnd, const std::vector<std::wstring>& files)
{
    // DROPFILES, then the names, each ended by a NUL, and a NUL after the last.
    size_t nChars = 2; // the list ends with two NULs, also when it is empty
    for (const std::wstring& file : files)
        nChars += file.size() + 1;
    const HGLOBAL hDrop = GlobalAlloc(GHND, sizeof(DROPFILES) + nChars * sizeof(wchar_t));
    auto* pDrop = static_cast<DROPFILES*>(GlobalLock(hDrop));
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = TRUE;
    auto* pNames = reinterpret_cast<wchar_t*>(pDrop + 1);
    for (const std::wstring& file : files) {
        file.copy(pNames, file.size());
        pNames += file.size() + 1;
    }
    GlobalUnlock(hDrop);
    PostMessageW(hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
    Pump();
}

std::vector<std::string> RowTexts(HWND hList)
{
    std::vector<std::string> rows;
    const int nRows = int(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < nRows; ++i) {
        std::string row;
        for (int nSub = 0; nSub < 2; ++nSub) {
            wchar_t szText[256] = L"";
            LVITEMW item = {};
            item.iSubItem = nSub;
            item.pszText = szText;
            item.cchTextMax = 256;
            SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
            row += (nSub ? "|" : "") + Utf8(szText);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<int> SelectedRows(HWND hList)
{
    std::vector<int> rows;
    for (int i = int(SendMessageW(hList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
         i = int(SendMessageW(hList, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED)))
        rows.push_back(i);
    return rows;
}

std::string WindowText(HWND hWnd)
{
    std::wstring text(size_t(GetWindowTextLengthW(hWnd)) + 1, L'\0');
    GetWindowTextW(hWnd, &text[0], int(text.size()));
    return Utf8(text.c_str());
}

std::string ItemText(HWND hDlg, int nID)
{
    return WindowText(GetDlgItem(hDlg, nID));
}

std::wstring Wide(const std::string& utf8)
{
    return Widen(utf8);
}

std::string Utf8(const std::wstring& wide)
{
    return Narrow(wide.c_str());
}
