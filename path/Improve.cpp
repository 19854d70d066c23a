#include "path/Improve.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "model/Travel.h"
#include "path/KdTree.h"
#include "path/PathSearch.h"

namespace {

// Candidate neighbours per point: the nearest two in each quadrant around it
// among its kNeighbourPool nearest, the list filled up with the nearest
// others. Points in rows (pin headers) so get neighbours off the row too.
const int kNeighbours = 8;
const int kPerQuadrant = 2;
const int kNeighbourPool = 24;

// Points of a section at most, in the rounds that search sections on all
// threads.
const int kSectionPoints = 8192;

// Kicks per point and round of kicks: kKickBudget / (points searched), but
// at least kMinKicksPerPoint and at most kMaxKicksPerPoint. Small jobs so get
// more kicks a point for little time (they have few sections to share out
// over the threads), large ones a time that grows linearly.
const double kKickBudget = 200000.0;
const double kMinKicksPerPoint = 0.5;
const double kMaxKicksPerPoint = 5.0;

// One round: sections of at most `sectionPoints` points (a whole tool for
// kWholeTool), the pins inside a tool shifted by half a section or not, the
// boundaries between tools pinned on one side or the other (see
// SectionsOfRound), and whether kicks follow each section's local optimum.
// A round of junctions searches instead the path across every other
// boundary between tools, those whose index along the path has the parity
// `side` (see JunctionsOfRound).
struct RoundPlan {
    int sectionPoints;
    bool shifted;
    int side;
    bool kicks;
    bool junctions;
};
const int kWholeTool = INT32_MAX - 1;

// Points of each tool in a junction at most: the end of the path through
// the first, the start of the path through the second.
const int kJunctionPoints = 1024;

// A round of sections without kicks first, which soon makes the path much
// shorter than the greedy one (so that a search cut short early keeps
// something); then rounds of sections with kicks, and of whole tools
// without kicks, where moves between far parts of a tool's path (its
// sections' order) are found, each followed by two rounds of junctions,
// where a tool's path may end elsewhere as the next one starts elsewhere.
// Nothing here depends on the number of threads, so neither does the result.
const RoundPlan kRounds[] = {
    {kSectionPoints, false, 0, false, false}, {kSectionPoints, true, 1, true, false},
    {kSectionPoints, false, 0, true, false},  {kWholeTool, false, 1, false, false},
    {kJunctionPoints, false, 0, true, true},  {kJunctionPoints, false, 1, true, true},
    {kSectionPoints, true, 0, true, false},   {kSectionPoints, false, 1, true, false},
    {kWholeTool, false, 0, false, false},     {kJunctionPoints, false, 0, true, true},
    {kJunctionPoints, false, 1, true, true},
};

bool IsFinite(const CDrillPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Positions begin .. end-1 of one tool, searched as a path from the point
// before them to the point after them (or to a free end). Those two points
// are pins: no section of the same round moves them, so the sections of a
// round are independent of each other.
struct Section {
    int tool;
    int begin, end;
};

// Where the job's path runs: the tools with points in order, and whether
// each is searched.
struct PathTool {
    int tool;
    bool searched;
};

// The sections of a round. Inside a tool, every (sectionPoints+1)th position
// is a pin, the pins shifted by half a section when `shifted`. At the
// boundary b between two searched tools (b counted along the path) the last
// point of the first is a pin when (side + b) is even, else the first point
// of the second, so that alternating sides every point moves in some rounds
// and a tool is in some rounds free of boundary pins altogether.
std::vector<Section> SectionsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan)
{
    std::vector<Section> sections;
    const int period = plan.sectionPoints + 1;
    const int shift = plan.shifted ? period / 2 : 0;
    for (size_t k = 0; k < path.size(); ++k) {
        if (!path[k].searched)
            continue;
        const int n = job.GetTool(path[k].tool)->GetSize();
        // Boundary k-1 is before this tool, boundary k after it.
        const bool pinFirst = k > 0 && path[k - 1].searched && (plan.side + int(k) - 1) % 2 == 1;
        const bool pinLast = k + 1 < path.size() && path[k + 1].searched && (plan.side + int(k)) % 2 == 0;
        int begin = pinFirst ? 1 : 0;
        const int last = pinLast ? n - 1 : n; // positions before this one may move
        for (int j = begin; j <= last; ++j) {
            if (j == last || (j + shift) % period == period - 1) {
                if (j - begin >= 2)
                    sections.push_back(Section{path[k].tool, begin, j});
                begin = j + 1;
            }
        }
    }
    return sections;
}

// The path across the boundary between two searched tools that follow each
// other: the first's positions tailBegin .. (its end) and the second's
// positions 0 .. headEnd-1, searched as one path from the point before them
// (in the first tool, or where the path stands before it) to the point
// after them (in the second tool, or a free end when it ends the job).
// A junction leaves the last point of its second tool in place unless that
// ends the job, so that the junction after it may start there.
struct Junction {
    int first, second;
    int tailBegin, headEnd;
};

// The junctions of a round: at every boundary k between the path's tools k
// and k+1 with k of the parity `side`, so that no two share a tool.
std::vector<Junction> JunctionsOfRound(const CDrillData& job, const std::vector<PathTool>& path, const RoundPlan& plan)
{
    std::vector<Junction> junctions;
    for (size_t k = size_t(plan.side); k + 1 < path.size(); k += 2) {
        if (!path[k].searched || !path[k + 1].searched)
            continue;
        const int n1 = job.GetTool(path[k].tool)->GetSize();
        const int n2 = job.GetTool(path[k + 1].tool)->GetSize();
        const bool last = k + 2 == path.size();
        const int headEnd = std::min(last ? n2 : n2 - 1, plan.sectionPoints);
        if (headEnd >= 1)
            junctions.push_back(
                Junction{path[k].tool, path[k + 1].tool, std::max(0, n1 - plan.sectionPoints), headEnd});
    }
    return junctions;
}

// Length of the path from `from` through points[0 .. n-1] and on to `*to`.
// The length from `from` through at(0) .. at(n-1) to `to` (or to a free end).
template <class At> double PathLength(int n, At at, CDrillPoint from, const CDrillPoint* to)
{
    double length = 0.0;
    for (int i = 0; i < n; ++i) {
        const CDrillPoint& p = at(i);
        length += from.Distance(p);
        from = p;
    }
    return to ? length + from.Distance(*to) : length;
}

double SectionLength(const CDrillPoint* points, int n, CDrillPoint from, const CDrillPoint* to)
{
    return PathLength(
        n, [&](int i) -> const CDrillPoint& { return points[i]; }, from, to);
}

// The same for the points in `order`: points[order[0]], points[order[1]], ...
double OrderedLength(const CDrillPoint* points, const std::vector<int>& order, CDrillPoint from, const CDrillPoint* to)
{
    return PathLength(
        int(order.size()), [&](int i) -> const CDrillPoint& { return points[order[size_t(i)]]; }, from, to);
}

// Puts the points and their identities in `order` (position i receives
// what stood at order[i]) in place, cycle by cycle: a section as large as a
// whole tool is never held twice. `order` is used up.
void PermuteInPlace(CDrillPoint* points, int* ids, std::vector<int>& order)
{
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] < 0)
            continue;
        const CDrillPoint point = points[i];
        const int id = ids[i];
        size_t j = i;
        while (order[j] != int(i)) {
            const size_t k = size_t(order[j]);
            points[j] = points[k];
            ids[j] = ids[k];
            order[j] = -1;
            j = k;
        }
        points[j] = point;
        ids[j] = id;
        order[j] = -1;
    }
}

