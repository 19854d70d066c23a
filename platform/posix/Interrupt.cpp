#include "platform/Interrupt.h"

#include <csignal>
#include <time.h>
#include <unistd.h>

namespace {

// A signal handler may only store into a lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt flag must be lock-free");
std::atomic<bool> g_bInterrupted{false};
struct sigaction g_previous;

extern "C" void OnInterrupt(int)
{
    g_bInterrupted.store(true, std::memory_order_relaxed);
}

// The naming of the output: idle, under way, or barred because an interrupt
// is ending the process.
enum ENaming : int { kIdle, kNaming, kEnding };
static_assert(std::atomic<int>::is_always_lock_free, "the naming state must be lock-free");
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

extern "C" void OnInterruptAfterOutput(int signal)
{
    // Once no name is being given, none can be any more; one under way on
    // another thread decides first.
    for (int idle = kIdle; !g_naming.compare_exchange_strong(idle, kEnding); idle = kIdle) {
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    const int said = g_nSaid.load();
    if (said >= 0) {
        const char* text = g_said[said].m_strText.data();
        size_t left = g_said[said].m_strText.size();
        while (left > 0) {
            const ssize_t n = write(2, text, left);
            if (n <= 0)
                break;
            text += n;
            left -= size_t(n);
        }
        _exit(g_said[said].m_nStatus);
    }
    // Nothing was named: end as the interrupt would.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal); // delivered as the handler returns
}

// From the first naming on, while interrupts still end the process.
void SetHandlerAfterOutput()
{
    if (g_nReady < 0 || g_bHandlerSet)
        return;
    g_bHandlerSet = true;
    struct sigaction current;
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = OnInterruptAfterOutput;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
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

void ReportInterruptAfterOutput(const std::string& text, int status)
{
    g_nReady = g_nSaid.load() == 0 ? 1 : 0;
    g_said[g_nReady] = {text, status};
}

bool BeginOutputNaming()
{
    SetHandlerAfterOutput();
    int idle = kIdle;
    return g_naming.compare_exchange_strong(idle, kNaming);
}

void EndOutputNaming(bool named)
{
    if (named && g_nReady >= 0)
        g_nSaid.store(g_nReady);
    g_naming.store(kIdle);
}
