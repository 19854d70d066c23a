// The greedy nearest-neighbour drilling order. Its result is defined by the
// plain pass below, to the last tie; large tools get the same order from a
// spatial index in about n log n instead of n(n+1)/2 distances.
#include "path/Optimizer.h"

#include <atomic>
#include <new>
#include <numeric>
#include <optional>
#include <utility>

#include "model/DrillData.h"
#include "model/Travel.h"
#include "path/CellGrid.h"
#include "path/KdTree.h"

namespace {

// Up to this many points the plain pass is as fast as building an index.
const int kPlainPassMaxPoints = 32;

// The count of points placed, for a display thread: stored (relaxed) once
// every kStride positions and at the end, so the passes pay one predictable
// branch a point. Only the pass writes the counter; it adds to what the
// counter held when the tool began, so that several tools sum up.
class CPlacedCount
{
public:
    explicit CPlacedCount(std::atomic<int64_t>* counter)
        : m_pCounter(counter), m_nBase(counter ? counter->load(std::memory_order_relaxed) : 0)
    {}
    void At(int position) const
    {
        if (m_pCounter && (position & (kStride - 1)) == 0)
            m_pCounter->store(m_nBase + position, std::memory_order_relaxed);
    }
    void Done(int points) const
    {
        if (m_pCounter)
            m_pCounter->store(m_nBase + points, std::memory_order_relaxed);
    }

private:
    static const int kStride = 4096; // a power of two
    std::atomic<int64_t>* m_pCounter;
    int64_t m_nBase;
};

// Fills positions 0 .. n-1 in turn with the nearest remaining point to the
// reference, the lowest position winning ties, by exchanging it with the
// point at the position; the reference follows the points placed.
// `order`, when given, follows the exchanges.
void PlainPass(CDrillTool& tool, CDrillPoint& reference, int* order, const CPlacedCount& placed)
{
    const int n = tool.GetSize();
    for (int a = 0; a < n; ++a) {
        placed.At(a);
        int bestIndex = -1;
        double bestDistance = -1.0;
        for (int j = a; j < n; ++j) {
            const double d = reference.Distance(tool.m_pData[j]);
            if (bestDistance < 0.0 || d < bestDistance) {
                bestIndex = j;
                bestDistance = d;
            }
        }
        if (bestIndex != a) {
            const CDrillPoint chosen = tool.GetAt(bestIndex);
            tool.SetAt(bestIndex, tool.GetAt(a));
            tool.SetAt(a, chosen);
            if (order)
                std::swap(order[a], order[bestIndex]);
        }
        reference = tool.GetAt(a);
    }
}

// The plain pass's order through an index: every point is keyed by its
// current position, so "nearest, then smallest key" is exactly the plain
// pass's choice, and the point that an exchange moves to the chosen point's
// position takes that key. The index holds the points still to be placed, so
// each position is written once, when it is filled: the exchange's other
// write would be overwritten before anything reads it.
// `order`, when given, follows the exchanges as in the plain pass.
void IndexedPass(CDrillTool& tool, CDrillPoint& reference, CCellGrid& grid, int* order, const CPlacedCount& placed)
{
    const int n = tool.GetSize();
    for (int a = 0; a < n; ++a) {
        placed.At(a);
        const int best = grid.TakeNearest(reference, reference);
        if (best != a) {
            grid.Renumber(a, best);
            if (order)
                std::swap(order[a], order[best]);
        }
        tool.SetAt(a, reference);
    }
}

void IndexedPass(CDrillTool& tool, CDrillPoint& reference, CKdTree& tree, int* order, const CPlacedCount& placed)
{
    const int n = tool.GetSize();
    for (int a = 0; a < n; ++a) {
        placed.At(a);
        const int best = tree.FindNearest(reference);
        reference = tree.GetPoint(best);
        tree.Remove(best);
        if (best != a) {
            tree.Renumber(a, best);
            if (order)
                std::swap(order[a], order[best]);
        }
        tool.SetAt(a, reference);
    }
}

// Runs the pass through the cell grid, or where its cells would be crowded
// through the k-d tree. False, with the tool untouched, when there is no
// memory for either: only building an index allocates.
bool TryIndexedPass(CDrillTool& tool, CDrillPoint& reference, int* order, const CPlacedCount& placed)
{
    std::optional<CCellGrid> cells;
    std::optional<CKdTree> tree;
    try {
        cells.emplace(tool.m_pData, tool.GetSize());
        if (!cells->IsUsable()) {
            cells.reset();
            tree.emplace(tool.m_pData, tool.GetSize());
        }
    } catch (const std::bad_alloc&) {
        return false; // the plain pass gives the same order, only slower
    }
    if (cells)
        IndexedPass(tool, reference, *cells, order, placed);
    else
        IndexedPass(tool, reference, *tree, order, placed);
    return true;
}

// The index needs finite coordinates: NaN and infinities make distances
// that order inconsistently, which only the plain pass reproduces.
bool IndexApplies(const CDrillTool& tool, const CDrillPoint& reference)
{
    return tool.GetSize() > kPlainPassMaxPoints && AllFinite(tool, reference);
}

} // namespace

void OptimizeTool(CDrillTool& tool, CDrillPoint& reference, std::vector<int>* order, std::atomic<int64_t>* pPlaced)
{
    int* positions = nullptr;
    if (order) {
        order->resize(size_t(tool.GetSize() > 0 ? tool.GetSize() : 0));
        std::iota(order->begin(), order->end(), 0);
        positions = order->data();
    }
    if (tool.GetSize() <= 0)
        return;
    const CPlacedCount placed(pPlaced);
    if (!IndexApplies(tool, reference) || !TryIndexedPass(tool, reference, positions, placed))
        PlainPass(tool, reference, positions, placed);
    placed.Done(tool.GetSize());
}

void CDrillData::OptimizeOrder(std::atomic<int64_t>* pPlaced)
{
    CDrillPoint reference(0.0, 0.0);
    for (int t = 0; t < GetSize(); ++t)
        OptimizeTool(*GetTool(t), reference, nullptr, pPlaced);
}
