// Ctrl-C as a request to stop a long piece of work early rather than an end
// of the process, for as long as a CInterruptWatch lives.
#pragma once

#include <atomic>

// While it lives, the first interrupt (SIGINT, Ctrl-C at a terminal) only
// sets Flag(), which the work polls (CImproveControl::m_pStop); the handler
// does nothing else. It is then reset to the default, so that a second
// interrupt ends the process as an interrupt always does. When the watch
// ends, the interrupt's earlier handling is back. Where interrupts were
// ignored when it was made (a job started in the background), they stay
// ignored and Flag() stays false. One watch at a time.
class CInterruptWatch
{
public:
    CInterruptWatch();
    ~CInterruptWatch();
    CInterruptWatch(const CInterruptWatch&) = delete;
    CInterruptWatch& operator=(const CInterruptWatch&) = delete;

    const std::atomic<bool>& Flag() const;
    bool Interrupted() const { return Flag().load(std::memory_order_relaxed); }

private:
    bool m_bWatching = false;
};