// A seed for each section's kicks, from where it lies: the same section
// gets the same kicks whichever thread searches it.
uint64_t SectionSeed(const Section& s, int round)
{
    uint64_t z = 0x9E3779B97F4A7C15u;
    for (const uint64_t v : {uint64_t(s.tool), uint64_t(s.begin), uint64_t(s.end), uint64_t(round)}) {
        z ^= v + 0x9E3779B97F4A7C15u + (z << 6) + (z >> 2);
        z *= 0xBF58476D1CE4E5B9u;
    }
    return z;
}

// Index along a Hilbert curve of side 2^order through (x, y), from
// (0, 0) to (2^order - 1, 0).
uint64_t HilbertIndex(uint32_t x, uint32_t y, int order)
{
    uint64_t d = 0;
    for (uint32_t s = uint32_t(1) << (order - 1); s > 0; s >>= 1) {
        const uint32_t rx = (x & s) ? 1 : 0;
        const uint32_t ry = (y & s) ? 1 : 0;
        d += uint64_t(s) * uint64_t(s) * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - (x & (s - 1));
                y = s - 1 - (y & (s - 1));
            }
            std::swap(x, y);
        }
        x &= s - 1;
        y &= s - 1;
    }
    return d;
}

// Index along a closed Moore curve of side 2^order: four Hilbert curves, the
// lower left, upper left, upper right and lower right quadrants in turn.
uint64_t MooreIndex(uint32_t x, uint32_t y, int order)
{
    const uint32_t h = uint32_t(1) << (order - 1);
    const bool right = x >= h, upper = y >= h;
    const uint32_t X = x & (h - 1), Y = y & (h - 1);
    const uint64_t quadrant = right ? (upper ? 2 : 3) : (upper ? 1 : 0);
    // Left quadrants run up their right side, right ones down their left side.
    const uint64_t local = right ? HilbertIndex(h - 1 - Y, X, order - 1) : HilbertIndex(Y, h - 1 - X, order - 1);
    return quadrant * uint64_t(h) * uint64_t(h) + local;
}

// The points along a closed space-filling curve over their box, starting at
// the point nearest to `from`: a path whose stretches lie together on the
// board, which the sections need.
std::vector<int> CurveOrder(const CDrillPoint* points, int n, const CDrillPoint& from)
{
    const int order = 16;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const double side = std::max(maxX * 0.5 - minX * 0.5, maxY * 0.5 - minY * 0.5);
    const double scale = side > 0.0 ? (double(1 << order) - 1.0) / side : 0.0;
    std::vector<std::pair<uint64_t, int>> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint32_t x = uint32_t(std::min(65535.0, (points[i].x * 0.5 - minX * 0.5) * scale));
        const uint32_t y = uint32_t(std::min(65535.0, (points[i].y * 0.5 - minY * 0.5) * scale));
        keys[size_t(i)] = {MooreIndex(x, y, order), i};
    }
    std::sort(keys.begin(), keys.end());
    size_t first = 0;
    double nearest = -1.0;
    for (size_t k = 0; k < keys.size(); ++k) {
        const double d = from.Distance(points[keys[k].second]);
        if (nearest < 0.0 || d < nearest) {
            nearest = d;
            first = k;
        }
    }
    std::vector<int> result;
    result.reserve(size_t(n));
    for (size_t k = 0; k < keys.size(); ++k)
        result.push_back(keys[(first + k) % keys.size()].second);
    return result;
}

