// What the progress display costs the work it shows: each long step of
// pertolan-cli timed without its counter (a null pointer, as before the
// counters existed) and with it while the display thread draws a line from
// it ten times a second, in turns (ABBA...), so that both see the same
// machine and neither always runs second.
//
//   progress_bench [--runs N | --once plain|counted] [--improve FILE [--improve-runs M] [--threads T]] FILE...
//
// Per FILE: the window's reading, the loading of the file's bytes and their
// reading as the file says, and the greedy pass; with --improve, the local
// search without a time limit on that file's greedy order (deterministic:
// both variants do the same work). Times are medians of N runs (default 6;
// the search 4: even, for as many turns in each order), CPU seconds of the
// process (every thread of the work, and the display's) and wall seconds.
// See bench/README.md.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include "bench/BenchSupport.h"
#include "cli/Progress.h"
#include "excellon/ExcellonReader.h"
#include "model/DrillReader.h"
#include "path/Improve.h"
#include "platform/FileBytes.h"

namespace {

// CPU time of the whole process: the work's threads and the display's.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Times {
    std::vector<double> cpu, wall;
};

// A step run once: `prepare` untimed, then `work` timed; `counted` tells the
// work to keep its counter and puts a step on the display that reads it.
struct Step {
    const char* name;
    std::function<void()> prepare;
    std::function<void(bool counted)> work;
};

// The display draws into /dev/null as it would on a terminal: a stream that
// is no terminal has no width (the line keeps 79 columns) and no
// foreground to lose, so every redraw is made and written.
std::FILE* g_pNull = nullptr;

// With --once, each step runs once in that variant alone and nothing is
// timed: for counting instructions, which a busy machine does not disturb,
// under valgrind --tool=callgrind --collect-atstart=no --separate-threads=yes.
// Only the steps are collected, each dumped under its name, one file per
// thread: the display's is the second thread of a counted run.
enum class EOnce { No, Plain, Counted };
EOnce g_once = EOnce::No;

void RunOnce(const Step& step)
{
    step.prepare();
    const bool withCounter = g_once == EOnce::Counted;
    CProgressDisplay display(withCounter ? EProgressShow::Line : EProgressShow::None, g_pNull);
    SetProgressDisplay(&display);
    CALLGRIND_TOGGLE_COLLECT;
    step.work(withCounter);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(step.name);
    SetProgressDisplay(nullptr);
}

void Measure(const Step& step, int runs)
{
    if (g_once != EOnce::No)
        return RunOnce(step);
    Times plain, counted;
    for (int r = 0; r < runs; ++r) {
        // Turns in both orders, so that neither variant always runs second.
        for (const bool withCounter : {r % 2 == 1, r % 2 == 0}) {
            step.prepare();
            Times& times = withCounter ? counted : plain;
            CProgressDisplay display(withCounter ? EProgressShow::Line : EProgressShow::None, g_pNull);
            SetProgressDisplay(&display);
            const double cpu = CpuSeconds(), wall = WallSeconds();
            step.work(withCounter);
            times.cpu.push_back(CpuSeconds() - cpu);
            times.wall.push_back(WallSeconds() - wall);
            SetProgressDisplay(nullptr);
        }
    }
    const double pc = Median(plain.cpu), cc = Median(counted.cpu);
    const double pw = Median(plain.wall), cw = Median(counted.wall);
    std::printf("  %-15s cpu %7.3f s %7.3f s %+6.2f %%  wall %7.3f s %7.3f s %+6.2f %%\n", step.name, pc, cc,
                100.0 * (cc - pc) / pc, pw, cw, 100.0 * (cw - pw) / pw);
    std::fflush(stdout);
}

void Load(const std::string& path, CDrillData& job)
{
    if (ReadDrillFile(job, path) != ReadResult::Read) {
        std::fprintf(stderr, "progress_bench: cannot read %s\n", path.c_str());
        std::exit(1);
    }
}

