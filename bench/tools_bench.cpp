// Memory and time of files with very many tools: does what a load costs
// follow the file's size, whatever the file holds?
//
//   tools_bench [--runs N] [--dir DIR] [--cli PATH] [--scale F]
//   tools_bench --load FILE       (one load in this process; prints seconds, peak KiB, tools, holes)
//   tools_bench --load-file FILE  (the same with the file's own reading)
//
// Writes its inputs into DIR (default bench-data/, reused on later runs):
//   holes-1000000      1M holes in one tool (the reference for time)
//   tools-1000000      1M tools of one hole each
//   tools-2000000      2M tools of one hole each
//   alternate-400000   400,000 tools, every other one without holes
// Each load runs in a fresh process, so its peak resident memory (VmHWM) is
// that of one load: the window's reading (ReadDrillFile) and the command
// line's own reading of the file (ReadExcellonFile, then ToDrillData), which
// refuses a file of more than 32766 tools (its time and peak are shown, and
// its time goal is left out). With --cli, `pertolan-cli info --as-window
// FILE` is measured too (the whole process: the window's reading, greedy
// pass, table). Times are medians of N runs from a warm page cache; the
// peak is the largest of the runs.
//
// Goals, for every input and process: peak <= 10 x the file's size + 64 MB;
// each reading of 1M one-hole tools no slower than 3 x its reading of 1M
// holes in one tool. The exit status is 0 when every goal is met.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "model/DrillReader.h"

namespace {

// One load by the window's reading, or with `fileReading` by the file's own.
int LoadOnce(const char* path, bool fileReading)
{
    CDrillData job;
    const double start = Now();
    bool read = false;
    if (fileReading) {
        CExcellonReading reading;
        const EExcellonResult result = ReadExcellonFile(path, CReadOptions(), reading);
        if (result == EExcellonResult::Refused) {
            // The file's reading counts at most 32766 tools; what a refusal
            // costs is measured all the same.
            std::printf("%.6f %ld refused\n", Now() - start, PeakResidentKiB());
            return 0;
        }
        read = result == EExcellonResult::Read;
        if (read)
            ToDrillData(reading, job);
    } else {
        read = ReadDrillFile(job, path) == ReadResult::Read;
    }
    const double seconds = Now() - start;
    if (!read) {
        std::fprintf(stderr, "cannot load %s\n", path);
        return 1;
    }
    long holes = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        holes += job.GetTool(t)->GetSize();
    std::printf("%.6f %ld %d %ld\n", seconds, PeakResidentKiB(), job.GetSize(), holes);
    return 0;
}

// Coordinates from a fixed pseudo-random sequence, in micrometres: 0 to 300 mm.
class CCoordinates
{
public:
    int Next()
    {
        m_nState = m_nState * 6364136223846793005ull + 1442695040888963407ull;
        return int((m_nState >> 33) % 300000);
    }

private:
    uint64_t m_nState = 1;
};

// A file of `tools` tools, each defined where it is first used ("T7C0.300"),
// with `holesPerTool` holes, or none for every other tool when `alternate`.
bool WriteToolsFile(const std::string& path, long tools, long holesPerTool, bool alternate)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    CCoordinates xy;
    std::fputs("M48\nMETRIC,TZ\n%\n", f);
    for (long t = 1; t <= tools; ++t) {
        std::fprintf(f, "T%ldC%.3f\n", t, 0.3 + 0.001 * double(t % 1000));
        if (alternate && t % 2 == 1)
            continue;
        for (long h = 0; h < holesPerTool; ++h) {
            const int x = xy.Next();
            std::fprintf(f, "X%06dY%06d\n", x, xy.Next());
        }
    }
    std::fputs("M30\n", f);
    return std::fclose(f) == 0;
}

struct Input {
    std::string name;
    long tools, holesPerTool;
    bool alternate;
    long Holes() const { return alternate ? tools / 2 * holesPerTool : tools * holesPerTool; }
};

struct Figures {
    std::string name, process;
    bool refused = false; // the file's reading refused the file
    long long bytes = 0;
    double seconds = 0;
    long peakKiB = 0;
};

