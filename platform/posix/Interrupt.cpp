#include "platform/Interrupt.h"

#include <csignal>

namespace {

// A signal handler may only store into a lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt flag must be lock-free");
std::atomic<bool> g_bInterrupted{false};
struct sigaction g_previous;

extern "C" void OnInterrupt(int)
{
    g_bInterrupted.store(true, std::memory_order_relaxed);
}

} // namespace

CInterruptWatch::CInterruptWatch()
{
    g_bInterrupted.store(false, std::memory_order_relaxed);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The kernel puts back the default action as it calls the handler: a
    // second interrupt ends the process.
    action.sa_flags = SA_RESETHAND;
    if (sigaction(SIGINT, nullptr, &g_previous) != 0 || g_previous.sa_handler == SIG_IGN)
        return;
    m_bWatching = sigaction(SIGINT, &action, nullptr) == 0;
}

CInterruptWatch::~CInterruptWatch()
{
    if (m_bWatching)
        sigaction(SIGINT, &g_previous, nullptr);
}

const std::atomic<bool>& CInterruptWatch::Flag() const
{
    return g_bInterrupted;
}
