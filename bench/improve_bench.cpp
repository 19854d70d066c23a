// Travel after the greedy pass and after the local search, against the
// Chebyshev minimum spanning tree of the holes and the origin, which no
// drilling path can undercut. Usage: improve_bench FILE... (see bench/README.md).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <queue>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/DrillReader.h"
#include "model/Travel.h"
#include "path/Improve.h"
#include "path/KdTree.h"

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
        std::sort(id.begin(), id.end(),
                  [&](int i, int j) { return ps[size_t(i)].x - ps[size_t(j)].x < ps[size_t(j)].y - ps[size_t(i)].y; });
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

// ---- Held-Karp bound ------------------------------------------------------
//
// A tool's path with free ends is a cycle through its points and one more
// node at distance 0 from every point. For any penalties pi, the shortest
// 1-tree (a spanning tree of the points plus the two cheapest edges of the
// extra node) under the costs d(i,j) + pi_i + pi_j, less 2 * sum(pi), is at
// most the shortest such cycle; subgradient steps on pi raise it towards the
// Held-Karp bound. The steps use a sparse graph (near neighbours, the nearest
// in each quadrant, the candidate edges of the exact spanning tree); the
// bound reported is the 1-tree over the complete graph (Prim, n^2), so it
// holds whatever the sparse graph lacks. Edges of the complete 1-tree missing
// from the sparse graph are added and the steps resumed, a few times.

using Adjacency = std::vector<std::vector<std::pair<int, double>>>;

void AddEdge(Adjacency& adjacent, const std::vector<CDrillPoint>& points, int a, int b)
{
    if (a == b)
        return;
    for (const auto& e : adjacent[size_t(a)])
        if (e.first == b)
            return;
    const double c = points[size_t(a)].Distance(points[size_t(b)]);
    adjacent[size_t(a)].push_back({b, c});
    adjacent[size_t(b)].push_back({a, c});
}

Adjacency SparseGraph(const std::vector<CDrillPoint>& points)
{
    const int n = int(points.size());
    Adjacency adjacent(static_cast<size_t>(n));
    const CKdTree grid(points.data(), n);
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) {
        grid.FindNeighbours(i, 40, keys);
        int inQuadrant[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < keys.size(); ++k) {
            const double dx = points[size_t(keys[k])].x - points[size_t(i)].x;
            const double dy = points[size_t(keys[k])].y - points[size_t(i)].y;
            const int q = (dx > 0.0 || (dx == 0.0 && dy > 0.0)) ? (dy >= 0.0 ? 0 : 3) : (dy > 0.0 ? 1 : 2);
            if (k < 10 || inQuadrant[q] < 3)
                AddEdge(adjacent, points, i, keys[k]);
            ++inQuadrant[q];
        }
    }
    std::vector<Point64> ps;
    for (const CDrillPoint& p : points) {
        const int64_t x = std::llround(p.x * 1000.0), y = std::llround(p.y * 1000.0);
        ps.push_back({x + y, x - y});
    }
    for (const Edge& e : ManhattanCandidates(ps))
        AddEdge(adjacent, points, e.a, e.b);
    return adjacent;
}

// The extra node's two edges: to the two points of smallest penalty (its own
// penalty is held at 0). Returns their cost and counts the degrees.
double ExtraNodeEdges(const std::vector<double>& pi, std::vector<int>& degree)
{
    size_t first = 0, second = 1;
    if (pi[second] < pi[first])
        std::swap(first, second);
    for (size_t i = 2; i < pi.size(); ++i) {
        if (pi[i] < pi[first]) {
            second = first;
            first = i;
        } else if (pi[i] < pi[second]) {
            second = i;
        }
    }
    ++degree[first];
    ++degree[second];
    return pi[first] + pi[second];
}

// The shortest 1-tree under penalised costs by Prim on the sparse graph with a
// heap, less 2 * sum(pi); degrees in `degree`. -inf when the graph does not
// connect the points.
double SparseBound(const Adjacency& adjacent, const std::vector<double>& pi, std::vector<int>& degree)
{
    const size_t n = adjacent.size();
    std::vector<char> inTree(n, 0);
    std::vector<double> key(n, std::numeric_limits<double>::infinity());
    std::vector<int> parent(n, -1);
    degree.assign(n, 0);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    key[0] = 0.0;
    heap.push({0.0, 0});
    double total = 0.0;
    size_t added = 0;
    while (!heap.empty()) {
        const auto [k, v] = heap.top();
        heap.pop();
        if (inTree[size_t(v)] || k != key[size_t(v)])
            continue;
        inTree[size_t(v)] = 1;
        ++added;
        total += k;
        if (parent[size_t(v)] >= 0) {
            ++degree[size_t(v)];
            ++degree[size_t(parent[size_t(v)])];
        }
        for (const auto& [u, c] : adjacent[size_t(v)]) {
            const double w = c + pi[size_t(v)] + pi[size_t(u)];
            if (!inTree[size_t(u)] && w < key[size_t(u)]) {
                key[size_t(u)] = w;
                parent[size_t(u)] = v;
                heap.push({w, u});
            }
        }
    }
    if (added != n)
        return -std::numeric_limits<double>::infinity();
    total += ExtraNodeEdges(pi, degree);
    for (const double p : pi)
        total -= 2.0 * p;
    return total;
}