// Which quadrant around a point another one lies in, the four closed on
// one side each so that every other place has exactly one.
int QuadrantOf(const CDrillPoint& from, const CDrillPoint& to)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    if (dx > 0.0 || (dx == 0.0 && dy > 0.0))
        return dy >= 0.0 ? 0 : 3;
    return dy > 0.0 ? 1 : 2;
}

// Candidates of every point of a tool, by the points' indices in the tool
// when it is built: kStored of its kNeighbourPool nearest, four from each
// quadrant first, nearest first. A section chooses its kNeighbours among
// those inside it.
class CNeighbourTable
{
public:
    static const int kStored = 16;

    // Indexes the tool's points, which the index copies: the tool is not
    // read again. The lists are made by Fill, a block at a time; their room
    // is written there, not before, so that it costs memory only as the
    // blocks are filled, and the index goes once the last block is.
    explicit CNeighbourTable(const CDrillTool& tool)
        : m_nPoints(tool.GetSize()), m_grid(std::make_unique<CKdTree>(tool.m_pData, tool.GetSize())),
          m_list(new int[size_t(tool.GetSize()) * kStored]), m_nBlocksLeft((m_nPoints + kBlock - 1) / kBlock)
    {}

    // The lists of points first .. first+kBlock-1; blocks may be filled on
    // different threads at once, each block once.
    void Fill(int first)
    {
        std::vector<int> keys;
        for (int i = first; i < m_nPoints && i < first + kBlock; ++i) {
            m_grid->FindNeighbours(i, kNeighbourPool, keys);
            int* list = &m_list[size_t(i) * kStored];
            const int count = ChooseByQuadrant(
                m_grid->GetPoint(i), int(keys.size()), [&](int k) { return m_grid->GetPoint(keys[size_t(k)]); },
                kStored / 4, kStored, list);
            for (int k = 0; k < count; ++k)
                list[k] = keys[size_t(list[k])];
            std::fill(list + count, list + kStored, -1);
        }
        // Every other block's Fill has ended when the count reaches 0.
        if (m_nBlocksLeft.fetch_sub(1) == 1)
            m_grid.reset();
    }

    const int* Of(int id) const { return &m_list[size_t(id) * kStored]; }

    static const int kBlock = 1024;

    // Of `count` candidates around `from`, nearest first (`at(k)` the k-th),
    // chooses up to `most`: the nearest `perQuadrant` of each quadrant, then
    // the nearest others. Writes their ranks, ascending, to `chosen`.
    template <class At>
    static int ChooseByQuadrant(const CDrillPoint& from, int count, At at, int perQuadrant, int most, int* chosen)
    {
        bool taken[kNeighbourPool] = {};
        int inQuadrant[4] = {0, 0, 0, 0};
        int number = 0;
        for (int k = 0; k < count && number < most; ++k) {
            int& in = inQuadrant[QuadrantOf(from, at(k))];
            if (in < perQuadrant) {
                ++in;
                taken[k] = true;
                ++number;
            }
        }
        for (int k = 0; k < count && number < most; ++k)
            if (!taken[k]) {
                taken[k] = true;
                ++number;
            }
        for (int k = 0; k < count; ++k)
            if (taken[k])
                *chosen++ = k;
        return number;
    }

private:
    const int m_nPoints;
    std::unique_ptr<CKdTree> m_grid; // the points as they were when indexed, until the lists are filled
    std::unique_ptr<int[]> m_list;
    std::atomic<int> m_nBlocksLeft;
};

class CJobSearch
{
public:
    CJobSearch(CDrillData& job, const CImproveControl& control)
        : m_job(job), m_control(control), m_deadline(control.m_dSeconds, control.m_pStop)
    {
        m_nThreads = control.m_nThreads > 0 ? control.m_nThreads : int(std::thread::hardware_concurrency());
        m_nThreads = std::max(1, m_nThreads);
        m_tools.resize(size_t(job.GetSize()));
        for (int t = 0; t < job.GetSize(); ++t) {
            const CDrillTool& tool = *job.GetTool(t);
            m_tools[size_t(t)].ids.resize(size_t(tool.GetSize()));
            std::iota(m_tools[size_t(t)].ids.begin(), m_tools[size_t(t)].ids.end(), 0);
            if (tool.GetSize() == 0)
                continue;
            const bool fixed = size_t(t) < control.m_vbFixed.size() && control.m_vbFixed[size_t(t)];
            m_path.push_back(PathTool{t, !fixed && AllFinite(tool, CDrillPoint(0.0, 0.0))});
        }
    }