void BenchFile(const std::string& path, int runs)
{
    if (g_once == EOnce::No) {
        std::printf("%s\n", path.c_str());
        std::printf("  %-15s     %9s %9s %8s       %9s %9s %8s\n", "step", "plain", "counted", "cost", "plain",
                    "counted", "cost");
    }
    CDrillData job;
    Load(path, job);
    const uint64_t size = std::filesystem::file_size(path);
    std::atomic<uint64_t> bytes{0};
    std::atomic<int64_t> count{0};
    int64_t holes = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        holes += job.GetTool(t)->GetSize();

    CDrillData read;
    Measure({"window reading", [&] { bytes = 0; },
             [&](bool counted) {
                 const CShownStep s(CProgressStep::Bytes("reading", bytes, size));
                 ReadDrillFile(read, path, 0, counted ? &bytes : nullptr);
             }},
            runs);
    // As the command line loads a file for its own reading: in parts of 1 MiB.
    CFileBytes loaded;
    Measure({"loading", [&] { bytes = 0; },
             [&](bool counted) {
                 const CShownStep s(CProgressStep::Bytes("loading", bytes, size));
                 ReadFileBytes(path, loaded, size_t(1) << 20, counted ? &bytes : nullptr);
             }},
            runs);
    CExcellonReading reading;
    CFileBytes input;
    Measure({"file's reading",
             [&] {
                 bytes = 0;
                 ReadFileBytes(path, input);
             },
             [&](bool counted) {
                 CReadOptions options;
                 options.m_pBytesParsed = counted ? &bytes : nullptr;
                 const CShownStep s(CProgressStep::Bytes("reading", bytes, size));
                 ReadExcellonBytes(std::move(input), options, reading);
             }},
            runs);
    CDrillData work;
    Measure({"greedy pass",
             [&] {
                 count = 0;
                 Load(path, work);
             },
             [&](bool counted) {
                 const CShownStep s(CProgressStep::Count("optimising", count, holes, "holes"));
                 work.OptimizeOrder(counted ? &count : nullptr);
             }},
            runs);
}

// The search's threads (0: one per core); its result is the same for any
// number. Under callgrind one thread keeps the whole search in one count.
int g_nThreads = 0;

void BenchImprove(const std::string& path, int runs)
{
    if (g_once == EOnce::No)
        std::printf("%s, local search without a time limit\n", path.c_str());
    CDrillData work;
    CImproveProgress progress;
    Measure({"improve",
             [&] {
                 Load(path, work);
                 work.OptimizeOrder();
             },
             [&](bool counted) {
                 CImproveControl control;
                 control.m_pProgress = counted ? &progress : nullptr;
                 control.m_nThreads = g_nThreads;
                 const CShownStep s(CProgressStep::Improve(progress, 0.0, nullptr));
                 ImproveOrder(work, control);
             }},
            runs);
}

// What one redraw of the improving line costs the display thread: the text
// made from the counters, fitted to the line and written, as Show does.
void BenchRedraw()
{
    CImproveProgress progress;
    progress.m_dGreedyTravel = 2668909.021;
    progress.m_dBestTravel = 2174294.5;
    progress.m_nPoints = 1000000;
    progress.m_nPointsDone = 670000;
    std::atomic<bool> stop{false};
    CProgressStep step = CProgressStep::Improve(progress, 30.0, &stop);
    const int kRedraws = 200000;
    const double start = CpuSeconds();
    for (int i = 0; i < kRedraws; ++i) {
        const std::string line = "\r" + FitParts(step.Describe(7.2), 99);
        std::fwrite(line.data(), 1, line.size(), g_pNull);
    }
    const double each = (CpuSeconds() - start) / kRedraws;
    std::printf("one redraw of the improving line: %.2f us of CPU; ten a second: %.4f %% of a core\n", 1e6 * each,
                100.0 * 10.0 * each);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 6, improveRuns = 4;
    std::string improve;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--improve-runs") == 0 && i + 1 < argc)
            improveRuns = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--improve") == 0 && i + 1 < argc)
            improve = argv[++i];
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            g_nThreads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--once") == 0 && i + 1 < argc)
            g_once = std::strcmp(argv[++i], "counted") == 0 ? EOnce::Counted : EOnce::Plain;
        else
            files.push_back(argv[i]);
    }
    if (files.empty() && improve.empty()) {
        std::fprintf(stderr, "usage: progress_bench [--runs N | --once plain|counted] [--improve FILE "
                             "[--improve-runs M] [--threads T]] FILE...\n");
        return 2;
    }
    g_pNull = std::fopen("/dev/null", "w");
    if (g_once == EOnce::No)
        std::printf("medians of %d runs (the search: %d), each step without and with its counter and display\n", runs,
                    improveRuns);
    for (const std::string& file : files)
        BenchFile(file, runs);
    if (!improve.empty())
        BenchImprove(improve, improveRuns);
    if (g_once == EOnce::No)
        BenchRedraw();
    return 0;
}
