#include "cli/Progress.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>

#include "platform/Numbers.h"
#include "platform/Terminal.h"

namespace {

// Seconds of work before anything shows, between redraws of a terminal
// line, and between plain lines.
const double kQuietSeconds = 0.5;
const double kLineSeconds = 0.1;
const double kLinesSeconds = 1.0;

} // namespace

EProgressShow ChooseProgressShow(bool terminal, bool progress, bool quiet)
{
    if (quiet)
        return EProgressShow::None;
    if (terminal)
        return EProgressShow::Line;
    return progress ? EProgressShow::Lines : EProgressShow::None;
}

CProgressStep CProgressStep::Bytes(const char* what, const std::atomic<uint64_t>& done, uint64_t total)
{
    CProgressStep step(EKind::Bytes, what);
    step.m_pBytes = &done;
    step.m_nTotal = int64_t(total);
    return step;
}

CProgressStep CProgressStep::Count(const char* what, const std::atomic<int64_t>& done, int64_t total, const char* unit)
{
    CProgressStep step(EKind::Count, what);
    step.m_pCount = &done;
    step.m_nTotal = total;
    step.m_pUnit = unit;
    return step;
}

CProgressStep CProgressStep::Improve(const CImproveProgress& progress, double seconds, const std::atomic<bool>* stop)
{
    CProgressStep step(EKind::Improve, "improving");
    step.m_pImprove = &progress;
    step.m_dSeconds = seconds;
    step.m_pStop = stop;
    return step;
}

CProgressStep CProgressStep::Plain(const char* what)
{
    return CProgressStep(EKind::Plain, what);
}

std::string FormatClock(double seconds, bool roundUp)
{
    const double whole = roundUp ? std::ceil(seconds) : std::floor(seconds);
    const int64_t s = whole > 0.0 ? int64_t(std::min(whole, 1e12)) : 0;
    const std::string minutesAndSeconds = FormatC("%02d", int(s / 60 % 60)) + ":" + FormatC("%02d", int(s % 60));
    if (s < 3600)
        return std::to_string(s / 60) + ":" + FormatC("%02d", int(s % 60));
    return std::to_string(s / 3600) + ":" + minutesAndSeconds;
}

std::string FitParts(const std::vector<std::string>& parts, size_t width)
{
    std::string line;
    for (const std::string& part : parts) {
        const std::string next = line.empty() ? part : line + ", " + part;
        if (next.size() > width)
            return line.empty() ? part.substr(0, width) : line;
        line = next;
    }
    return line;
}

namespace {

// "27 % (12 of 45 holes)", the per cent rounded down.
std::string OfTotal(const std::string& done, const std::string& total, double fraction, const char* unit)
{
    const int percent = int(std::floor(100.0 * std::clamp(fraction, 0.0, 1.0)));
    return FormatC("%d", percent) + " % (" + done + " of " + total + unit + ")";
}

std::string Megabytes(uint64_t bytes)
{
    return FormatC("%.1f", double(bytes) / 1e6);
}

} // namespace

std::vector<std::string> CProgressStep::Describe(double elapsed)
{
    const std::string what = m_pWhat;
    switch (m_kind) {
    case EKind::Bytes: {
        const uint64_t done = m_pBytes->load(std::memory_order_relaxed);
        if (done < m_nBytesSeen)
            ++m_nPass;
        m_nBytesSeen = done;
        const std::string label = what + (m_nPass > 1 ? " again" : "");
        if (m_nTotal <= 0)
            return {label + ": " + Megabytes(done) + " MB"};
        return {label + ": " +
                OfTotal(Megabytes(done), Megabytes(uint64_t(m_nTotal)), double(done) / double(m_nTotal), " MB")};
    }
    case EKind::Count: {
        const int64_t done = m_pCount->load(std::memory_order_relaxed);
        const std::string unit = std::string(" ") + m_pUnit;
        if (m_nTotal <= 0)
            return {what + ": " + std::to_string(done) + unit};
        return {what + ": " +
                OfTotal(std::to_string(done), std::to_string(m_nTotal), double(done) / double(m_nTotal), unit.c_str())};
    }
    case EKind::Plain:
        return {what + ": " + FormatClock(elapsed)};
    case EKind::Improve:
        break;
    }
    if (Interrupted())
        return {what + ": interrupted", "writing the best order found so far", "a second Ctrl-C aborts"};
    std::vector<std::string> parts;
    std::string time = what + ": " + FormatClock(elapsed);
    if (m_dSeconds > 0.0)
        time += " of " + FormatClock(m_dSeconds, true) + ", " + FormatClock(std::max(0.0, m_dSeconds - elapsed), true) +
                " left";
    parts.push_back(time);
    const CImproveProgress& p = *m_pImprove;
    const double greedy = p.m_dGreedyTravel.load(std::memory_order_relaxed);
    const double best = p.m_dBestTravel.load(std::memory_order_relaxed);
    // Until the search has started there is no travel yet; an overflowed
    // travel has no meaningful figures.
    if (greedy > 0.0 && std::isfinite(greedy) && std::isfinite(best))
        parts.push_back("travel " + FormatC("%+.1f", 100.0 * (best - greedy) / greedy) + " % (" +
                        FormatC("%.0f", best) + " of " + FormatC("%.0f", greedy) + " mm)");
    const int64_t points = p.m_nPoints.load(std::memory_order_relaxed);
    if (points > 0) {
        const double done = double(p.m_nPointsDone.load(std::memory_order_relaxed)) / double(points);
        parts.push_back(FormatC("%d", int(std::floor(100.0 * std::clamp(done, 0.0, 1.0)))) + " % done");
    }
    if (m_pStop)
        parts.push_back("Ctrl-C ends it early");
    return parts;
}

