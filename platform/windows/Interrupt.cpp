#include "platform/Interrupt.h"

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
