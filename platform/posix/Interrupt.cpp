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
std::atomic<bool> g_bNamed{false};
// What an interrupt says once the output is named; set before any naming,
// read only by the handler.
std::string g_strAfterOutput;
bool g_bReportArmed = false;
bool g_bHandlerSet = false; // touched only by the naming thread

extern "C" void OnInterruptAfterOutput(int signal)
{
    for (;;) {
        if (g_bNamed.load()) {
            const char* text = g_strAfterOutput.data();
            size_t left = g_strAfterOutput.size();
            while (left > 0) {
                const ssize_t n = write(2, text, left);
                if (n <= 0)
                    break;
                text += n;
                left -= size_t(n);
            }
            _exit(0);
        }
        int idle = kIdle;
        if (g_naming.compare_exchange_strong(idle, kEnding))
            break;
        // Another thread is giving the output its name: its result decides.
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    // Nothing was named, and nothing will be: end as the interrupt would.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal); // delivered as the handler returns
}

// From the first naming on, while interrupts still end the process.
void SetHandlerAfterOutput()
{
    if (!g_bReportArmed || g_bHandlerSet)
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

void ReportInterruptAfterOutput(const std::string& text)
{
    g_strAfterOutput = text;
    g_bReportArmed = true;
}

bool BeginOutputNaming()
{
    SetHandlerAfterOutput();
    int idle = kIdle;
    return g_naming.compare_exchange_strong(idle, kNaming);
}

void EndOutputNaming(bool named)
{
    if (named && g_bReportArmed)
        g_bNamed.store(true);
    g_naming.store(kIdle);
}