CProgressDisplay::CProgressDisplay(EProgressShow show, std::FILE* stream)
    : m_show(show), m_pStream(stream), m_start(Clock::now())
{
    if (m_show == EProgressShow::None)
        return;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread can be had (no memory for its stack): nothing is shown.
    }
}

CProgressDisplay::~CProgressDisplay()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Erase();
        m_bStop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CProgressDisplay::Begin(const CProgressStep& step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_step = step;
    m_stepStart = Clock::now();
}

void CProgressDisplay::End()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase();
    if (m_step && m_step->Interrupted())
        m_bInterrupted = true;
    m_step.reset();
}

void CProgressDisplay::WriteAbove(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase();
    Put(text);
}

double CProgressDisplay::Seconds(Clock::time_point from, Clock::time_point to) const
{
    return std::chrono::duration<double>(to - from).count();
}

void CProgressDisplay::Run()
{
    const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kLineSeconds));
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
        m_wake.wait_for(lock, tick);
        if (!m_bStop && m_step) {
            try {
                Show(Clock::now());
            } catch (const std::bad_alloc&) {
                // No memory for the line: the next redraw tries again.
            }
        }
    }
}

// Called with the lock held, while a step runs.
void CProgressDisplay::Show(Clock::time_point now)
{
    if (Seconds(m_start, now) < kQuietSeconds)
        return;
    const double interval = m_show == EProgressShow::Line ? kLineSeconds : kLinesSeconds;
    // A wait may end early; the interval holds all the same.
    if (m_bShownYet && Seconds(m_lastShown, now) < interval)
        return;
    std::vector<std::string> parts = m_step->Describe(Seconds(m_stepStart, now));
    if (m_bInterrupted)
        parts.push_back("a second Ctrl-C aborts");
    m_bShownYet = true;
    m_lastShown = now;
    if (m_show == EProgressShow::Lines) {
        Put("pertolan-cli: " + FitParts(parts, std::string::npos) + "\n");
        return;
    }
    if (!IsForegroundOf(m_pStream))
        return; // a background job's line would land among the person's typing
    const std::string line = FitParts(parts, LineWidth());
    if (line == m_strLine)
        return;
    // Drawn over the old line; spaces cover what was longer, and backspaces
    // bring the cursor back to the text's end. No terminal codes are needed.
    std::string bytes = "\r" + line;
    if (line.size() < m_strLine.size()) {
        const size_t extra = m_strLine.size() - line.size();
        bytes += std::string(extra, ' ') + std::string(extra, '\b');
    }
    m_strLine = line;
    Put(bytes);
}

// Called with the lock held. The whole width is cleared: the terminal may
// have echoed a "^C" or keys typed meanwhile after the line.
void CProgressDisplay::Erase()
{
    if (m_strLine.empty())
        return;
    // Written without a string of its own: an erase may end a step that a
    // lack of memory ends.
    Put("\r");
    PutSpaces(std::max(LineWidth(), m_strLine.size()));
    Put("\r");
    m_strLine.clear();
}

// One column is left free: a character in the last one makes some terminals
// wrap, and a wrapped line cannot be erased in place.
size_t CProgressDisplay::LineWidth() const
{
    const int columns = TerminalColumns(m_pStream);
    return size_t(columns > 1 ? columns - 1 : 79);
}

// Called with the lock held. Standard error is unbuffered; the flush is for
// any other stream.
void CProgressDisplay::Put(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), m_pStream);
    std::fflush(m_pStream);
}

void CProgressDisplay::PutSpaces(size_t count)
{
    static const char kSpaces[] = "                                                                ";
    for (size_t n; count > 0; count -= n) {
        n = std::min(count, sizeof kSpaces - 1);
        std::fwrite(kSpaces, 1, n, m_pStream);
    }
    std::fflush(m_pStream);
}

namespace {

CProgressDisplay* g_pDisplay = nullptr; // set and used by the main thread only

} // namespace

void SetProgressDisplay(CProgressDisplay* display)
{
    g_pDisplay = display;
}

void WriteAboveProgress(const std::string& text)
{
    if (g_pDisplay) {
        g_pDisplay->WriteAbove(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

namespace {

const char* g_pStepEndedByException = nullptr;

} // namespace

CShownStep::CShownStep(const CProgressStep& step) : m_pWhat(step.What()), m_nExceptions(std::uncaught_exceptions())
{
    if (g_pDisplay)
        g_pDisplay->Begin(step);
}

CShownStep::~CShownStep()
{
    if (std::uncaught_exceptions() > m_nExceptions && !g_pStepEndedByException)
        g_pStepEndedByException = m_pWhat;
    if (g_pDisplay)
        g_pDisplay->End();
}

const char* StepEndedByException()
{
    return g_pStepEndedByException;
}