    // All rounds; false when the time ran out or the stop flag was set.
    // `greedy` is the job's travel before, which the progress's best travel
    // never exceeds (the search falls back to that order).
    bool Run(double greedy)
    {
        CImproveProgress* progress = m_control.m_pProgress;
        int64_t points = 0;
        int searched = 0;
        for (const PathTool& p : m_path)
            if (p.searched) {
                ++searched;
                points += m_job.GetTool(p.tool)->GetSize();
            }
        if (progress) {
            progress->m_nTools.store(searched, std::memory_order_relaxed);
            progress->m_nPoints.store(points, std::memory_order_relaxed);
        }
        int sectionRounds = 0;
        for (const RoundPlan& plan : kRounds)
            sectionRounds += plan.junctions ? 0 : 1;
        m_nWork = points * int64_t(sectionRounds);
        if (points > 0)
            m_dKicksPerPoint = std::min(kMaxKicksPerPoint, std::max(kMinKicksPerPoint, kKickBudget / double(points)));
        m_dKicksPerPoint *= std::max(0.0, m_control.m_dEffort);
        Prepare();
        for (int round = 0; round < int(std::size(kRounds)); ++round) {
            CDeadline deadline = m_deadline; // its first look reads the clock and the flag
            if (deadline.Passed())
                return false;
            if (kRounds[round].junctions ? !RunJunctionRound(round) : !RunRound(round))
                return false;
            if (round == 0)
                FillTables();
            if (progress)
                progress->m_dBestTravel.store(std::min(greedy, JobTravel(m_job)), std::memory_order_relaxed);
        }
        if (progress) {
            progress->m_nToolsDone.store(searched, std::memory_order_relaxed);
            progress->m_nPointsDone.store(points, std::memory_order_relaxed);
        }
        return true;
    }

    // For each tool, the index before the search of the point at each position.
    std::vector<std::vector<int>> Orders()
    {
        std::vector<std::vector<int>> orders;
        for (ToolState& state : m_tools)
            orders.push_back(std::move(state.ids));
        return orders;
    }

private:
    // What the search keeps of a tool. A point's identity is its index
    // before the search.
    struct ToolState {
        std::vector<int> ids;                        // identity of the point at each position
        std::vector<int> positions;                  // position of each identity
        std::vector<int> section;                    // identity -> section of the last round, -1 for a pin
        std::unique_ptr<CNeighbourTable> neighbours; // by identity
    };

