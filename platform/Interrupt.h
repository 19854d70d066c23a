// Ctrl-C as a request to stop a long piece of work early rather than an end
// of the process, for as long as a CInterruptWatch lives.
#pragma once

#include <atomic>
#include <string>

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

// An interrupt that comes once the command's output has taken its name must
// not end the process by the signal, which reads as "stopped before it
// wrote anything". ReportInterruptAfterOutput(text, status) says what the
// next naming of an atomic write (through BeginOutputNaming and
// EndOutputNaming) makes true: from the moment that file has its name,
// every interrupt writes `text` to standard error and ends the process with
// `status` (0 where the command's output is then complete, as a run that an
// interrupt stopped early ends). An interrupt before the first such naming
// ends the process as always, by the signal, and the file is never named
// then: an interrupt that comes while a name is being given waits for it.
// Where interrupts were ignored or are being watched (CInterruptWatch),
// that stays so.
void ReportInterruptAfterOutput(const std::string& text, int status);

// The naming step of an atomic write, with the calling thread's catchable
// signals held back. BeginOutputNaming is false when an interrupt is already
// ending the process: nothing may be named then. EndOutputNaming says
// whether the file has its name now.
bool BeginOutputNaming();
void EndOutputNaming(bool named);
