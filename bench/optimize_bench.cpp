// Drilling-order optimiser benchmark: load time, the production pass and,
// for files given with --plain, the plain quadratic pass with a check that
// both give the same order. Files come from bench/optimize_bench.sh.
//
// usage: optimize_bench [--runs N] [--plain FILE]... [FILE]...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "model/DrillData.h"
#include "model/DrillReader.h"
#include "tests/support/PlainOptimizer.h"

namespace {

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CopyJob(const CDrillData& from, CDrillData& to)
{
    to.Clear();
    for (int t = 0; t < from.GetSize(); ++t)
        to.AddTool(*from.GetTool(t));
}

int Holes(const CDrillData& job)
{
    int n = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        n += job.GetTool(t)->GetSize();
    return n;
}

bool SameOrder(const CDrillData& a, const CDrillData& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int t = 0; t < a.GetSize(); ++t) {
        const CDrillTool& ta = *a.GetTool(t);
        const CDrillTool& tb = *b.GetTool(t);
        if (ta.GetSize() != tb.GetSize())
            return false;
        for (int j = 0; j < ta.GetSize(); ++j)
            if (ta.m_pData[j].x != tb.m_pData[j].x || ta.m_pData[j].y != tb.m_pData[j].y)
                return false;
    }
    return true;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns false when the file cannot be read or the orders differ.
bool Measure(const std::string& path, bool withPlain, int runs)
{
    CDrillData original;
    std::vector<double> load, optimise;
    for (int r = 0; r < runs; ++r) {
        CDrillData job;
        load.push_back(Seconds([&] {
            if (ReadDrillFile(job, path) != ReadResult::Read)
                std::exit(1);
        }));
        if (r == 0)
            job.SwapContent(original);
    }
    CDrillData fast;
    for (int r = 0; r < runs; ++r) {
        CopyJob(original, fast);
        optimise.push_back(Seconds([&] { fast.OptimizeOrder(); }));
    }
    const double loadMedian = Median(load), optimiseMedian = Median(optimise);
    std::printf("%-24s %9d holes  load %8.3f s  optimise %8.3f s  optimise/load %6.2f", BaseName(path).c_str(),
                Holes(original), loadMedian, optimiseMedian, optimiseMedian / loadMedian);
    bool same = true;
    if (withPlain) {
        CDrillData plain;
        CopyJob(original, plain);
        const double plainSeconds = Seconds([&] { PlainOptimizeOrder(plain); }); // once: it is slow
        same = SameOrder(plain, fast);
        std::printf("  plain %9.3f s  plain/production %8.0f  order %s", plainSeconds, plainSeconds / optimiseMedian,
                    same ? "identical" : "DIFFERS");
    }
    std::printf("\n");
    std::fflush(stdout);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool ok = true;
    std::printf("median of the runs for load and production pass; plain pass run once\n");
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--plain") && i + 1 < argc)
            ok = Measure(argv[++i], true, runs) && ok;
        else
            ok = Measure(argv[i], false, runs) && ok;
    }
    return ok ? 0 : 1;
}
