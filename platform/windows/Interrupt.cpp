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
std::atomic<bool> g_bNamed{false};
std::string g_strAfterOutput; // set before any naming
bool g_bReportArmed = false;
bool g_bHandlerSet = false; // touched only by the naming thread

// Called on a thread of its own. Declining (FALSE) leaves the event to the
// default handling, which ends the process.
BOOL WINAPI OnConsoleEventAfterOutput(DWORD event)
{
    if (event != CTRL_C_EVENT)
        return FALSE;
    for (;;) {
        if (g_bNamed.load()) {
            DWORD written = 0;
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_strAfterOutput.data(), DWORD(g_strAfterOutput.size()), &written,
                      nullptr);
            ExitProcess(0);
        }
        int idle = kIdle;
        if (g_naming.compare_exchange_strong(idle, kEnding))
            return FALSE;
        Sleep(1); // the naming under way decides
    }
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

void ReportInterruptAfterOutput(const std::string& text)
{
    g_strAfterOutput = text;
    g_bReportArmed = true;
}

bool BeginOutputNaming()
{
    if (g_bReportArmed && !g_bHandlerSet)
        g_bHandlerSet = SetConsoleCtrlHandler(OnConsoleEventAfterOutput, TRUE) != 0;
    int idle = kIdle;
    return g_naming.compare_exchange_strong(idle, kNaming);
}

void EndOutputNaming(bool named)
{
    if (named && g_bReportArmed)
        g_bNamed.store(true);
    g_naming.store(kIdle);
}
