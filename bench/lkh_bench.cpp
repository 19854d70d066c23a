// The local search against LKH-3 on single-tool instances: our tour over
// LKH's best (measured before, in the table below) and over a Held-Karp
// bound, with times; with --lkh, LKH itself is run on the same instances
// and its tour and time are printed beside ours. See bench/README.md.
//
//   lkh_bench [--lkh PATH] [--lkh-trials N] [--lkh-seconds S] [--lkh-param "KEY = VALUE"]...
//             [--threads N] [--effort E] [--seconds S] [--runs N] [--dir DIR] [--gendrill PATH] [--only NAME,...]
//
// The instances are written as TSPLIB files (EDGE_WEIGHT_TYPE MAX_2D, integer
// micrometres, which is exactly the larger axis distance of the holes) into
// DIR, where the drill files are generated too. LKH's licence is for research
// use: it is only run here, as a separate program, never linked or shipped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "model/Travel.h"
#include "path/Improve.h"

namespace {

// An instance: one tool of a drill file, as a closed tour (the generated
// panels) or as an open path (a real board's tool: LKH's tour less its
// longest edge against our path, without the move in from the origin).
struct Instance {
    const char* name;
    const char* file;     // the drill file: in DIR when generated
    const char* gendrill; // arguments for gendrill.py, or null for a corpus file
    int tool;             // index among the file's tools
    bool closed;
    double lkhBest; // mm, LKH's best tour measured before (runs of 10 to 20 minutes)
    double bound;   // mm, LKH's Held-Karp bound of the closed tour, 0 where not measured
};

const Instance kInstances[] = {
    {"panel10k", "panel10k.drl", "--holes 10000 --tools 1 --layout panel --seed 1", 0, true, 12513.314, 12435.995},
    {"panel100k", "panel100k.drl", "--holes 100000 --tools 1 --layout panel --seed 1", 0, true, 125071.800, 124117.425},
    {"panel1M-T1", "panel1M.drl", "--holes 1000000 --tools 8 --layout panel --seed 22", 0, true, 838869.747, 0.0},
    {"limesdr-T01", "gerbonara__LimeSDR-QPCIe_1v2-RoundHoles.TXT", nullptr, 0, false, 4791.775, 0.0},
};

struct Micrometres {
    int64_t x, y;
};

std::vector<Micrometres> ToMicrometres(const std::vector<CDrillPoint>& points)
{
    std::vector<Micrometres> out;
    out.reserve(points.size());
    for (const CDrillPoint& p : points)
        out.push_back({std::llround(p.x * 1000.0), std::llround(p.y * 1000.0)});
    return out;
}

int64_t Chebyshev(const Micrometres& a, const Micrometres& b)
{
    return std::max(std::llabs(a.x - b.x), std::llabs(a.y - b.y));
}

// The tour through the points in this order, closed or less its longest edge, in mm.
double TourLength(const std::vector<Micrometres>& points, bool closed)
{
    int64_t total = 0, longest = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const int64_t d = Chebyshev(points[i], points[(i + 1) % points.size()]);
        total += d;
        longest = std::max(longest, d);
    }
    return double(closed ? total : total - longest) / 1000.0;
}

// Our open path through the points, without the move in from the origin.
double PathLength(const std::vector<Micrometres>& points)
{
    int64_t total = 0;
    for (size_t i = 1; i < points.size(); ++i)
        total += Chebyshev(points[i - 1], points[i]);
    return double(total) / 1000.0;
}

// User and system time of the process so far, all threads.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The load average over the last minute, -1 where unknown.
double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1.0;
    in >> load;
    return load;
}

bool ReadTool(const std::string& path, int tool, std::vector<CDrillPoint>& points)
{
    CExcellonReading reading;
    if (ReadExcellonFile(path, CReadOptions(), reading) != EExcellonResult::Read)
        return false;
    CDrillData job;
    ToDrillData(reading, job);
    if (tool >= job.GetSize())
        return false;
    const CDrillTool& t = *job.GetTool(tool);
    points.assign(t.m_pData, t.m_pData + t.GetSize());
    return true;
}

struct OurRun {
    double greedy = 0.0;  // mm, the same measure of the greedy order
    double length = 0.0;  // mm
    double seconds = 0.0; // the local search's, after the greedy pass
    double cpu = 0.0;     // the processor time it took, all threads
    bool same = true;     // every run gave the same order
};