// The same over the complete graph: O(n^2) time, O(n) memory. The tree's
// edges, as (point, parent), go to `tree`.
double CompleteBound(const std::vector<CDrillPoint>& points, const std::vector<double>& pi,
                     std::vector<std::pair<int, int>>& tree)
{
    const size_t n = points.size();
    std::vector<char> inTree(n, 0);
    std::vector<double> key(n, std::numeric_limits<double>::infinity());
    std::vector<size_t> parent(n, n);
    tree.clear();
    key[0] = 0.0;
    double total = 0.0;
    for (size_t step = 0; step < n; ++step) {
        size_t v = n;
        for (size_t i = 0; i < n; ++i)
            if (!inTree[i] && (v == n || key[i] < key[v]))
                v = i;
        inTree[v] = 1;
        total += key[v];
        if (parent[v] < n)
            tree.push_back({int(v), int(parent[v])});
        const CDrillPoint p = points[v];
        const double piV = pi[v];
        for (size_t i = 0; i < n; ++i) {
            if (inTree[i])
                continue;
            const double w = p.Distance(points[i]) + piV + pi[i];
            if (w < key[i]) {
                key[i] = w;
                parent[i] = v;
            }
        }
    }
    std::vector<int> degree(n, 0);
    total += ExtraNodeEdges(pi, degree);
    for (const double p : pi)
        total -= 2.0 * p;
    return total;
}

// Subgradient steps on the sparse graph from `pi` (Polyak's step towards
// `upper`, halved when the bound has not risen for a while); `pi` ends as
// the best penalties found, `best` as their bound.
void Ascend(const Adjacency& adjacent, std::vector<double>& pi, double upper, int iterations, double& best)
{
    std::vector<double> bestPi = pi;
    std::vector<int> degree;
    best = -std::numeric_limits<double>::infinity();
    double lambda = 1.0;
    int sinceBetter = 0;
    for (int iteration = 0; iteration < iterations && lambda > 1e-7; ++iteration) {
        const double bound = SparseBound(adjacent, pi, degree);
        if (bound > best) {
            best = bound;
            bestPi = pi;
            sinceBetter = 0;
        } else if (++sinceBetter >= 30) {
            lambda *= 0.5;
            sinceBetter = 0;
            pi = bestPi;
        }
        double norm = 0.0;
        for (const int d : degree)
            norm += double(d - 2) * double(d - 2);
        if (norm == 0.0)
            break; // the 1-tree is a cycle: no penalty can raise the bound
        const double step = lambda * (upper - bound) / norm;
        for (size_t i = 0; i < pi.size(); ++i)
            pi[i] += step * double(degree[i] - 2);
    }
    pi = bestPi;
}

// Held-Karp bound of the shortest path with free ends through the points;
// `upper` is the length of a known path through them.
double HeldKarpPath(const std::vector<CDrillPoint>& points, double upper)
{
    const size_t n = points.size();
    if (n < 3)
        return n == 2 ? points[0].Distance(points[1]) : 0.0;
    Adjacency adjacent = SparseGraph(points);
    std::vector<double> pi(n, 0.0);
    double sparse = 0.0;
    Ascend(adjacent, pi, upper, 3000, sparse);
    double bound = -std::numeric_limits<double>::infinity();
    std::vector<std::pair<int, int>> tree;
    for (int pass = 0; pass < 4; ++pass) {
        bound = std::max(bound, CompleteBound(points, pi, tree));
        bool missing = false;
        for (const auto& [a, b] : tree) {
            const size_t before = adjacent[size_t(a)].size();
            AddEdge(adjacent, points, a, b);
            missing = missing || adjacent[size_t(a)].size() != before;
        }
        if (!missing)
            break; // the sparse tree was the complete one
        Ascend(adjacent, pi, upper, 200, sparse);
    }
    return bound;
}

