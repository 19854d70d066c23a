#include "platform/Interrupt.h"

#include <string>
#include <windows.h>

namespace {

std::atomic<bool> g_bInterrupted{false};

// Called on a thread of its own for console events. The first Ctrl-C only
// sets the flag; for the next one the handler declines, and the default
// handling ends the process as an interrupt always does.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT)
        return FALSE;
    return g_bInterrupted.exchange(true, std::memory_order_relaxed) ? FALSE : TRUE;
}

// The naming of the output: idle, under way, or barred because an interrupt
// is ending the process.
enum ENaming : int { kIdle, kNaming, kEnding };
std::atomic<int> g_naming{kIdle};
// What an interrupt says once an output is named, in two slots: the one
// published (g_nSaid, -1 before any naming) is never written while the
// next is made ready in the other, so the handler reads it whole.
struct CAfterOutput {
    std::string m_strText;
    int m_nStatus = 0;
};
CAfterOutput g_said[2];
std::atomic<int> g_nSaid{-1};
int g_nReady = -1;          // the slot the next naming publishes; -1 while unarmed
bool g_bHandlerSet = false; // touched only by the naming thread

// Called on a thread of its own. Declining (FALSE) leaves the event to the
// default handling, which ends the process.
BOOL WINAPI OnConsoleEventAfterOutput(DWORD event)
{
    if (event != CTRL_C_EVENT)
        return FALSE;
    // Once no name is being given, none can be any more; one under way
    // decides first.
    for (int idle = kIdle; !g_naming.compare_exchange_strong(idle, kEnding); idle = kIdle)
        Sleep(1);
    const int said = g_nSaid.load();
    if (said < 0)
        return FALSE;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_said[said].m_strText.data(), DWORD(g_said[said].m_strText.size()),
              &written, nullptr);
    ExitProcess(UINT(g_said[said].m_nStatus));
    return TRUE;
}

} // namespace

CInterruptWatch::CInterruptWatch()
{
    g_bInterrupted.store(false, std::memory_order_relaxed);
    m_bWatching = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

CInterruptWatch::~CInterruptWatch()
{
    if (m_bWatching)
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

const std::atomic<bool>& CInterruptWatch::Flag() const
{
    return g_bInterrupted;
}

void ReportInterruptAfterOutput(const std::string& text, int status)
{
    g_nReady = g_nSaid.load() == 0 ? 1 : 0;
    g_said[g_nReady] = {text, status};
}

bool BeginOutputNaming()
{
    if (g_nReady >= 0 && !g_bHandlerSet)
        g_bHandlerSet = SetConsoleCtrlHandler(OnConsoleEventAfterOutput, TRUE) != 0;
    int idle = kIdle;
    return g_naming.compare_exchange_strong(idle, kNaming);
}

void EndOutputNaming(bool named)
{
    if (named && g_nReady >= 0)
        g_nSaid.store(g_nReady);
    g_naming.store(kIdle);
}