// The greedy pass and the local search, as `optimize --improve` orders a
// job. A closed tour is the job: one tool of the hole p nearest the origin,
// one of the others, one of p again; its travel less the move to p is a
// tour through all the holes, and the search's own rules find it.
OurRun RunOurs(const std::vector<CDrillPoint>& points, bool closed, int threads, int runs, double effort, double limit)
{
    OurRun result;
    std::vector<double> seconds, cpu;
    std::vector<CDrillPoint> first;
    for (int r = 0; r < runs; ++r) {
        CDrillData job;
        CDrillTool all(1, 1.0);
        if (closed) {
            size_t p = 0;
            for (size_t i = 1; i < points.size(); ++i)
                if (CDrillPoint(0.0, 0.0).Distance(points[i]) < CDrillPoint(0.0, 0.0).Distance(points[p]))
                    p = i;
            CDrillTool start(1, 1.0), end(3, 1.0);
            start.Add(points[p]);
            end.Add(points[p]);
            for (size_t i = 0; i < points.size(); ++i)
                if (i != p)
                    all.Add(points[i]);
            job.AddTool(start);
            job.AddTool(all);
            job.AddTool(end);
        } else {
            for (const CDrillPoint& p : points)
                all.Add(p);
            job.AddTool(all);
        }
        job.OptimizeOrder();
        // The measure of an order: the closed tour through the first two
        // tools, or the path through the one without the move in.
        auto measure = [&] {
            std::vector<CDrillPoint> order;
            for (int t = 0; t < job.GetSize(); ++t)
                if (!closed || t < 2)
                    order.insert(order.end(), job.GetTool(t)->m_pData,
                                 job.GetTool(t)->m_pData + job.GetTool(t)->GetSize());
            const std::vector<Micrometres> um = ToMicrometres(order);
            return std::make_pair(order, closed ? TourLength(um, true) : PathLength(um));
        };
        result.greedy = measure().second;
        CImproveControl control;
        control.m_nThreads = threads;
        control.m_dEffort = effort;
        control.m_dSeconds = limit;
        const double start = Now(), startCpu = ProcessorSeconds();
        ImproveOrder(job, control);
        seconds.push_back(Now() - start);
        cpu.push_back(ProcessorSeconds() - startCpu);
        const auto [order, length] = measure();
        result.length = length;
        if (r == 0)
            first = order;
        else
            result.same = result.same && std::equal(order.begin(), order.end(), first.begin(),
                                                    [](auto& a, auto& b) { return a.x == b.x && a.y == b.y; });
    }
    result.seconds = Median(seconds);
    result.cpu = Median(cpu);
    return result;
}

struct LkhRun {
    bool ok = false;
    double length = 0.0;  // mm: its tour, less its longest edge for an open path
    double seconds = 0.0; // the whole run, reading and its ascent included
    double bound = 0.0;   // mm, the lower bound it printed, 0 when none
};

void WriteTsp(const std::string& path, const std::string& name, const std::vector<Micrometres>& points)
{
    std::ofstream out(path);
    out << "NAME : " << name << "\nTYPE : TSP\nDIMENSION : " << points.size()
        << "\nEDGE_WEIGHT_TYPE : MAX_2D\nNODE_COORD_SECTION\n";
    for (size_t i = 0; i < points.size(); ++i)
        out << i + 1 << ' ' << points[i].x << ' ' << points[i].y << '\n';
    out << "EOF\n";
}

LkhRun RunLkh(const std::string& lkh, const std::string& base, const std::vector<Micrometres>& points, bool closed,
              const std::vector<std::string>& params)
{
    LkhRun run;
    const std::string tsp = base + ".tsp", par = base + ".par", tour = base + ".tour";
    WriteTsp(tsp, base, points);
    {
        std::ofstream out(par);
        out << "PROBLEM_FILE = " << tsp << "\nOUTPUT_TOUR_FILE = " << tour << "\n";
        for (const std::string& p : params)
            out << p << "\n";
    }
    std::remove(tour.c_str());
    const ChildRun child = RunChild({lkh, par}, true);
    run.seconds = child.seconds;
    std::istringstream log(child.out);
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find("Lower bound = ");
        if (at != std::string::npos)
            run.bound = std::atof(line.c_str() + at + 14) / 1000.0;
    }
    std::ifstream in(tour);
    std::string word;
    while (in >> word && word != "TOUR_SECTION") {}
    std::vector<Micrometres> order;
    for (long id; in >> id && id > 0;) {
        if (size_t(id) > points.size())
            return run;
        order.push_back(points[size_t(id) - 1]);
    }
    if (order.size() != points.size())
        return run;
    run.ok = true;
    run.length = TourLength(order, closed);
    return run;
}

// A figure with `decimals` places, or "-" for none (0 or less).
std::string Fixed(double value, int decimals)
{
    char text[32];
    if (value > 0.0)
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    else
        std::snprintf(text, sizeof text, "-");
    return text;
}

std::string Ratio(double a, double b)
{
    return b > 0.0 ? Fixed(a / b, 4) : "-";
}

} // namespace