    // On the threads, tool by tool: the neighbour table's index of the
    // tool as it stands before the search (its points by identity), then,
    // for a tool too large for one section, a start along the curve from
    // where the tool before it ended (as that tool stood before the search).
    // The tables' lists are filled after the first round, whose sections
    // find their own neighbours.
    void Prepare()
    {
        std::vector<int> tools;
        std::vector<CDrillPoint> starts;
        for (const PathTool& p : m_path)
            if (p.searched) {
                tools.push_back(p.tool);
                starts.push_back(EndBefore(p.tool));
            }
        std::atomic<size_t> next{0};
        RunOnThreads(
            [&] {
                for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tools.size();) {
                    m_tools[size_t(tools[i])].neighbours = std::make_unique<CNeighbourTable>(*m_job.GetTool(tools[i]));
                    StartAlongCurve(tools[i], starts[i]);
                }
            },
            tools.size());
        m_tableTools = tools;
    }

    // The neighbour tables' lists, on the threads, in blocks of points. The
    // largest tools come first: each table lets go of its index once its
    // lists are done, so the largest index goes before most lists exist.
    void FillTables()
    {
        std::vector<int> tools = m_tableTools;
        std::stable_sort(tools.begin(), tools.end(),
                         [&](int a, int b) { return m_job.GetTool(a)->GetSize() > m_job.GetTool(b)->GetSize(); });
        std::vector<std::pair<int, int>> blocks; // tool, first point
        for (const int t : tools)
            for (int first = 0; first < m_job.GetTool(t)->GetSize(); first += CNeighbourTable::kBlock)
                blocks.emplace_back(t, first);
        std::atomic<size_t> next{0};
        RunOnThreads(
            [&] {
                for (size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks.size();)
                    m_tools[size_t(blocks[b].first)].neighbours->Fill(blocks[b].second);
            },
            blocks.size());
        m_bTables = true;
    }

    void StartAlongCurve(int t, const CDrillPoint& from)
    {
        CDrillTool& tool = *m_job.GetTool(t);
        ToolState& state = m_tools[size_t(t)];
        if (tool.GetSize() > kSectionPoints) {
            const std::vector<int> order = CurveOrder(tool.m_pData, tool.GetSize(), from);
            const std::vector<CDrillPoint> points(tool.m_pData, tool.m_pData + tool.GetSize());
            for (size_t i = 0; i < order.size(); ++i) {
                tool.m_pData[i] = points[size_t(order[i])];
                state.ids[i] = order[i];
            }
        }
        state.positions.resize(state.ids.size());
        for (size_t i = 0; i < state.ids.size(); ++i)
            state.positions[size_t(state.ids[i])] = int(i);
        state.section.assign(state.ids.size(), -2); // matches no section: all dirty in the first round
    }

    // The round's sections, on the threads.
    bool RunRound(int round)
    {
        std::vector<Section> sections = SectionsOfRound(m_job, m_path, kRounds[round]);
        // Each point's section in this round, by identity, next to the last
        // round's: a point whose neighbours changed section is looked at again.
        std::vector<std::vector<int>> now(m_tools.size());
        for (const PathTool& p : m_path)
            if (p.searched)
                now[size_t(p.tool)].assign(m_tools[size_t(p.tool)].ids.size(), -1);
        for (size_t i = 0; i < sections.size(); ++i) {
            const ToolState& state = m_tools[size_t(sections[i].tool)];
            for (int j = sections[i].begin; j < sections[i].end; ++j)
                now[size_t(sections[i].tool)][size_t(state.ids[size_t(j)])] = int(i);
        }
        // Longest first, so that threads finish together; the order does not
        // change any section's result.
        std::vector<size_t> order(sections.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return sections[a].end - sections[a].begin > sections[b].end - sections[b].begin;
        });
        std::atomic<size_t> next{0};
        std::atomic<bool> complete{true};
        RunOnThreads(
            [&] {
                CDeadline deadline = m_deadline;
                for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < order.size();) {
                    if (!SearchSection(sections[order[i]], int(order[i]), now[size_t(sections[order[i]].tool)], round,
                                       deadline))
                        complete.store(false, std::memory_order_relaxed);
                }
            },
            sections.size());
        for (const PathTool& p : m_path)
            if (p.searched)
                m_tools[size_t(p.tool)].section = std::move(now[size_t(p.tool)]);
        return complete.load();
    }

    // The round's junctions, on the threads.
    bool RunJunctionRound(int round)
    {
        const std::vector<Junction> junctions = JunctionsOfRound(m_job, m_path, kRounds[round]);
        std::atomic<size_t> next{0};
        std::atomic<bool> complete{true};
        RunOnThreads(
            [&] {
                CDeadline deadline = m_deadline;
                for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < junctions.size();)
                    if (!SearchJunction(junctions[i], round, deadline))
                        complete.store(false, std::memory_order_relaxed);
            },
            junctions.size());
        return complete.load();
    }

    // Searches a junction's points as one path, the second tool's points
    // (and a fixed exit) a level above the first's, so that every change of
    // tool costs the step between levels. The step exceeds the path's
    // length: a path that changes tools more than once costs more than the
    // path as it is, so the search, which keeps only shorter paths, keeps
    // each tool's points together and in their order. Each tool's positions
    // take its points in the new order when that is shorter; false when time
    // ran out.
    bool SearchJunction(const Junction& j, int round, CDeadline& deadline)
    {
        if (deadline.Passed())
            return false;
        CDrillTool& first = *m_job.GetTool(j.first);
        CDrillTool& second = *m_job.GetTool(j.second);
        const int n1 = first.GetSize() - j.tailBegin, n = n1 + j.headEnd;
        bool done = true;
        // A lack of memory ends the whole search (the command says so): a
        // section that kept its order for it would make another order than
        // the search makes on any other machine.
        {
            std::vector<CDrillPoint> points(first.m_pData + j.tailBegin, first.m_pData + first.GetSize());
            points.insert(points.end(), second.m_pData, second.m_pData + j.headEnd);
            const CDrillPoint start = j.tailBegin > 0 ? first.m_pData[j.tailBegin - 1] : EndBefore(j.first);
            const CDrillPoint* exit = j.headEnd < second.GetSize() ? &second.m_pData[j.headEnd] : StartAfter(j.second);
            if (!IsFinite(start) || (exit && !IsFinite(*exit)))
                return true;
            const double before = SectionLength(points.data(), n, start, exit);
            std::vector<double> levels(size_t(n) + 2, 0.0);
            for (size_t i = size_t(n1); i < size_t(n); ++i)
                levels[i] = before + 1.0;
            levels[size_t(n) + 1] = before + 1.0;
            CPathSearch search(points.data(), n, start, exit, JunctionNeighbours(points, n1, start, exit),
                               kJunctionNeighbours, std::vector<char>(size_t(n), 1),
                               SectionSeed(Section{j.first, j.tailBegin, j.headEnd}, round), &levels);
            done = search.Run(deadline) && search.Perturb(deadline, (long long)(double(n) * m_dKicksPerPoint));
            const std::vector<int> order = search.Order();
            std::vector<CDrillPoint> moved;
            moved.reserve(size_t(n));
            bool together = true;
            for (int i = 0; i < n; ++i) {
                moved.push_back(points[size_t(order[size_t(i)])]);
                together = together && (order[size_t(i)] < n1) == (i < n1);
            }
            if (together && SectionLength(moved.data(), n, start, exit) < before) {
                ToolState& a = m_tools[size_t(j.first)];
                ToolState& b = m_tools[size_t(j.second)];
                std::vector<int> ids(a.ids.begin() + j.tailBegin, a.ids.end());
                ids.insert(ids.end(), b.ids.begin(), b.ids.begin() + j.headEnd);
                for (int i = 0; i < n; ++i) {
                    const int id = ids[size_t(order[size_t(i)])];
                    CDrillTool& tool = i < n1 ? first : second;
                    ToolState& state = i < n1 ? a : b;
                    const int position = i < n1 ? j.tailBegin + i : i - n1;
                    tool.m_pData[position] = moved[size_t(i)];
                    state.ids[size_t(position)] = id;
                    state.positions[size_t(id)] = position;
                    state.section[size_t(id)] = -2; // looked at again in the next round
                }
            }
        }
        return done;
    }

    // The candidates of a junction's nodes (its points[0 .. n-1], the first
    // tool's n1 of them first, then S and E): per node, kNeighbours of its own
    // tool as a section's (the start counted with the first tool, a fixed
    // exit with the second), then the nearest two of the other tool, through
    // which the path may change tools elsewhere. A free end is in no list.
    static const int kJunctionNeighbours = kNeighbours + 2;
    static std::vector<int> JunctionNeighbours(const std::vector<CDrillPoint>& points, int n1, const CDrillPoint& start,
                                               const CDrillPoint* exit)
    {
        const int n = int(points.size());
        std::vector<CDrillPoint> own[2] = {{points.begin(), points.begin() + n1}, {points.begin() + n1, points.end()}};
        own[0].push_back(start);
        if (exit)
            own[1].push_back(*exit);
        // Node of each tool's index entry: its points, then S or E.
        auto node = [&](int side, int k) {
            const int count = side == 0 ? n1 : n - n1;
            return k < count ? (side == 0 ? k : n1 + k) : (side == 0 ? n : n + 1);
        };
        const CKdTree trees[2] = {CKdTree(own[0].data(), int(own[0].size())),
                                  CKdTree(own[1].data(), int(own[1].size()))};
        std::vector<int> lists(size_t(n + 2) * kJunctionNeighbours, -1);
        std::vector<int> keys;
        int chosen[kNeighbourPool];
        for (int side = 0; side < 2; ++side) {
            const std::vector<CDrillPoint>& nodes = own[side];
            for (int k = 0; k < int(nodes.size()); ++k) {
                int* list = &lists[size_t(node(side, k)) * kJunctionNeighbours];
                trees[side].FindNeighbours(k, kNeighbourPool, keys);
                const int count = CNeighbourTable::ChooseByQuadrant(
                    nodes[size_t(k)], int(keys.size()), [&](int r) { return nodes[size_t(keys[size_t(r)])]; },
                    kPerQuadrant, kNeighbours, chosen);
                for (int r = 0; r < count; ++r)
                    list[r] = node(side, keys[size_t(chosen[r])]);
                trees[1 - side].FindNearest(nodes[size_t(k)], 2, keys);
                for (size_t r = 0; r < keys.size(); ++r)
                    list[count + int(r)] = node(1 - side, keys[r]);
            }
        }
        return lists;
    }

    // An exception on a thread (a lack of memory) is thrown again here, once
    // every thread has ended, instead of ending the process.
    void RunOnThreads(const std::function<void()>& work, size_t tasks)
    {
        const size_t threads = std::max<size_t>(1, std::min(size_t(m_nThreads), tasks));
        std::exception_ptr failure;
        std::mutex failureMutex;
        const auto guarded = [&] {
            try {
                work();
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
        };
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (size_t k = 1; k < threads; ++k) {
            try {
                pool.emplace_back(guarded);
            } catch (const std::exception&) {
                break; // no thread to be had: fewer threads do the same work
            }
        }
        guarded();
        for (std::thread& thread : pool)
            thread.join();
        if (failure)
            std::rethrow_exception(failure);
    }

    // The candidate lists of a section's nodes: the tool's lists without the
    // points outside the section, the pins as S and E. A pin of another
    // tool gets the section's nearest points.
    // `now` gives each point's section in this round (the section's is
    // `index`): other sections' positions change meanwhile, and are not read.
    std::vector<int> SectionNeighbours(const Section& s, int index, const std::vector<int>& now,
                                       const CDrillPoint& start, const CDrillPoint* exit) const
    {
        const ToolState& state = m_tools[size_t(s.tool)];
        const int n = s.end - s.begin;
        const int startNode = n, endNode = n + 1;
        const int startId = s.begin > 0 ? state.ids[size_t(s.begin) - 1] : -1;
        const int endId = exit && s.end < int(state.ids.size()) ? state.ids[size_t(s.end)] : -1;
        std::vector<int> lists(size_t(n + 2) * kNeighbours, -1);
        auto local = [&](int id) {
            if (now[size_t(id)] == index)
                return state.positions[size_t(id)] - s.begin;
            if (id == startId)
                return startNode;
            if (id == endId)
                return endNode;
            return -1;
        };
        const CDrillTool& tool = *m_job.GetTool(s.tool);
        auto fill = [&](int node, int id) {
            int inside[CNeighbourTable::kStored];
            int count = 0;
            const int* near = state.neighbours->Of(id);
            for (int k = 0; k < CNeighbourTable::kStored && near[k] >= 0; ++k) {
                const int v = local(near[k]);
                if (v >= 0)
                    inside[count++] = v;
            }
            auto at = [&](int k) {
                const int v = inside[k];
                return v == startNode ? start : v == endNode ? *exit : tool.m_pData[s.begin + v];
            };
            int chosen[CNeighbourTable::kStored];
            const int number = CNeighbourTable::ChooseByQuadrant(tool.m_pData[state.positions[size_t(id)]], count, at,
                                                                 kPerQuadrant, kNeighbours, chosen);
            for (int k = 0; k < number; ++k)
                lists[size_t(node) * kNeighbours + size_t(k)] = inside[chosen[k]];
        };
        for (int j = s.begin; j < s.end; ++j)
            fill(j - s.begin, state.ids[size_t(j)]);
        if (s.begin > 0)
            fill(startNode, state.ids[size_t(s.begin) - 1]);
        else
            NearestInSection(tool.m_pData + s.begin, n, start, &lists[size_t(startNode) * kNeighbours]);
        if (exit && s.end < tool.GetSize())
            fill(endNode, state.ids[size_t(s.end)]);
        else if (exit)
            NearestInSection(tool.m_pData + s.begin, n, *exit, &lists[size_t(endNode) * kNeighbours]);
        return lists;
    }

    // The candidate lists of a section's nodes from the section alone (before
    // the tables are complete): points, S and a fixed E indexed together.
    static std::vector<int> OwnNeighbours(const CDrillPoint* points, int n, const CDrillPoint& start,
                                          const CDrillPoint* exit)
    {
        std::vector<CDrillPoint> nodes(points, points + n);
        nodes.push_back(start);
        if (exit)
            nodes.push_back(*exit);
        const CKdTree tree(nodes.data(), int(nodes.size()));
        std::vector<int> lists(size_t(n + 2) * kNeighbours, -1);
        std::vector<int> keys;
        int chosen[kNeighbourPool];
        for (int i = 0; i < int(nodes.size()); ++i) {
            tree.FindNeighbours(i, kNeighbourPool, keys);
            const int count = CNeighbourTable::ChooseByQuadrant(
                nodes[size_t(i)], int(keys.size()), [&](int k) { return nodes[size_t(keys[size_t(k)])]; }, kPerQuadrant,
                kNeighbours, chosen);
            for (int k = 0; k < count; ++k)
                lists[size_t(i) * kNeighbours + size_t(k)] = keys[size_t(chosen[k])];
        }
        return lists;
    }

    // The kNeighbours points nearest to `from`, nearest first.
    static void NearestInSection(const CDrillPoint* points, int n, const CDrillPoint& from, int* list)
    {
        std::vector<std::pair<double, int>> byDistance;
        byDistance.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            byDistance.emplace_back(from.Distance(points[i]), i);
        const size_t k = std::min<size_t>(kNeighbours, byDistance.size());
        std::partial_sort(byDistance.begin(), byDistance.begin() + ptrdiff_t(k), byDistance.end());
        for (size_t i = 0; i < k; ++i)
            list[i] = byDistance[i].second;
    }

    // Searches one section (index `index` of the round) and keeps its new
    // order when that is shorter; false when time ran out. `now` gives each
    // point's section in this round.
    bool SearchSection(const Section& s, int index, const std::vector<int>& now, int round, CDeadline& deadline)
    {
        if (deadline.Passed())
            return false;
        CDrillTool& tool = *m_job.GetTool(s.tool);
        ToolState& state = m_tools[size_t(s.tool)];
        const int n = s.end - s.begin;
        CDrillPoint* points = tool.m_pData + s.begin;
        const CDrillPoint start = s.begin > 0 ? tool.m_pData[s.begin - 1] : EndBefore(s.tool);
        const CDrillPoint* exit = s.end < tool.GetSize() ? &tool.m_pData[s.end] : StartAfter(s.tool);
        if (!IsFinite(start) || (exit && !IsFinite(*exit)))
            return true;
        bool done = true;
        // A lack of memory ends the whole search (the command says so): a
        // section that kept its order for it would make another order than
        // the search makes on any other machine.
        {
            // A point is looked at again when one of its neighbours joined or
            // left its section since the last round, and next to the pins.
            std::vector<char> dirty(size_t(n), 1);
            for (int i = 0; i < n && m_bTables; ++i) {
                const int id = state.ids[size_t(s.begin + i)];
                const int* near = state.neighbours->Of(id);
                bool changed = i < 2 || i >= n - 2 || state.section[size_t(id)] < 0;
                for (int k = 0; k < CNeighbourTable::kStored && near[k] >= 0 && !changed; ++k)
                    changed = (now[size_t(near[k])] == index) !=
                              (state.section[size_t(near[k])] == state.section[size_t(id)]);
                dirty[size_t(i)] = changed;
            }
            std::vector<int> order;
            {
                std::vector<int> neighbours =
                    m_bTables ? SectionNeighbours(s, index, now, start, exit) : OwnNeighbours(points, n, start, exit);
                CPathSearch search(points, n, start, exit, std::move(neighbours), kNeighbours, dirty,
                                   SectionSeed(s, round));
                std::vector<char>().swap(dirty); // read by the search's start alone
                const long long kicks = kRounds[round].kicks ? (long long)(double(n) * m_dKicksPerPoint) : 0;
                done = search.Run(deadline) && search.Perturb(deadline, kicks);
                order = search.TakeOrder();
            }
            if (OrderedLength(points, order, start, exit) < SectionLength(points, n, start, exit)) {
                PermuteInPlace(points, state.ids.data() + s.begin, order);
                for (int i = s.begin; i < s.end; ++i)
                    state.positions[size_t(state.ids[size_t(i)])] = i;
            }
        }
        AddWork(n);
        return done;
    }

    void AddWork(int64_t points)
    {
        CImproveProgress* progress = m_control.m_pProgress;
        if (!progress || m_nWork == 0)
            return;
        const int64_t done = m_nWorkDone.fetch_add(points, std::memory_order_relaxed) + points;
        progress->m_nPointsDone.store(done * progress->m_nPoints.load(std::memory_order_relaxed) / m_nWork,
                                      std::memory_order_relaxed);
    }

    // The point the path stands at before tool t: the last point of the
    // tool with points before it, or the origin.
    CDrillPoint EndBefore(int t) const
    {
        for (int u = t - 1; u >= 0; --u)
            if (m_job.GetTool(u)->GetSize() > 0)
                return m_job.GetTool(u)->m_pData[m_job.GetTool(u)->GetSize() - 1];
        return CDrillPoint(0.0, 0.0);
    }

    // The first point of the first tool with points after tool t, or null.
    const CDrillPoint* StartAfter(int t) const
    {
        for (int u = t + 1; u < m_job.GetSize(); ++u)
            if (m_job.GetTool(u)->GetSize() > 0)
                return &m_job.GetTool(u)->m_pData[0];
        return nullptr;
    }

    CDrillData& m_job;
    const CImproveControl& m_control;
    const CDeadline m_deadline;
    int m_nThreads = 1;
    std::vector<PathTool> m_path;
    std::vector<ToolState> m_tools;
    std::vector<int> m_tableTools;               // the searched tools, which get neighbour tables
    bool m_bTables = false;                      // the tables are complete (from the second round on)
    double m_dKicksPerPoint = kMinKicksPerPoint; // in each round of kicks
    int64_t m_nWork = 0;                         // points to search, times the rounds
    std::atomic<int64_t> m_nWorkDone{0};
};

} // namespace

