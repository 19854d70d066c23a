// Bytes -> reader -> OptimizeOrder -> ImproveOrder. The search must only
// reorder each tool's points (its permutations saying how), keep tools, box
// and selection, never lengthen the job's travel, and give the same order on
// one thread as on several.
#include <vector>

#include "model/Travel.h"
#include "path/Improve.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// A small share of the default kicks: enough for every kind of move, for
// the junctions between tools and for the repeated searches of a small
// job's sections, cheap enough for many runs a second (and for the replay
// of the seeds under Valgrind).
const double kEffort = 0.02;

bool Improve(CDrillData& job, int threads, std::vector<std::vector<int>>* orders)
{
    CImproveControl control;
    control.m_nThreads = threads;
    control.m_dEffort = kEffort;
    return ImproveOrder(job, control, orders);
}

// True when each tool of `after` holds the points of the same tool of
// `before` in the order `orders` gives, bit for bit.
bool FollowsOrders(const CDrillData& before, const CDrillData& after, const std::vector<std::vector<int>>& orders)
{
    if (int(orders.size()) != before.GetSize())
        return false;
    for (int t = 0; t < before.GetSize(); ++t) {
        const CDrillTool& from = *before.GetTool(t);
        const CDrillTool& to = *after.GetTool(t);
        if (int(orders[size_t(t)].size()) != from.GetSize())
            return false;
        for (int i = 0; i < from.GetSize(); ++i) {
            const int k = orders[size_t(t)][size_t(i)];
            if (k < 0 || k >= from.GetSize())
                return false;
            if (!SamePoint(from.m_pData[k], to.m_pData[i]))
                return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFile file;
    CDrillData job;
    ReadInput(file, data, size, job);
    job.OptimizeOrder();
    job.m_nSelTool = int(size % 5) - 2;
    job.m_nSelPoint = int(size % 7) - 2;
    CDrillData greedy;
    CopyJob(job, greedy);
    const double greedyTravel = JobTravel(greedy);

    std::vector<std::vector<int>> orders;
    FUZZ_CHECK(Improve(job, 3, &orders));
    FUZZ_CHECK(job.m_nSelTool == int(size % 5) - 2);
    FUZZ_CHECK(job.m_nSelPoint == int(size % 7) - 2);
    FUZZ_CHECK(SamePointSets(job, greedy));
    FUZZ_CHECK(SameBox(job, greedy));
    FUZZ_CHECK(FollowsOrders(greedy, job, orders));
    FUZZ_CHECK(!(JobTravel(job) > greedyTravel));

    CDrillData single;
    CopyJob(greedy, single);
    FUZZ_CHECK(Improve(single, 1, nullptr));
    FUZZ_CHECK(SameJob(job, single));
    return 0;
}
