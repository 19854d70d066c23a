// Dump benchmark: `pertolan-cli dump` of synthetic files of 1M and 10M holes
// in one tool, against the load it starts with (the same reading, in a
// process of its own), with both readings (the file's own and --as-window).
// Goals: dump time at most 2 times the load's, and its peak resident memory
// at most 16 MiB above the load's: the text is streamed, never held whole.
//
//   dump_bench [--runs N] [--dir DIR] [--gendrill PATH] [--holes N,N,...]
//   dump_bench --load FILE [--as-window]   (one load in this process; prints seconds, peak KiB)
//
// Times are medians of N runs (5 by default) from a warm page cache, each in
// a fresh process; the dump's output goes to /dev/null.
#include <algorithm>
#include <chrono>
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

// The load `pertolan-cli dump` makes: the window's reading, or the file's
// own reading turned into the job.
int LoadOnce(const char* path, bool asWindow)
{
    CDrillData job;
    CExcellonReading reading;
    const double start = Now();
    bool read = false;
    if (asWindow) {
        read = ReadDrillFile(job, path) == ReadResult::Read;
    } else if (ReadExcellonFile(path, CReadOptions(), reading) == EExcellonResult::Read) {
        ToDrillData(reading, job);
        read = true;
    }
    const double seconds = Now() - start;
    if (!read) {
        std::fprintf(stderr, "cannot load %s\n", path);
        return 1;
    }
    std::printf("%.6f %ld\n", seconds, PeakResidentKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string dir = "bench-data";
    std::string gendrill = std::string(PERTOLAN_SOURCE_DIR) + "/../shared/tools/gendrill.py";
    std::vector<long> sizes = {1000000, 10000000};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--load" && hasValue)
            return LoadOnce(argv[i + 1], i + 2 < argc && std::string(argv[i + 2]) == "--as-window");
        if (a == "--runs" && hasValue) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--dir" && hasValue) {
            dir = argv[++i];
        } else if (a == "--gendrill" && hasValue) {
            gendrill = argv[++i];
        } else if (a == "--holes" && hasValue) {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                sizes.push_back(std::strtol(p, &end, 10));
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--dir DIR] [--gendrill PATH] [--holes N,N]\n"
                         "       %s --load FILE [--as-window]\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    mkdir(dir.c_str(), 0777);
    std::printf("runs %d; times are medians in seconds, peaks in MiB\n", runs);
    std::printf("%-24s %-12s %8s %8s %8s %8s %9s %10s\n", "file", "reading", "load s", "dump s", "ratio", "load MiB",
                "dump MiB", "extra MiB");
    bool allMet = true;
    for (const long holes : sizes) {
        const std::string path = dir + "/panel-" + std::to_string(holes) + ".drl";
        if (!Exists(path) && !RunChild({"python3", gendrill, "--holes", std::to_string(holes), "--tools", "1", "--seed",
                                        "1", "--layout", "panel", "--out", path},
                                       false)
                                  .ok) {
            std::fprintf(stderr, "cannot generate %s\n", path.c_str());
            return 1;
        }
        for (const bool asWindow : {false, true}) {
            std::vector<double> loads, dumps;
            long loadPeak = 0, dumpPeak = 0;
            for (int r = 0; r < runs; ++r) {
                std::vector<std::string> load = {"/proc/self/exe", "--load", path};
                std::vector<std::string> dump = {PERTOLAN_CLI_PATH, "dump", path};
                if (asWindow) {
                    load.push_back("--as-window");
                    dump.push_back("--as-window");
                }
                const ChildRun loaded = RunChild(load, true);
                double seconds = 0.0;
                long peak = 0;
                if (!loaded.ok || std::sscanf(loaded.out.c_str(), "%lf %ld", &seconds, &peak) != 2) {
                    std::fprintf(stderr, "cannot load %s\n", path.c_str());
                    return 1;
                }
                const ChildRun dumped = RunChild(dump, false);
                if (!dumped.ok) {
                    std::fprintf(stderr, "pertolan-cli dump %s failed\n", path.c_str());
                    return 1;
                }
                loads.push_back(seconds);
                dumps.push_back(dumped.seconds);
                loadPeak = std::max(loadPeak, peak);
                dumpPeak = std::max(dumpPeak, dumped.peakKiB);
            }
            const double ratio = Median(dumps) / Median(loads);
            const double extra = double(dumpPeak - loadPeak) / 1024.0;
            const bool met = ratio <= 2.0 && extra <= 16.0;
            allMet = allMet && met;
            const std::string name = path.substr(path.find_last_of('/') + 1);
            std::printf("%-24s %-12s %8.3f %8.3f %8.2f %8.1f %9.1f %10.1f  %s\n", name.c_str(),
                        asWindow ? "as window" : "file's own", Median(loads), Median(dumps), ratio,
                        double(loadPeak) / 1024.0, double(dumpPeak) / 1024.0, extra, met ? "met" : "MISSED");
            std::fflush(stdout);
        }
    }
    std::printf("goals (dump <= 2 x load, peak <= load + 16 MiB): %s\n", allMet ? "met" : "MISSED");
    return allMet ? 0 : 1;
}
