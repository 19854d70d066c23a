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
#include "path/SearchPlan.h"
#include "platform/Cores.h"
#include "platform/ProcessTime.h"

using namespace search_plan;

namespace {

// Where a search starts from: large tools along the curve; the quick round
// alone (see kQuickRound); or the order as it is, for rounds that follow the
// quick round.
enum class EStart { Curve, Quick, AsGiven };

class CJobSearch
{
public:
    CJobSearch(CDrillData& job, const CImproveControl& control, EStart start = EStart::Curve)
        : m_job(job), m_control(control), m_deadline(control.m_dSeconds, control.m_pStop),
          m_bQuick(start == EStart::Quick), m_bAsGiven(start == EStart::AsGiven)
    {
        m_nThreads = control.m_nThreads > 0 ? control.m_nThreads : UsableCores();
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
            sectionRounds += plan.cut == ECut::Junctions ? 0 : 1;
        m_nWork = points * int64_t(sectionRounds);
        if (points > 0)
            m_dKicksPerPoint = std::min(kMaxKicksPerPoint, std::max(kMinKicksPerPoint, kKickBudget / double(points)));
        m_dKicksPerPoint *= std::max(0.0, m_control.m_dEffort);
        if (points > 0)
            m_nReplicas = int(std::max<int64_t>(1, std::min<int64_t>(kMaxReplicas, kReplicaPoints / points)));

        Prepare();
        const int rounds = m_bQuick ? 1 : int(std::size(kRounds));
        for (int round = 0; round < rounds; ++round) {
            CDeadline deadline = m_deadline; // its first look reads the clock and the flag
            if (deadline.Passed())
                return false;
            if (m_bQuick ? !RunRound(kQuickRound, round, {})
                : kRounds[round].cut == ECut::Junctions
                    ? !RunJunctionRound(round)
                    : !RunRound(kRounds[round], round,
                                round == 0 ? IndexTasks() : std::vector<std::function<void()>>()))
                return false;
            if (round == 0 && !m_bQuick)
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
        std::vector<int> local;                      // identity -> node in its section of this round
        std::vector<int> cells[2];                   // identity -> cell, split along x first and along y first
        std::unique_ptr<CNeighbourTable> neighbours; // by identity
        const CDrillTool* original = nullptr;        // the points by identity
        std::vector<int> quickNear;                  // kQuickNeighbours nearest by identity, for the quick round
    };

    // What a section's search found: each piece's identities in their new
    // order, or nothing when the section keeps its order.
    struct SectionResult {
        std::vector<std::vector<int>> pieces;
        double saved = 0.0; // mm, what the new orders save
    };

    // For each tool its start order (StartOrder) from where the tool before
    // it ended (as that tool stood before the search), and its cells, on the
    // threads, tool by tool. The neighbour tables index
    // copies of the tools as they were; they are built during the first
    // round, whose sections find their own neighbours, so that the search
    // shortens the path from the start.
    void Prepare()
    {
        std::vector<int> tools;
        std::vector<CDrillPoint> starts;
        for (const PathTool& p : m_path)
            if (p.searched) {
                tools.push_back(p.tool);
                starts.push_back(EndBefore(p.tool));
            }
        m_copies.resize(tools.size());
        std::atomic<size_t> next{0};
        RunOnThreads(
            [&] {
                for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tools.size();) {
                    m_copies[i] = std::make_unique<CDrillTool>(*m_job.GetTool(tools[i]));
                    ToolState& state = m_tools[size_t(tools[i])];
                    state.original = m_copies[i].get();
                    state.local.assign(state.ids.size(), -1);
                    StartOrder(tools[i], starts[i]);
                }
            },
            tools.size());
        m_tableTools = tools;
        m_starts = starts;
    }

    // The cells of the tools too large for one run, on the threads, before
    // the first round that needs them.
    void MakeCells()
    {
        if (m_bCells)
            return;
        std::atomic<size_t> next{0};
        RunOnThreads(
            [&] {
                for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < m_tableTools.size();) {
                    const CDrillTool& tool = *m_copies[i];
                    const int most = SectionPointsOf(tool.GetSize());
                    if (tool.GetSize() > most)
                        for (int axis = 0; axis < 2; ++axis)
                            m_tools[size_t(m_tableTools[i])].cells[axis] =
                                CellsOfTool(tool, most, axis == 0, m_starts[i]);
                }
            },
            m_tableTools.size());
        m_bCells = true;
    }

