// Progress of pertolan-cli's long steps, for a person waiting at a terminal.
//
// A command marks each long step of its work (reading, optimising,
// improving, writing) with a CShownStep for as long as the step runs. A
// display thread reads the counters that the step's work keeps (relaxed
// atomics that the work stores every few thousand items) and draws from
// them: the work never calls the display and never waits for it. Only the
// beginning and the end of a step take the display's lock, and the end waits
// at most for a line being written to the terminal. Nothing is shown before
// the program has worked for half a second, so short runs stay silent, and
// the line is erased when its step ends, so that what the command prints
// afterwards reads as it would without it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "path/Improve.h"

enum class EProgressShow {
    None,  // nothing
    Line,  // one line on a terminal, redrawn in place at most ten times a
           // second and erased when its step ends
    Lines, // a plain line at most once a second, for logs
};

// On a terminal a line unless `quiet`; elsewhere plain lines when `progress`
// asks for them, else nothing.
EProgressShow ChooseProgressShow(bool terminal, bool progress, bool quiet);

// What one step shows, read from the counters of its work. The counters
// must outlive the step's display (declare them before the CShownStep).
class CProgressStep
{
public:
    // "reading: 27 % (12.3 of 45.6 MB)". A count that falls back starts a
    // new pass over the bytes: "reading again: ...".
    static CProgressStep Bytes(const char* what, const std::atomic<uint64_t>& done, uint64_t total);
    // "optimising: 12 % (123456 of 1000000 holes)"
    static CProgressStep Count(const char* what, const std::atomic<int64_t>& done, int64_t total, const char* unit);
    // "improving: 0:07 of 0:30, 0:23 left", the travel so far against the
    // greedy travel ("travel -6.2 % (2512345 of 2678904 mm)"), the share of
    // the search done ("34 % done"). `seconds` is the time limit (<= 0: none); `stop`,
    // when given, the flag a Ctrl-C sets to end the search early, which the
    // line then reports.
    static CProgressStep Improve(const CImproveProgress& progress, double seconds, const std::atomic<bool>* stop);
    // "drawing: 0:03", for work that keeps no counter.
    static CProgressStep Plain(const char* what);

    // The text after `elapsed` seconds of the step, in parts, the most
    // important first: a narrow line keeps the parts that fit. Only the
    // display thread calls it (a Bytes step remembers the count it saw).
    std::vector<std::string> Describe(double elapsed);

    // True once a Ctrl-C has stopped the step (an Improve step's flag).
    bool Interrupted() const { return m_pStop && m_pStop->load(std::memory_order_relaxed); }
    // What the step does: "reading", "optimising".
    const char* What() const { return m_pWhat; }

private:
    enum class EKind { Bytes, Count, Improve, Plain };
    explicit CProgressStep(EKind kind, const char* what) : m_kind(kind), m_pWhat(what) {}

    EKind m_kind;
    const char* m_pWhat;
    const std::atomic<uint64_t>* m_pBytes = nullptr;
    const std::atomic<int64_t>* m_pCount = nullptr;
    int64_t m_nTotal = 0; // bytes or items; 0 when unknown
    const char* m_pUnit = "";
    const CImproveProgress* m_pImprove = nullptr;
    double m_dSeconds = 0.0;
    const std::atomic<bool>* m_pStop = nullptr;
    uint64_t m_nBytesSeen = 0; // the last count Describe saw
    int m_nPass = 1;
};

// "7:05" for 425 seconds, "1:02:03" from an hour on; `roundUp` for a limit
// and the time left, so that a time that has not fully passed never reads
// as 0:00.
std::string FormatClock(double seconds, bool roundUp = false);

// The parts joined by ", ", as many as fit in `width` characters (the first
// cut to the width when even it does not fit).
std::string FitParts(const std::vector<std::string>& parts, size_t width);

// The display of one program run on one stream (standard error). With
// EProgressShow::None it starts no thread and shows nothing.
class CProgressDisplay
{
public:
    CProgressDisplay(EProgressShow show, std::FILE* stream);
    ~CProgressDisplay(); // erases the line and ends the thread
    CProgressDisplay(const CProgressDisplay&) = delete;
    CProgressDisplay& operator=(const CProgressDisplay&) = delete;

    void Begin(const CProgressStep& step);
    // Erases the step's line before returning. After a step that a Ctrl-C
    // stopped, the lines of the steps that follow say that a second one
    // aborts (the search's Ctrl-C handling ends with it).
    void End();
    // Writes `text` to the stream with the line erased first; the line comes
    // back at the next redraw. For messages while a step may be shown.
    void WriteAbove(const std::string& text);

private:
    using Clock = std::chrono::steady_clock;
    void Run();
    void Show(Clock::time_point now);
    void Erase();
    size_t LineWidth() const;
    void Put(const std::string& bytes);
    void PutSpaces(size_t count);
    double Seconds(Clock::time_point from, Clock::time_point to) const;

    const EProgressShow m_show;
    std::FILE* const m_pStream;
    const Clock::time_point m_start;
    std::mutex m_mutex; // guards everything below and every write to the stream
    std::condition_variable m_wake;
    std::optional<CProgressStep> m_step;
    Clock::time_point m_stepStart;
    Clock::time_point m_lastShown;
    bool m_bShownYet = false;
    bool m_bInterrupted = false; // a step before was stopped by a Ctrl-C
    std::string m_strLine;       // the line on the terminal now; empty when none
    bool m_bStop = false;
    std::thread m_thread;
};

// The program's display while a command runs (main sets it, and clears it
// before the display ends); steps shown while none is set show nothing.
void SetProgressDisplay(CProgressDisplay* display);
// Writes a message to standard error above any progress line.
void WriteAboveProgress(const std::string& text);

// Shows a step on the program's display for as long as it lives. A step
// that an exception ends (a lack of memory) is remembered, so that the
// error can say what the command was doing.
class CShownStep
{
public:
    explicit CShownStep(const CProgressStep& step);
    ~CShownStep();
    CShownStep(const CShownStep&) = delete;
    CShownStep& operator=(const CShownStep&) = delete;

private:
    const char* m_pWhat;
    int m_nExceptions; // in flight when the step began
};

// What the step was that an exception ended first ("optimising"), or null
// when none was: the innermost one, since it ends first.
const char* StepEndedByException();
