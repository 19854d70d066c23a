// Load benchmark: reads synthetic drill files of 1M and 10M holes in one
// tool and compares with `wc -l` on the same files; then files of one long
// line (junk between X and Y, and a number with that many leading zeros),
// whose memory must not grow with the line. The 1M and 10M files are read
// by the file's own reading too (excellon/ExcellonReader.h), which may take at
// most 1.5 times the window's reading.
//
//   load_bench [--runs N] [--dir DIR] [--gendrill PATH] [--holes N,N,...] [--long-line MB]
//   load_bench --load FILE       (one load in this process; prints seconds, peak KiB)
//   load_bench --load-file FILE  (the same with the file's reading)
//
// Each load runs in a fresh process, so the peak resident memory (VmHWM) is
// that of one load. Times are medians of N runs from a warm page cache.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "excellon/ExcellonReader.h"
#include "model/DrillReader.h"

namespace {

int LoadOnce(const char* path)
{
    CDrillData job;
    const double start = Now();
    const ReadResult result = ReadDrillFile(job, path);
    const double seconds = Now() - start;
    if (result != ReadResult::Read) {
        std::fprintf(stderr, "cannot load %s\n", path);
        return 1;
    }
    long holes = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        holes += job.GetTool(t)->GetSize();
    std::printf("%.6f %ld %ld\n", seconds, PeakResidentKiB(), holes);
    return 0;
}

int LoadOnceAsTheFileSays(const char* path)
{
    CExcellonReading reading;
    const double start = Now();
    const EExcellonResult result = ReadExcellonFile(path, CReadOptions(), reading);
    const double seconds = Now() - start;
    if (result != EExcellonResult::Read) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, reading.m_strError.c_str());
        return 1;
    }
    std::printf("%.6f %ld %ld\n", seconds, PeakResidentKiB(), long(reading.m_holes.size()));
    return 0;
}

struct Figures {
    long holes;
    long long bytes;
    double load, wc;
    long peakKiB;
    double fileLoad; // the file's reading
    long filePeakKiB;
};

// One load in a fresh process: its seconds and peak memory, after checking
// that it read every hole.
bool TimedLoad(const char* mode, const std::string& path, long holes, double& seconds, long& peakKiB)
{
    const ChildRun run = RunChild({"/proc/self/exe", mode, path}, true);
    if (!run.ok) {
        std::fprintf(stderr, "load of %s failed\n", path.c_str());
        return false;
    }
    long kib = 0, loaded = 0;
    std::sscanf(run.out.c_str(), "%lf %ld %ld", &seconds, &kib, &loaded);
    if (loaded != holes) {
        std::fprintf(stderr, "%s: loaded %ld holes, expected %ld\n", path.c_str(), loaded, holes);
        return false;
    }
    peakKiB = std::max(peakKiB, kib);
    return true;
}

// Writes "T1", then one line of `bytes` filler between `before` and `after`.
bool WriteLongLine(const std::string& path, const char* before, char filler, long long bytes, const char* after)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "T1\n%s", before);
    const std::string block(1 << 20, filler);
    for (long long left = bytes; left > 0; left -= (long long)block.size())
        std::fwrite(block.data(), 1, size_t(std::min<long long>(left, (long long)block.size())), file);
    std::fprintf(file, "%s\n", after);
    return std::fclose(file) == 0;
}