int main(int argc, char** argv)
{
    std::string lkh, dir = "bench-data", gendrill = std::string(PERTOLAN_SOURCE_DIR) + "/../shared/tools/gendrill.py";
    std::string only;
    std::vector<std::string> params;
    int threads = 0, runs = 1, trials = 1;
    double lkhSeconds = 0.0, effort = 1.0, limit = 0.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--lkh" && more)
            lkh = argv[++i];
        else if (arg == "--lkh-trials" && more)
            trials = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--lkh-seconds" && more)
            lkhSeconds = std::atof(argv[++i]);
        else if (arg == "--lkh-param" && more)
            params.push_back(argv[++i]);
        else if (arg == "--threads" && more)
            threads = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--effort" && more)
            effort = std::atof(argv[++i]);
        else if (arg == "--seconds" && more)
            limit = std::atof(argv[++i]);
        else if (arg == "--runs" && more)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && more)
            dir = argv[++i];
        else if (arg == "--gendrill" && more)
            gendrill = argv[++i];
        else if (arg == "--only" && more)
            only = "," + std::string(argv[++i]) + ",";
        else {
            std::fprintf(stderr, "usage: lkh_bench [--lkh PATH] [--lkh-trials N] [--lkh-seconds S] "
                                 "[--lkh-param \"KEY = VALUE\"]... [--threads N] [--effort E] [--seconds S] [--runs N] "
                                 "[--dir DIR] "
                                 "[--gendrill PATH] [--only NAME,...]\n");
            return 2;
        }
    }
    mkdir(dir.c_str(), 0777);
    params.insert(params.begin(),
                  {"RUNS = 1", "MAX_TRIALS = " + std::to_string(trials), "SEED = 1", "TRACE_LEVEL = 1"});
    if (lkhSeconds > 0.0)
        params.push_back("TIME_LIMIT = " + std::to_string(lkhSeconds));
    std::printf("ours: median of %d runs, %d threads (0: all the process may use), effort %g, time limit %s; "
                "LKH: %s; load average %.1f\n",
                runs, threads, effort, limit > 0.0 ? (std::to_string(limit) + " s").c_str() : "none",
                lkh.empty() ? "not run (--lkh PATH)" : (std::to_string(trials) + " trials").c_str(), LoadAverage());
    std::printf("%-12s %7s %5s %12s %12s %7s %7s %7s %12s %7s %12s %7s %12s %7s %7s\n", "instance", "holes", "kind",
                "greedy mm", "ours mm", "/greedy", "s", "cpu s", "LKH best mm", "/best", "HK mm", "/HK", "LKH run mm",
                "LKH s", "/run");
    for (const Instance& instance : kInstances) {
        if (!only.empty() && only.find("," + std::string(instance.name) + ",") == std::string::npos)
            continue;
        std::string file;
        if (instance.gendrill) {
            file = dir + "/" + instance.file;
            if (!Exists(file)) {
                std::vector<std::string> args = {"python3", gendrill};
                std::istringstream words(instance.gendrill);
                for (std::string w; words >> w;)
                    args.push_back(w);
                args.insert(args.end(), {"--out", file});
                if (!RunChild(args, false).ok) {
                    std::fprintf(stderr, "cannot generate %s\n", file.c_str());
                    return 1;
                }
            }
        } else {
            file = std::string(PERTOLAN_SOURCE_DIR) + "/../shared/corpus/real/" + instance.file;
        }
        std::vector<CDrillPoint> points;
        if (!ReadTool(file, instance.tool, points)) {
            std::fprintf(stderr, "cannot read tool %d of %s\n", instance.tool, file.c_str());
            return 1;
        }
        const OurRun ours = RunOurs(points, instance.closed, threads, runs, effort, limit);
        LkhRun theirs;
        if (!lkh.empty())
            theirs = RunLkh(lkh, dir + "/" + instance.name, ToMicrometres(points), instance.closed, params);
        const double bound = instance.bound > 0.0 ? instance.bound : theirs.bound;
        std::printf("%-12s %7zu %5s %12.3f %12.3f %7.4f %7.2f %7.1f %12.3f %7.4f %12s %7s %12s %7s %7s%s\n",
                    instance.name, points.size(), instance.closed ? "tour" : "path", ours.greedy, ours.length,
                    ours.length / ours.greedy, ours.seconds, ours.cpu, instance.lkhBest, ours.length / instance.lkhBest,
                    Fixed(bound, 3).c_str(), Ratio(ours.length, bound).c_str(),
                    theirs.ok ? Fixed(theirs.length, 3).c_str() : "-",
                    theirs.ok ? Fixed(theirs.seconds, 1).c_str() : "-",
                    theirs.ok ? Ratio(ours.length, theirs.length).c_str() : "-", ours.same ? "" : "  (runs differ!)");
        std::fflush(stdout);
    }
    return 0;
}