bool ImproveOrder(CDrillData& job, double seconds)
{
    CImproveControl control;
    control.m_dSeconds = seconds;
    return ImproveOrder(job, control);
}

namespace {

// The path through a tool from `from`, and on to `next` when there is one.
double ToolLegs(const CDrillTool& tool, CDrillPoint from, const CDrillPoint* next)
{
    const double travel = ToolTravel(tool, from);
    return next && tool.GetSize() > 0 ? travel + from.Distance(*next) : travel;
}

// The tool as it stood before the search: the point at position k is the
// one that stood at ids[k]. Rebuilt one tool at a time, so that the job is
// never held twice.
CDrillTool ToolBefore(const CDrillTool& tool, const std::vector<int>& ids)
{
    CDrillTool before = tool;
    for (size_t k = 0; k < ids.size(); ++k)
        before.m_pData[ids[k]] = tool.m_pData[k];
    return before;
}

// Puts tool t back in its order before the search.
void RestoreTool(CDrillData& job, int t, std::vector<std::vector<int>>& ids)
{
    CDrillTool& tool = *job.GetTool(t);
    tool = ToolBefore(tool, ids[size_t(t)]);
    std::iota(ids[size_t(t)].begin(), ids[size_t(t)].end(), 0);
}

// After a search cut short: tool by tool along the path, the new order is
// kept only where it is no longer than the order before, counting the move
// on to the next tool's first point. A tool that started along the curve and
// was not searched all through may well be longer.
void KeepToolsThatGotShorter(CDrillData& job, std::vector<std::vector<int>>& ids)
{
    CDrillPoint at(0.0, 0.0);
    for (int t = 0; t < job.GetSize(); ++t) {
        CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() == 0)
            continue;
        const CDrillPoint* next = nullptr;
        for (int u = t + 1; u < job.GetSize() && !next; ++u)
            if (job.GetTool(u)->GetSize() > 0)
                next = &job.GetTool(u)->m_pData[0];
        if (ToolLegs(ToolBefore(tool, ids[size_t(t)]), at, next) < ToolLegs(tool, at, next))
            RestoreTool(job, t, ids);
        at = tool.GetAt(tool.GetSize() - 1);
    }
}

} // namespace

bool ImproveOrder(CDrillData& job, const CImproveControl& control, std::vector<std::vector<int>>* orders)
{
    const double before = JobTravel(job);
    if (control.m_pProgress) {
        control.m_pProgress->m_dGreedyTravel.store(before, std::memory_order_relaxed);
        control.m_pProgress->m_dBestTravel.store(before, std::memory_order_relaxed);
    }
    CJobSearch search(job, control);
    const bool done = search.Run(before);
    std::vector<std::vector<int>> ids = search.Orders();
    if (!done)
        KeepToolsThatGotShorter(job, ids);
    // Every kept section shortened the path as its pins then stood; the sums
    // are rounded, so the job's own sum has the last word.
    if (JobTravel(job) > before) {
        for (int t = 0; t < job.GetSize(); ++t)
            RestoreTool(job, t, ids);
    }
    if (control.m_pProgress)
        control.m_pProgress->m_dBestTravel.store(std::min(before, JobTravel(job)), std::memory_order_relaxed);
    if (orders)
        *orders = std::move(ids);
    return done;
}
