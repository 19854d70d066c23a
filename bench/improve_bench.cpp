// Travel after the greedy pass and after the local search, against the
// Chebyshev minimum spanning tree of the holes and the origin, which no
// drilling path can undercut. Usage: improve_bench FILE... (see bench/README.md).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numeric>
#include <vector>

#include "model/DrillReader.h"
#include "model/Improve.h"
#include "model/Travel.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Point64 {
    int64_t x, y;
};

struct Edge {
    int64_t weight;
    int a, b;
};

// Candidate edges of a Manhattan minimum spanning tree: for every point its
// nearest neighbour in each of the eight octants, found by four sweeps
// (the classic O(n log n) construction); the tree is among them.
std::vector<Edge> ManhattanCandidates(std::vector<Point64> ps)
{
    std::vector<int> id(ps.size());
    std::iota(id.begin(), id.end(), 0);
    std::vector<Edge> edges;
    for (int k = 0; k < 4; ++k) {
        std::sort(id.begin(), id.end(), [&](int i, int j) {
            return ps[size_t(i)].x - ps[size_t(j)].x < ps[size_t(j)].y - ps[size_t(i)].y;
        });
        std::map<int64_t, int> sweep;
        for (const int i : id) {
            for (auto it = sweep.lower_bound(-ps[size_t(i)].y); it != sweep.end(); sweep.erase(it++)) {
                const int j = it->second;
                const int64_t dx = ps[size_t(i)].x - ps[size_t(j)].x;
                const int64_t dy = ps[size_t(i)].y - ps[size_t(j)].y;
                if (dy > dx)
                    break;
                edges.push_back({dx + dy, i, j});
            }
            sweep[-ps[size_t(i)].y] = i;
        }
        for (Point64& p : ps) {
            if (k & 1)
                p.x = -p.x;
            else
                std::swap(p.x, p.y);
        }
    }
    return edges;
}

int Root(std::vector<int>& parent, int v)
{
    while (parent[size_t(v)] != v)
        v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
    return v;
}

// Chebyshev MST length in millimetres of a set of points. Coordinates are
// taken as whole micrometres (as gendrill writes them); max(|dx|, |dy|) is
// half the Manhattan distance after rotating by 45 degrees, (x + y, x - y),
// which keeps integers exact.
double ChebyshevTreeLength(const std::vector<CDrillPoint>& points)
{
    std::vector<Point64> ps;
    for (const CDrillPoint& p : points) {
        const int64_t x = std::llround(p.x * 1000.0);
        const int64_t y = std::llround(p.y * 1000.0);
        ps.push_back({x + y, x - y});
    }
    std::vector<Edge> edges = ManhattanCandidates(ps);
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.weight < b.weight; });
    std::vector<int> parent(ps.size());
    std::iota(parent.begin(), parent.end(), 0);
    int64_t total = 0;
    for (const Edge& e : edges) {
        const int ra = Root(parent, e.a);
        const int rb = Root(parent, e.b);
        if (ra != rb) {
            parent[size_t(ra)] = rb;
            total += e.weight;
        }
    }
    return double(total) / 2.0 / 1000.0;
}

// A floor for the job's travel: a tool's path spans its points (the first
// tool's also the origin), so it is at least their tree; the moves between
// tools are counted as nothing.
double TravelFloor(const CDrillData& job)
{
    double floor = 0.0;
    bool first = true;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() == 0)
            continue;
        std::vector<CDrillPoint> points(tool.m_pData, tool.m_pData + tool.GetSize());
        if (first)
            points.push_back(CDrillPoint(0.0, 0.0));
        first = false;
        floor += ChebyshevTreeLength(points);
    }
    return floor;
}

int CountHoles(const CDrillData& job)
{
    int holes = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        holes += job.GetTool(t)->GetSize();
    return holes;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const int kRepeats = 3;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: improve_bench FILE...\n");
        return 2;
    }
    std::printf("times: median of %d runs, seconds\n", kRepeats);
    std::printf("%-18s %7s %12s %8s %12s %9s %7s %12s %7s %10s\n", "file", "holes", "greedy mm",
                "greedy s", "improved mm", "improve s", "ratio", "floor mm", "floor s", "impr/floor");
    for (int i = 1; i < argc; ++i) {
        std::vector<double> greedySeconds, improveSeconds;
        double greedy = 0.0, improved = 0.0, tree = 0.0, treeSeconds = 0.0;
        int holes = 0;
        bool reproducible = true;
        for (int r = 0; r < kRepeats; ++r) {
            CDrillData job;
            if (ReadDrillFile(job, argv[i]) != ReadResult::Read) {
                std::fprintf(stderr, "%s: cannot read\n", argv[i]);
                return 1;
            }
            Clock::time_point start = Clock::now();
            job.OptimizeOrder();
            greedySeconds.push_back(SecondsSince(start));
            greedy = JobTravel(job);
            start = Clock::now();
            ImproveOrder(job);
            improveSeconds.push_back(SecondsSince(start));
            reproducible = reproducible && (r == 0 || JobTravel(job) == improved);
            improved = JobTravel(job);
            if (r == 0) {
                holes = CountHoles(job);
                start = Clock::now();
                tree = TravelFloor(job);
                treeSeconds = SecondsSince(start);
            }
        }
        const char* name = argv[i];
        for (const char* c = argv[i]; *c; ++c)
            if (*c == '/')
                name = c + 1;
        std::printf("%-18s %7d %12.3f %8.3f %12.3f %9.3f %7.4f %12.3f %7.3f %10.4f%s\n", name, holes,
                    greedy, Median(greedySeconds), improved, Median(improveSeconds), improved / greedy,
                    tree, treeSeconds, improved / tree, reproducible ? "" : "  (runs differ!)");
        std::fflush(stdout);
    }
    return 0;
}