    // The neighbour tables' indexes: tasks run with the first round's sections.
    std::vector<std::function<void()>> IndexTasks()
    {
        std::vector<std::function<void()>> tasks;
        for (size_t i = 0; i < m_tableTools.size(); ++i)
            tasks.push_back([this, i] {
                m_tools[size_t(m_tableTools[i])].neighbours = std::make_unique<CNeighbourTable>(*m_copies[i]);
            });
        return tasks;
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
                CDeadline deadline = m_deadline;
                for (size_t b;
                     !deadline.Passed() && (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks.size();)
                    m_tools[size_t(blocks[b].first)].neighbours->Fill(blocks[b].second);
            },
            blocks.size());
        m_bTables = true; // incomplete only when the time is up, and then no round follows
    }

    // The order a tool's search starts from: along the curve for a tool too
    // large for one run; for the quick round the order as it is, shortened by
    // Or-opt along the whole path.
    void StartOrder(int t, const CDrillPoint& from)
    {
        CDrillTool& tool = *m_job.GetTool(t);
        ToolState& state = m_tools[size_t(t)];
        const bool curve = tool.GetSize() > SectionPointsOf(tool.GetSize()) && !m_bQuick && !m_bAsGiven;
        if (curve || m_bQuick) {
            CDeadline deadline = m_deadline;
            const std::vector<int> order =
                curve ? CurveOrder(tool.m_pData, tool.GetSize(), from)
                      : OrOptAlongPath(tool.m_pData, tool.GetSize(), from, deadline, state.quickNear);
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

    // The round's sections, and then `more` tasks, on the threads; then
    // each tool takes the new orders of its sections.
    bool RunRound(const RoundPlan& plan, int round, const std::vector<std::function<void()>>& more)
    {
        std::vector<Section> sections;
        if (plan.cut != ECut::Path)
            MakeCells();
        if (plan.cut == ECut::Path) {
            sections = SectionsOfRound(m_job, m_path, plan, m_bQuick ? kQuickSectionPoints : 0);
        } else {
            std::vector<const std::vector<int>*> ids(m_tools.size()), cells(m_tools.size(), nullptr);
            for (size_t t = 0; t < m_tools.size(); ++t) {
                ids[t] = &m_tools[t].ids;
                const bool whole = plan.cut == ECut::Whole && m_tools[t].ids.size() <= size_t(kWholeToolPoints);
                if (!whole && !m_tools[t].cells[0].empty())
                    cells[t] = &m_tools[t].cells[plan.cut == ECut::CellsY ? 1 : 0];
            }
            sections = CellsOfRound(m_job, m_path, plan, ids, cells);
        }
        // Each point's section in this round, by identity, next to the last
        // round's: a point whose neighbours changed section is looked at again.
        std::vector<std::vector<int>> now(m_tools.size());
        for (const PathTool& p : m_path)
            if (p.searched)
                now[size_t(p.tool)].assign(m_tools[size_t(p.tool)].ids.size(), -1);
        for (size_t i = 0; i < sections.size(); ++i) {
            ToolState& state = m_tools[size_t(sections[i].tool)];
            int local = 0;
            for (const Piece& piece : sections[i].pieces)
                for (int j = piece.begin; j < piece.end; ++j) {
                    now[size_t(sections[i].tool)][size_t(state.ids[size_t(j)])] = int(i);
                    state.local[size_t(state.ids[size_t(j)])] = local++;
                }
        }
        // Largest first, so that threads finish together; the order does not
        // change any section's result.
        std::vector<int> sizes(sections.size(), 0);
        for (size_t i = 0; i < sections.size(); ++i)
            for (const Piece& piece : sections[i].pieces)
                sizes[i] += piece.end - piece.begin;
        std::vector<size_t> order(sections.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
        // In rounds of kicks a small job searches each section several times,
        // with kicks of their own, and keeps the shortest: threads that would
        // be idle find more.
        const size_t replicas = plan.kicks ? size_t(m_nReplicas) : 1;
        std::vector<SectionResult> results(sections.size() * replicas);
        const size_t tasks = order.size() * replicas;
        std::atomic<size_t> next{0};
        std::atomic<bool> complete{true};
        RunOnThreads(
            [&] {
                CDeadline deadline = m_deadline;
                for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tasks + more.size();) {
                    if (i >= tasks) {
                        if (!deadline.Passed()) // no later round when the time is up
                            more[i - tasks]();
                        continue;
                    }
                    const size_t s = order[i / replicas], replica = i % replicas;
                    if (!SearchSection(sections[s], int(s), now[size_t(sections[s].tool)], plan, round, int(replica),
                                       deadline, results[s * replicas + replica]))
                        complete.store(false, std::memory_order_relaxed);
                }
            },
            tasks + more.size());
        for (size_t s = 0; s < sections.size() && replicas > 1; ++s) {
            size_t best = 0;
            for (size_t r = 1; r < replicas; ++r)
                if (results[s * replicas + r].saved > results[s * replicas + best].saved)
                    best = r;
            results[s] = std::move(results[s * replicas + best]);
        }
        results.resize(sections.size());
        TakeResults(sections, results);
        for (const PathTool& p : m_path)
            if (p.searched)
                m_tools[size_t(p.tool)].section = std::move(now[size_t(p.tool)]);
        return complete.load();
    }

    // Each tool with a section that found a shorter path takes the new
    // orders of its pieces, in their places along the tool's path.
    void TakeResults(const std::vector<Section>& sections, const std::vector<SectionResult>& results)
    {
        struct Change {
            Piece piece;
            const std::vector<int>* ids; // its new content, which may be longer or shorter
        };
        std::vector<std::vector<Change>> changes(m_tools.size());
        for (size_t i = 0; i < sections.size(); ++i)
            for (size_t p = 0; p < results[i].pieces.size(); ++p)
                changes[size_t(sections[i].tool)].push_back(Change{sections[i].pieces[p], &results[i].pieces[p]});
        std::vector<size_t> tools;
        for (size_t t = 0; t < changes.size(); ++t)
            if (!changes[t].empty())
                tools.push_back(t);
        std::atomic<size_t> next{0};
        RunOnThreads(
            [&] {
                for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < tools.size();) {
                    const size_t t = tools[k];
                    std::sort(changes[t].begin(), changes[t].end(),
                              [](const Change& a, const Change& b) { return a.piece.begin < b.piece.begin; });
                    ToolState& state = m_tools[t];
                    std::vector<int> ids;
                    ids.reserve(state.ids.size());
                    size_t change = 0;
                    for (int j = 0; j < int(state.ids.size());) {
                        if (change < changes[t].size() && changes[t][change].piece.begin == j) {
                            const Change& c = changes[t][change++];
                            ids.insert(ids.end(), c.ids->begin(), c.ids->end());
                            j = c.piece.end;
                        } else {
                            ids.push_back(state.ids[size_t(j++)]);
                        }
                    }
                    state.ids = std::move(ids);
                    CDrillTool& tool = *m_job.GetTool(int(t));
                    for (size_t j = 0; j < state.ids.size(); ++j) {
                        state.positions[size_t(state.ids[j])] = int(j);
                        tool.m_pData[j] = state.original->m_pData[state.ids[j]];
                    }
                }
            },
            tools.size());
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
            const std::vector<PathPin> pins = {PathPin{start},
                                               exit ? PathPin{*exit} : PathPin{CDrillPoint(0.0, 0.0), true}};
            CPathSearch search(points.data(), n, {n}, pins, JunctionNeighbours(points, n1, start, exit),
                               kJunctionNeighbours, std::vector<char>(size_t(n), 1),
                               SectionSeed(j.first, j.tailBegin, j.headEnd, round), &levels);
            done = search.Run(deadline) && search.Perturb(deadline, (long long)(double(n) * m_dKicksPerPoint));
            const std::vector<int> order = search.Pieces()[0];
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
        std::vector<int> keys, scratch;
        int chosen[kPoolMost];
        for (int side = 0; side < 2; ++side) {
            const std::vector<CDrillPoint>& nodes = own[side];
            for (int k = 0; k < int(nodes.size()); ++k) {
                int* list = &lists[size_t(node(side, k)) * kJunctionNeighbours];
                CandidatePool(trees[side], k, kPerQuadrant, keys, scratch);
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

    // The candidate lists of a section's nodes (its points in the order of
    // the pieces, then two pins a piece): the tool's lists without the points
    // outside the section, a pin of the tool as its node; a pin elsewhere (in
    // another tool, the origin) gets the section's nearest points, a free one
    // none. `now` gives each point's section in this round (the section's is
    // `index`): other sections' positions change meanwhile, and are not read.
    std::vector<int> SectionNeighbours(int tool, int index, const std::vector<int>& now, const std::vector<int>& ids,
                                       const std::vector<CDrillPoint>& points, const std::vector<PathPin>& pins,
                                       const std::vector<int>& pinIds) const
    {
        const ToolState& state = m_tools[size_t(tool)];
        const int n = int(points.size());
        std::vector<std::pair<int, int>> pinNodes; // identity, node
        for (size_t p = 0; p < pins.size(); ++p)
            if (pinIds[p] >= 0)
                pinNodes.emplace_back(pinIds[p], n + int(p));
        std::sort(pinNodes.begin(), pinNodes.end());
        auto local = [&](int id) {
            if (now[size_t(id)] == index)
                return state.local[size_t(id)];
            const auto it = std::lower_bound(pinNodes.begin(), pinNodes.end(), std::make_pair(id, -1));
            return it != pinNodes.end() && it->first == id ? it->second : -1;
        };
        auto at = [&](int v) { return v < n ? points[size_t(v)] : pins[size_t(v - n)].point; };
        std::vector<int> lists((points.size() + pins.size()) * kNeighbours, -1);
        auto fill = [&](int node, int id) {
            int inside[CNeighbourTable::kStored];
            int count = 0;
            const int* near = state.neighbours->Of(id);
            for (int k = 0; k < CNeighbourTable::kStored && near[k] >= 0; ++k) {
                const int v = local(near[k]);
                if (v >= 0 && v != node)
                    inside[count++] = v;
            }
            int chosen[CNeighbourTable::kStored];
            const int number = CNeighbourTable::ChooseByQuadrant(
                at(node), count, [&](int k) { return at(inside[k]); }, kPerQuadrant, kNeighbours, chosen);
            for (int k = 0; k < number; ++k)
                lists[size_t(node) * kNeighbours + size_t(k)] = inside[chosen[k]];
        };
        for (int i = 0; i < n; ++i)
            fill(i, ids[size_t(i)]);
        for (size_t p = 0; p < pins.size(); ++p) {
            if (pinIds[p] >= 0)
                fill(n + int(p), pinIds[p]);
            else if (!pins[p].free)
                NearestInSection(points.data(), n, pins[p].point, &lists[(size_t(n) + p) * kNeighbours]);
        }
        return lists;
    }

    // The candidate lists of the quick round: each node's kQuickNeighbours
    // nearest that lie in the section (a pin of another tool, the section's
    // nearest points).
    std::vector<int> QuickNeighbours(int tool, int index, const std::vector<int>& now, const std::vector<int>& ids,
                                     const std::vector<CDrillPoint>& points, const std::vector<PathPin>& pins,
                                     const std::vector<int>& pinIds) const
    {
        const ToolState& state = m_tools[size_t(tool)];
        const int n = int(points.size()), k = kQuickNeighbours;
        std::vector<int> lists((points.size() + pins.size()) * size_t(k), -1);
        auto local = [&](int id) {
            if (now[size_t(id)] == index)
                return state.local[size_t(id)];
            for (size_t p = 0; p < pinIds.size(); ++p)
                if (pinIds[p] == id)
                    return n + int(p);
            return -1;
        };
        auto fill = [&](int node, int id) {
            int count = 0;
            for (int r = 0; r < k; ++r) {
                const int near = state.quickNear[size_t(id) * size_t(k) + size_t(r)];
                const int v = near >= 0 ? local(near) : -1;
                if (v >= 0)
                    lists[size_t(node) * size_t(k) + size_t(count++)] = v;
            }
        };
        for (int i = 0; i < n; ++i)
            fill(i, ids[size_t(i)]);
        for (size_t p = 0; p < pins.size(); ++p) {
            if (pinIds[p] >= 0)
                fill(n + int(p), pinIds[p]);
            else if (!pins[p].free)
                NearestInSection(points.data(), n, pins[p].point, &lists[(size_t(n) + p) * size_t(k)], k);
        }
        return lists;
    }

    // The candidate lists of a section's nodes from the section alone (before
    // the tables are complete): its points and pins indexed together; with
    // `quick` only the kQuickNeighbours nearest. Empty when the deadline
    // passed meanwhile.
    static std::vector<int> OwnNeighbours(const std::vector<CDrillPoint>& points, const std::vector<PathPin>& pins,
                                          bool quick, CDeadline& deadline)
    {
        std::vector<CDrillPoint> nodes(points);
        std::vector<int> nodeOf(points.size());
        std::iota(nodeOf.begin(), nodeOf.end(), 0);
        for (size_t p = 0; p < pins.size(); ++p)
            if (!pins[p].free) {
                nodes.push_back(pins[p].point);
                nodeOf.push_back(int(points.size() + p));
            }
        const CKdTree tree(nodes.data(), int(nodes.size()));
        const int k = quick ? kQuickNeighbours : kNeighbours;
        std::vector<int> lists((points.size() + pins.size()) * size_t(k), -1);
        std::vector<int> keys, scratch;
        int chosen[kPoolMost];
        for (int i = 0; i < int(nodes.size()); ++i) {
            if (i % 256 == 0 && deadline.Passed())
                return std::vector<int>();
            int* list = &lists[size_t(nodeOf[size_t(i)]) * size_t(k)];
            if (quick) {
                tree.FindNeighbours(i, k, keys);
                for (size_t r = 0; r < keys.size(); ++r)
                    list[r] = nodeOf[size_t(keys[r])];
                continue;
            }
            CandidatePool(tree, i, kPerQuadrant, keys, scratch);
            const int count = CNeighbourTable::ChooseByQuadrant(
                nodes[size_t(i)], int(keys.size()), [&](int r) { return nodes[size_t(keys[size_t(r)])]; }, kPerQuadrant,
                kNeighbours, chosen);
            for (int r = 0; r < count; ++r)
                list[r] = nodeOf[size_t(keys[size_t(chosen[r])])];
        }
        return lists;
    }

    // The `most` points nearest to `from`, nearest first.
    static void NearestInSection(const CDrillPoint* points, int n, const CDrillPoint& from, int* list,
                                 int most = kNeighbours)
    {
        std::vector<std::pair<double, int>> byDistance;
        byDistance.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            byDistance.emplace_back(from.Distance(points[i]), i);
        const size_t k = std::min<size_t>(size_t(most), byDistance.size());
        std::partial_sort(byDistance.begin(), byDistance.begin() + ptrdiff_t(k), byDistance.end());
        for (size_t i = 0; i < k; ++i)
            list[i] = byDistance[i].second;
    }

    // Searches one section (index `index` of the round); when its pieces
    // together got shorter, `result` receives their new orders. False when
    // time ran out. `now` gives each point's section in this round.
    bool SearchSection(const Section& s, int index, const std::vector<int>& now, const RoundPlan& plan, int round,
                       int replica, CDeadline& deadline, SectionResult& result)
    {
        if (deadline.Passed())
            return false;
        const CDrillTool& tool = *m_job.GetTool(s.tool);
        const ToolState& state = m_tools[size_t(s.tool)];
        std::vector<CDrillPoint> points;
        std::vector<int> ids, sizes, pinIds;
        std::vector<PathPin> pins;
        for (const Piece& piece : s.pieces) {
            sizes.push_back(piece.end - piece.begin);
            for (int j = piece.begin; j < piece.end; ++j) {
                points.push_back(tool.m_pData[j]);
                ids.push_back(state.ids[size_t(j)]);
            }
            const bool first = piece.begin == 0;
            pins.push_back(PathPin{first ? EndBefore(s.tool) : tool.m_pData[piece.begin - 1]});
            pinIds.push_back(first ? -1 : state.ids[size_t(piece.begin) - 1]);
            const bool last = piece.end == tool.GetSize();
            const CDrillPoint* after = last ? StartAfter(s.tool) : &tool.m_pData[piece.end];
            pins.push_back(after ? PathPin{*after} : PathPin{CDrillPoint(0.0, 0.0), true});
            pinIds.push_back(last ? -1 : state.ids[size_t(piece.end)]);
        }
        for (const PathPin& pin : pins)
            if (!pin.free && !IsFinite(pin.point))
                return true;
        const int n = int(points.size());
        bool done = true;
        // A lack of memory ends the whole search (the command says so): a
        // section that kept its order for it would make another order than
        // the search makes on any other machine.
        {
            // A point is looked at again when one of its neighbours joined or
            // left its section since the last round, and next to the pins.
            std::vector<char> dirty(size_t(n), 1);
            for (size_t p = 0, start = 0; p < sizes.size() && m_bTables; start += size_t(sizes[p++]))
                for (int i = 0; i < sizes[p]; ++i) {
                    const int id = ids[start + size_t(i)];
                    const int* near = state.neighbours->Of(id);
                    bool changed = i < 2 || i >= sizes[p] - 2 || state.section[size_t(id)] < 0;
                    for (int k = 0; k < CNeighbourTable::kStored && near[k] >= 0 && !changed; ++k)
                        changed = (now[size_t(near[k])] == index) !=
                                  (state.section[size_t(near[k])] == state.section[size_t(id)]);
                    dirty[start + size_t(i)] = changed;
                }
            std::vector<int> neighbours = m_bTables ? SectionNeighbours(s.tool, index, now, ids, points, pins, pinIds)
                                          : m_bQuick && !state.quickNear.empty()
                                              ? QuickNeighbours(s.tool, index, now, ids, points, pins, pinIds)
                                              : OwnNeighbours(points, pins, m_bQuick, deadline);
            if (neighbours.empty())
                return false; // the time ran out

            std::vector<std::vector<int>> pieces;
            {
                CPathSearch search(points.data(), n, sizes, pins, std::move(neighbours),
                                   m_bQuick ? kQuickNeighbours : kNeighbours, dirty,
                                   SectionSeed(s.tool, s.pieces.front().begin, s.pieces.back().end, round, replica));
                std::vector<char>().swap(dirty); // read by the search's start alone
                if (m_bQuick)
                    search.LimitChains(kQuickChainSteps);
                const double share = m_nReplicas > 1 ? 2.0 / double(m_nReplicas) : 1.0; // of the kicks, each search
                const long long kicks = plan.kicks ? (long long)(double(n) * m_dKicksPerPoint * share) : 0;
                done = search.Run(deadline) && search.Perturb(deadline, kicks);
                pieces = search.Pieces(); // the search's room goes before the pieces are weighed
            }
            double before = 0.0, after = 0.0;
            for (size_t p = 0, start = 0; p < pieces.size(); start += size_t(sizes[p++])) {
                const CDrillPoint* to = pins[2 * p + 1].free ? nullptr : &pins[2 * p + 1].point;
                before += SectionLength(points.data() + start, sizes[p], pins[2 * p].point, to);
                std::vector<CDrillPoint> moved;
                for (const int v : pieces[p])
                    moved.push_back(points[size_t(v)]);
                after += SectionLength(moved.data(), int(moved.size()), pins[2 * p].point, to);
            }
            if (after < before) {
                result.saved = before - after;
                result.pieces.resize(pieces.size());
                for (size_t p = 0; p < pieces.size(); ++p)
                    for (const int v : pieces[p])
                        result.pieces[p].push_back(ids[size_t(v)]);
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
    std::vector<int> m_tableTools;                     // the searched tools, which get neighbour tables
    std::vector<CDrillPoint> m_starts;                 // where each of them starts, by place in m_tableTools
    bool m_bCells = false;                             // their cells are made
    std::vector<std::unique_ptr<CDrillTool>> m_copies; // what the tables index, by place in m_tableTools
    bool m_bTables = false;                            // the tables are complete (from the second round on)
    double m_dKicksPerPoint = kMinKicksPerPoint;       // in each round of kicks
    int m_nReplicas = 1;                               // searches of each section in a round of kicks
    int64_t m_nWork = 0;                               // points to search, times the rounds
    std::atomic<int64_t> m_nWorkDone{0};
    bool m_bQuick;   // the quick round alone
    bool m_bAsGiven; // no tool starts along the curve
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
// one that stood at ids[k]. Made one tool at a time, so that the job is
// never held twice.
CDrillTool ToolBefore(const CDrillTool& tool, const std::vector<int>& ids)
{
    CDrillTool before = tool;
    for (size_t k = 0; k < ids.size(); ++k)
        before.m_pData[ids[k]] = tool.m_pData[k];
    return before;
}

// The tool `before` in the order `ids` (position k holds its point ids[k]).
CDrillTool ToolInOrder(const CDrillTool& before, const std::vector<int>& ids)
{
    CDrillTool tool = before;
    for (size_t k = 0; k < ids.size(); ++k)
        tool.m_pData[k] = before.m_pData[ids[k]];
    return tool;
}

// Puts tool t back in its order before the search.
void RestoreTool(CDrillData& job, int t, std::vector<std::vector<int>>& ids)
{
    CDrillTool& tool = *job.GetTool(t);
    tool = ToolBefore(tool, ids[size_t(t)]);
    std::iota(ids[size_t(t)].begin(), ids[size_t(t)].end(), 0);
}

// After a search cut short: tool by tool along the path, the order kept is
// the shortest of the search's, the quick round's (its orders `quickIds`,
// when there is one) and the order before, counting the move on to the next
// tool's first point. A tool that started along the curve and was not
// searched all through may well be longer than before.
void KeepToolsThatGotShorter(CDrillData& job, std::vector<std::vector<int>>& ids,
                             const std::vector<std::vector<int>>* quickIds)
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
        const CDrillTool before = ToolBefore(tool, ids[size_t(t)]);
        if (quickIds) {
            CDrillTool quick = ToolInOrder(before, (*quickIds)[size_t(t)]);
            if (ToolLegs(quick, at, next) < ToolLegs(tool, at, next)) {
                tool = quick;
                ids[size_t(t)] = (*quickIds)[size_t(t)];
            }
        }
        if (ToolLegs(before, at, next) < ToolLegs(tool, at, next)) {
            tool = before;
            std::iota(ids[size_t(t)].begin(), ids[size_t(t)].end(), 0);
        }
        at = tool.GetAt(tool.GetSize() - 1);
    }
}

} // namespace

bool ImproveOrder(CDrillData& job, const CImproveControl& control, std::vector<std::vector<int>>* orders)
{
    const Clock::time_point start = Clock::now();
    const double startProcessor = ProcessSeconds();
    const double before = JobTravel(job);
    if (control.m_pProgress) {
        control.m_pProgress->m_dGreedyTravel.store(before, std::memory_order_relaxed);
        control.m_pProgress->m_dBestTravel.store(before, std::memory_order_relaxed);
    }
    bool done = false;
    std::vector<std::vector<int>> ids;
    if (control.m_dSeconds <= 0.0) {
        CJobSearch search(job, control);
        done = search.Run(before);
        ids = search.Orders();
        if (!done)
            KeepToolsThatGotShorter(job, ids, nullptr);
    } else {
        // With a time limit, first the quick round along the given order, so
        // that the path is shorter from the first section on.
        CImproveControl quickControl = control;
        quickControl.m_pProgress = nullptr;
        CJobSearch quick(job, quickControl, EStart::Quick);
        done = quick.Run(before);
        ids = quick.Orders();
        const double best = std::min(before, JobTravel(job));
        if (control.m_pProgress)
            control.m_pProgress->m_dBestTravel.store(best, std::memory_order_relaxed);
        CImproveControl rest = control;
        rest.m_dSeconds = control.m_dSeconds - std::chrono::duration<double>(Clock::now() - start).count();
        const int threads = control.m_nThreads > 0 ? control.m_nThreads : UsableCores();
        const double processor = ProcessSeconds() - startProcessor;
        if (!done || rest.m_dSeconds <= 0.0) {
            done = false; // the quick round's orders stand
        } else if (rest.m_dSeconds >= kFullSearchFactor * processor / threads) {
            // Time for the full search, which starts large tools along a
            // curve: the quick round's order stays where it gets no farther.
            std::vector<std::vector<int>> quickIds = std::move(ids);
            for (int t = 0; t < job.GetSize(); ++t)
                *job.GetTool(t) = ToolBefore(*job.GetTool(t), quickIds[size_t(t)]);
            CJobSearch search(job, rest);
            done = search.Run(best);
            ids = search.Orders();
            if (!done)
                KeepToolsThatGotShorter(job, ids, &quickIds);
        } else {
            // Too little for it: the full search's rounds go on from the quick
            // round's order, and each of them only shortens it.
            CJobSearch search(job, rest, EStart::AsGiven);
            done = search.Run(best);
            const std::vector<std::vector<int>> more = search.Orders();
            for (size_t t = 0; t < ids.size(); ++t) {
                std::vector<int> composed;
                for (const int i : more[t])
                    composed.push_back(ids[t][size_t(i)]);
                ids[t] = std::move(composed);
            }
        }
    }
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