// Loads of one-line files; the goal is a peak under 16 MiB whatever the
// line's length (the reader holds a buffer and a few short numbers).
bool LongLines(const std::string& dir, long megabytes, int runs)
{
    struct Case {
        const char* name;
        const char* before;
        char filler;
        const char* after;
    };
    const Case cases[] = {{"junk", "X1", 'Z', "Y2"}, {"zeros", "X", '0', "1Y2"}};
    std::printf("%10s %8s %9s %10s %8s\n", "line", "MB", "load s", "peak MiB", "limit");
    bool ok = true;
    for (const Case& c : cases) {
        const std::string path = dir + "/long-" + c.name + "-" + std::to_string(megabytes) + "mb.drl";
        if (!Exists(path) && !WriteLongLine(path, c.before, c.filler, megabytes * 1000000LL, c.after)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        std::vector<double> loads;
        long peakKiB = 0;
        for (int r = 0; r < runs; ++r) {
            const ChildRun run = RunChild({"/proc/self/exe", "--load", path}, true);
            if (!run.ok)
                return false;
            double seconds = 0;
            long kib = 0, loaded = 0;
            std::sscanf(run.out.c_str(), "%lf %ld %ld", &seconds, &kib, &loaded);
            if (loaded != 1) {
                std::fprintf(stderr, "%s: loaded %ld holes, expected 1\n", path.c_str(), loaded);
                return false;
            }
            loads.push_back(seconds);
            peakKiB = std::max(peakKiB, kib);
        }
        const bool small = peakKiB / 1024.0 <= 16.0;
        std::printf("%10s %8.1f %9.4f %10.1f %8.1f %s\n", c.name, FileSize(path) / 1e6, Median(loads), peakKiB / 1024.0,
                    16.0, small ? "met" : "MISSED");
        ok = ok && small;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string dir = "bench-data";
    std::string gendrill = PERTOLAN_SOURCE_DIR "/../shared/tools/gendrill.py";
    std::vector<long> holeCounts = {1000000, 10000000};
    long longLineMB = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--load" && hasValue)
            return LoadOnce(argv[i + 1]);
        if (a == "--load-file" && hasValue)
            return LoadOnceAsTheFileSays(argv[i + 1]);
        if (a == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && hasValue)
            dir = argv[++i];
        else if (a == "--long-line" && hasValue)
            longLineMB = std::atol(argv[++i]);
        else if (a == "--gendrill" && hasValue)
            gendrill = argv[++i];
        else if (a == "--holes" && hasValue) {
            holeCounts.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end;
                holeCounts.push_back(std::strtol(p, &end, 10));
                p = *end ? end + 1 : end;
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--dir DIR] [--gendrill PATH] [--holes N,N] [--long-line MB]\n"
                         "       %s --load FILE | --load-file FILE\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    mkdir(dir.c_str(), 0755);
    std::vector<Figures> all;
    for (long holes : holeCounts) {
        const std::string path = dir + "/panel-" + std::to_string(holes) + ".drl";
        if (!Exists(path)) {
            std::fprintf(stderr, "generating %s\n", path.c_str());
            if (!RunChild({"python3", gendrill, "--holes", std::to_string(holes), "--tools", "1", "--seed", "1",
                           "--layout", "panel", "--out", path},
                          false)
                     .ok) {
                std::fprintf(stderr, "gendrill.py failed\n");
                return 1;
            }
        }
        Figures f{holes, FileSize(path), 0, 0, 0, 0, 0};
        RunChild({"wc", "-l", path}, false); // warms the page cache
        std::vector<double> loads, wcs, fileLoads;
        for (int r = 0; r < runs; ++r) {
            // The two readings take turns, so that both see the same load of
            // the machine.
            double seconds = 0, fileSeconds = 0;
            if (!TimedLoad("--load", path, holes, seconds, f.peakKiB) ||
                !TimedLoad("--load-file", path, holes, fileSeconds, f.filePeakKiB))
                return 1;
            loads.push_back(seconds);
            fileLoads.push_back(fileSeconds);
            const ChildRun wc = RunChild({"wc", "-l", path}, false);
            wcs.push_back(wc.ok ? wc.seconds : -1.0);
        }
        f.load = Median(loads);
        f.wc = Median(wcs);
        f.fileLoad = Median(fileLoads);
        all.push_back(f);
    }

    std::printf("%10s %8s %9s %12s %9s %9s %9s %10s %8s\n", "holes", "MB", "load s", "holes/s", "load MB/s", "wc -l s",
                "wc MB/s", "peak MiB", "limit");
    bool ok = true;
    for (const Figures& f : all) {
        const double mb = f.bytes / 1e6;
        const double limitMiB = (1.3 * 16 * f.holes + 40e6) / (1024.0 * 1024.0);
        const double peakMiB = f.peakKiB / 1024.0;
        std::printf("%10ld %8.1f %9.4f %12.0f %9.1f %9.4f %9.1f %10.1f %8.1f\n", f.holes, mb, f.load, f.holes / f.load,
                    mb / f.load, f.wc, mb / f.wc, peakMiB, limitMiB);
        const bool fast = mb / f.load >= (mb / f.wc) / 5;
        const bool small = peakMiB <= limitMiB;
        std::printf("%10s load throughput / wc's = 1/%.2f (goal <= 1/5): %s; peak memory: %s\n", "", f.load / f.wc,
                    fast ? "met" : "MISSED", small ? "met" : "MISSED");
        ok = ok && fast && small;
    }
    std::printf("\nthe file's own reading of the same files (median of the same runs):\n");
    std::printf("%10s %9s %9s %9s %10s\n", "holes", "window s", "file s", "ratio", "peak MiB");
    for (const Figures& f : all) {
        const double ratio = f.fileLoad / f.load;
        const bool near = ratio <= 1.5;
        std::printf("%10ld %9.4f %9.4f %9.2f %10.1f  (goal ratio <= 1.5): %s\n", f.holes, f.load, f.fileLoad, ratio,
                    f.filePeakKiB / 1024.0, near ? "met" : "MISSED");
        ok = ok && near;
    }
    if (all.size() >= 2) {
        const double ratio = all.back().load / all.front().load;
        const bool linear = ratio <= 11.0 * double(all.back().holes) / (10.0 * all.front().holes);
        std::printf("load(%ld) / load(%ld) = %.2f (goal <= 11): %s\n", all.back().holes, all.front().holes, ratio,
                    linear ? "met" : "MISSED");
        ok = ok && linear;
    }
    if (longLineMB > 0)
        ok = LongLines(dir, longLineMB, runs) && ok;
    return ok ? 0 : 1;
}
