#include "tests/win32/ModalAnswerer.h"

#include <algorithm>

#include "platform/win32/Win32.h"
#include "tests/win32/WindowDriver.h"

namespace {

CModalAnswerer* g_pAnswerer = nullptr;

struct Found {
    const std::vector<HWND>* pHandled;
    HWND hModal;
};

BOOL CALLBACK FindModal(HWND hWnd, LPARAM lParam)
{
    auto& found = *reinterpret_cast<Found*>(lParam);
    wchar_t szClass[16] = L"";
    GetClassNameW(hWnd, szClass, 16);
    const HWND hOwner = GetWindow(hWnd, GW_OWNER);
    if (lstrcmpW(szClass, L"#32770") == 0 && IsWindowVisible(hWnd) && IsWindowEnabled(hWnd) && hOwner &&
        !IsWindowEnabled(hOwner) &&
        std::find(found.pHandled->begin(), found.pHandled->end(), hWnd) == found.pHandled->end()) {
        found.hModal = hWnd;
        return FALSE;
    }
    return TRUE;
}

POINT Centre(HWND hWnd)
{
    RECT rc;
    GetWindowRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

} // namespace

BoxRecord RecordBox(HWND hBox)
{
    BoxRecord record;
    record.strCaption = WindowText(hBox);
    record.strText = ItemText(hBox, 0xFFFF); // the text of a message box
    for (int nID : {IDOK, IDCANCEL, IDYES, IDNO})
        if (const HWND hButton = GetDlgItem(hBox, nID); hButton && IsWindowVisible(hButton))
            record.buttons.push_back(nID);
    for (int nID : record.buttons)
        if ((GetWindowLongPtrW(GetDlgItem(hBox, nID), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            record.nDefault = nID;
    for (HWND hChild = GetWindow(hBox, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
        if ((GetWindowLongPtrW(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(hChild))
            if (const auto hIcon = reinterpret_cast<HICON>(SendMessageW(hChild, STM_GETICON, 0, 0)))
                record.hIcon = hIcon;
    if (const HWND hOwner = GetWindow(hBox, GW_OWNER)) {
        const POINT box = Centre(hBox), owner = Centre(hOwner);
        record.centreOffset = POINT{box.x - owner.x, box.y - owner.y};
    }
    record.bBusyCursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
    return record;
}

CModalAnswerer::CModalAnswerer() : m_nTimer(SetTimer(nullptr, 0, 10, OnTimer))
{
    g_pAnswerer = this;
}

CModalAnswerer::~CModalAnswerer()
{
    KillTimer(nullptr, m_nTimer);
    g_pAnswerer = nullptr;
}

void CModalAnswerer::ExpectMessageBox(int nAnswer)
{
    m_expected.push_back([this, nAnswer](HWND hBox) {
        m_answered.push_back(RecordBox(hBox));
        if (const HWND hButton = GetDlgItem(hBox, nAnswer))
            SendMessageW(hButton, BM_CLICK, 0, 0);
        else
            SendMessageW(hBox, WM_CLOSE, 0, 0);
    });
}

void CModalAnswerer::ExpectModal(std::function<void(HWND)> fnAnswer)
{
    m_expected.push_back(std::move(fnAnswer));
}

bool CModalAnswerer::WaitUntilAnswered()
{
    return PumpUntil([this] { return m_expected.empty(); });
}

void CALLBACK CModalAnswerer::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_pAnswerer)
        g_pAnswerer->Poll();
}

void CModalAnswerer::Poll()
{
    if (m_bBusy)
        return; // an answer runs a loop of its own
    m_handled.erase(std::remove_if(m_handled.begin(), m_handled.end(), [](HWND h) { return !IsWindow(h); }),
                    m_handled.end());
    Found found = {&m_handled, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindModal, reinterpret_cast<LPARAM>(&found));
    if (!found.hModal)
        return;
    m_handled.push_back(found.hModal);
    m_bBusy = true;
    if (m_expected.empty()) {
        m_unexpected.push_back(WindowText(found.hModal));
        PostMessageW(found.hModal, WM_CLOSE, 0, 0);
    } else {
        std::function<void(HWND)> fnAnswer = std::move(m_expected.front());
        m_expected.pop_front();
        fnAnswer(found.hModal);
    }
    m_bBusy = false;
}