// Held-Karp bounds of each tool's path with free ends (the first tool's
// with the origin), 0 for tools without points; their sum is a floor for the
// job, the moves between tools counted as nothing. The job's own order gives
// the step sizes; the tools run on threads of their own.
std::vector<double> HeldKarpBounds(const CDrillData& job)
{
    std::vector<double> bounds(size_t(job.GetSize()), 0.0);
    std::vector<std::thread> threads;
    bool first = true;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() == 0)
            continue;
        std::vector<CDrillPoint> points(tool.m_pData, tool.m_pData + tool.GetSize());
        CDrillPoint from = first ? CDrillPoint(0.0, 0.0) : points[0];
        const double upper = ToolTravel(tool, from);
        if (first)
            points.insert(points.begin(), CDrillPoint(0.0, 0.0));
        first = false;
        threads.emplace_back([&bounds, t, points, upper] { bounds[size_t(t)] = HeldKarpPath(points, upper); });
    }
    for (std::thread& thread : threads)
        thread.join();
    return bounds;
}

// Per tool: holes, the move into it, its own path and how far that path
// (the first tool's with the move from the origin) is above its bound.
void PrintToolExcess(const CDrillData& job, const std::vector<double>& bounds)
{
    CDrillPoint at(0.0, 0.0);
    bool first = true;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() == 0)
            continue;
        const double move = at.Distance(tool.GetAt(0));
        CDrillPoint from = tool.GetAt(0);
        const double path = ToolTravel(tool, from) + (first ? move : 0.0);
        std::printf("  tool %d: %d holes, move in %.3f mm, path %.3f mm, bound %.3f mm, %+.2f %%\n", t, tool.GetSize(),
                    move, path, bounds[size_t(t)], 100.0 * (path / bounds[size_t(t)] - 1.0));
        at = from;
        first = false;
    }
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

const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/')
            name = c + 1;
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3, threads = 0;
    bool perTool = false, bound = true;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--threads" && i + 1 < argc)
            threads = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--per-tool")
            perTool = true;
        else if (arg == "--no-bound")
            bound = false;
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: improve_bench [--runs N] [--threads N] [--per-tool] [--no-bound] FILE...\n");
        return 2;
    }
    std::printf("times: median of %d runs, seconds; threads: %d (0: one per core)\n", runs, threads);
    std::printf("%-20s %8s %12s %8s %12s %9s %7s %12s %10s %12s %7s %8s\n", "file", "holes", "greedy mm", "greedy s",
                "improved mm", "improve s", "ratio", "tree mm", "impr/tree", "HK mm", "HK s", "impr/HK");
    for (const char* file : files) {
        CDrillData greedyJob;
        if (ReadDrillFile(greedyJob, file) != ReadResult::Read) {
            std::fprintf(stderr, "%s: cannot read\n", file);
            return 1;
        }
        std::vector<double> greedySeconds, improveSeconds;
        for (int r = 0; r < runs; ++r) {
            CDrillData job;
            ReadDrillFile(job, file);
            const Clock::time_point start = Clock::now();
            job.OptimizeOrder();
            greedySeconds.push_back(SecondsSince(start));
        }
        greedyJob.OptimizeOrder();
        const double greedy = JobTravel(greedyJob);
        double improved = 0.0;
        bool reproducible = true;
        CDrillData job;
        for (int r = 0; r < runs; ++r) {
            job.Clear();
            for (int t = 0; t < greedyJob.GetSize(); ++t)
                job.AddTool(*greedyJob.GetTool(t));
            CImproveControl control;
            control.m_nThreads = threads;
            const Clock::time_point start = Clock::now();
            ImproveOrder(job, control);
            improveSeconds.push_back(SecondsSince(start));
            reproducible = reproducible && (r == 0 || JobTravel(job) == improved);
            improved = JobTravel(job);
        }
        const double tree = TravelFloor(greedyJob);
        const Clock::time_point start = Clock::now();
        const std::vector<double> bounds =
            bound ? HeldKarpBounds(greedyJob) : std::vector<double>(size_t(greedyJob.GetSize()), 0.0);
        const double heldKarpSeconds = SecondsSince(start);
        double heldKarp = 0.0;
        for (const double b : bounds)
            heldKarp += b;
        std::printf("%-20s %8d %12.3f %8.3f %12.3f %9.3f %7.4f %12.3f %10.4f %12.3f %7.1f %8.4f%s\n", BaseName(file),
                    CountHoles(greedyJob), greedy, Median(greedySeconds), improved, Median(improveSeconds),
                    improved / greedy, tree, improved / tree, heldKarp, heldKarpSeconds, improved / heldKarp,
                    reproducible ? "" : "  (runs differ!)");
        if (perTool)
            PrintToolExcess(job, bounds);
        std::fflush(stdout);
    }
    return 0;
}
