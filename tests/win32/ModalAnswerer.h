// Answers the modal windows a test expects, in order, from a timer that
// runs inside their message loops: message boxes, the About box, the file
// chooser. A modal window that nobody expected is recorded and closed, so
// that a test fails instead of hanging. A window is modal here when its
// owner is disabled while it shows.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinDefs.h"

struct BoxRecord {
    std::string strCaption;
    std::string strText;
    std::vector<int> buttons; // of IDOK, IDCANCEL, IDYES, IDNO, in that order
    int nDefault = 0;         // the default push button, 0 for none
    HICON hIcon = nullptr;    // the icon it shows, nullptr for none
    POINT centreOffset = {};  // its frame's centre less its owner's
    bool bBusyCursor = false; // the busy cursor was on while it showed
};

class CModalAnswerer
{
public:
    CModalAnswerer();
    ~CModalAnswerer();

    // The next message box is answered by pressing the button nAnswer.
    void ExpectMessageBox(int nAnswer);
    // The next modal window of another kind is handed to fnAnswer, which
    // must close it.
    void ExpectModal(std::function<void(HWND)> fnAnswer);

    // Runs messages until every expected window was answered (a few seconds
    // at most).
    bool WaitUntilAnswered();

    int Pending() const { return int(m_expected.size()); }
    std::vector<BoxRecord> m_answered;
    std::vector<std::string> m_unexpected; // captions of windows closed without an expectation

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Poll();

    std::deque<std::function<void(HWND)>> m_expected;
    std::vector<HWND> m_handled;
    UINT_PTR m_nTimer;
    bool m_bBusy = false;
};

// What a message box shows, read from its controls.
BoxRecord RecordBox(HWND hBox);