// Measures `runs` fresh processes: "load", "file reading" or the command
// line at the path `process`. False when one failed or loaded other than
// expected.
bool Measure(const Input& input, const std::string& path, const std::string& process, int runs, Figures& f)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        if (process == "load" || process == "file reading") {
            const ChildRun run = RunChild({"/proc/self/exe", process == "load" ? "--load" : "--load-file", path}, true);
            double seconds = 0;
            long kib = 0, tools = 0, holes = 0;
            char refused[8] = "";
            if (run.ok && std::sscanf(run.out.c_str(), "%lf %ld %7s", &seconds, &kib, refused) == 3 &&
                std::string(refused) == "refused") {
                f.refused = true;
                times.push_back(seconds);
                f.peakKiB = std::max(f.peakKiB, kib);
                continue;
            }
            if (!run.ok || std::sscanf(run.out.c_str(), "%lf %ld %ld %ld", &seconds, &kib, &tools, &holes) != 4)
                return false;
            const long expectedTools = input.alternate ? input.tools / 2 : input.tools;
            if (tools != expectedTools || holes != input.Holes()) {
                std::fprintf(stderr, "%s: %ld tools, %ld holes; expected %ld and %ld\n", path.c_str(), tools, holes,
                             expectedTools, input.Holes());
                return false;
            }
            times.push_back(seconds);
            f.peakKiB = std::max(f.peakKiB, kib);
        } else {
            // The window's reading: the file's own refuses very many tools.
            const ChildRun run = RunChild({process, "info", "--as-window", path}, true);
            if (!run.ok)
                return false;
            times.push_back(run.seconds);
            f.peakKiB = std::max(f.peakKiB, run.peakKiB);
        }
    }
    f.seconds = Median(times);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::string dir = "bench-data";
    std::string cli;
    double scale = 1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((a == "--load" || a == "--load-file") && hasValue)
            return LoadOnce(argv[i + 1], a == "--load-file");
        if (a == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && hasValue)
            dir = argv[++i];
        else if (a == "--cli" && hasValue)
            cli = argv[++i];
        else if (a == "--scale" && hasValue)
            scale = std::atof(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--dir DIR] [--cli PATH] [--scale F]\n"
                         "       %s --load FILE\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    // --scale shrinks every input alike, for a quick look.
    const auto scaled = [scale](long n) { return std::max(2L, long(double(n) * scale)) / 2 * 2; };
    const std::vector<Input> inputs = {
        {"holes-" + std::to_string(scaled(1000000)), 1, scaled(1000000), false},
        {"tools-" + std::to_string(scaled(1000000)), scaled(1000000), 1, false},
        {"tools-" + std::to_string(scaled(2000000)), scaled(2000000), 1, false},
        {"alternate-" + std::to_string(scaled(400000)), scaled(400000), 1, true},
    };
    mkdir(dir.c_str(), 0755);
    std::vector<Figures> all;
    for (const Input& input : inputs) {
        const std::string path = dir + "/" + input.name + ".drl";
        if (FileSize(path) < 0 && !WriteToolsFile(path, input.tools, input.holesPerTool, input.alternate)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::vector<std::string> processes = {"load", "file reading"};
        if (!cli.empty())
            processes.push_back(cli);
        for (const std::string& process : processes) {
            Figures f;
            f.name = input.name;
            f.process = process == cli ? "cli info" : process;
            f.bytes = FileSize(path);
            if (!Measure(input, path, process, runs, f)) {
                std::fprintf(stderr, "%s: a %s run failed\n", path.c_str(), f.process.c_str());
                return 1;
            }
            all.push_back(f);
        }
    }

    std::printf("runs %d; time: median; peak: largest\n", runs);
    std::printf("%-18s %-12s %8s %9s %10s %10s %7s\n", "file", "process", "MB", "time s", "peak MiB", "limit MiB",
                "memory");
    bool ok = true;
    for (const Figures& f : all) {
        const double limitMiB = (10.0 * double(f.bytes) + 64e6) / (1024.0 * 1024.0);
        const double peakMiB = f.peakKiB / 1024.0;
        const bool small = peakMiB <= limitMiB;
        std::printf("%-18s %-12s %8.1f %9.3f %10.1f %10.1f %7s%s\n", f.name.c_str(), f.process.c_str(), f.bytes / 1e6,
                    f.seconds, peakMiB, limitMiB, small ? "met" : "MISSED",
                    f.refused ? "  (refused: too many tools)" : "");
        ok = ok && small;
    }
    // Time in proportion: the same number of holes, one tool each or all in
    // one. The goal is the readings'; `info` also prints a table line per
    // tool, so its ratio is shown for information.
    for (const Figures& reference : all)
        for (const Figures& f : all)
            if (reference.name == inputs[0].name && f.name == inputs[1].name && f.process == reference.process &&
                !f.refused) {
                const double ratio = f.seconds / reference.seconds;
                const bool isGoal = f.process != "cli info";
                std::printf("%s / %s (%s) = %.2f%s\n", f.name.c_str(), reference.name.c_str(), f.process.c_str(), ratio,
                            isGoal ? (ratio <= 3.0 ? " (goal <= 3): met" : " (goal <= 3): MISSED") : "");
                ok = ok && (!isGoal || ratio <= 3.0);
            }
    return ok ? 0 : 1;
}
