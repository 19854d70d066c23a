#include "path/CellGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// Rings of cells searched around the query's cell before blocks take over.
const int kCellRings = 2;
// Cells per block side, from one level of the pyramid to the next.
const int kBlockShift = 2;

} // namespace

// Every step rounds monotonically, so a larger coordinate never gets a
// smaller cell: each column (row) holds a closed range of x (y).
int32_t CCellGrid::Axis::CellOf(double v) const
{
    const double t = (v * 0.5 - halfLow) * prescale * scale;
    if (!(t > 0.0))
        return 0;
    if (t >= double(cells))
        return cells - 1;
    return int32_t(t);
}

// `cells` cells over the halved coordinates [halfLow, halfLow + halfSpan];
// halving keeps the span finite for any finite coordinates.
CCellGrid::Axis CCellGrid::Axis::Over(double halfLow, double halfSpan, int32_t cells)
{
    // Spans below 1e-290 would overflow cells / span: scale them up first.
    const double prescale = halfSpan < 1e-290 ? 0x1p600 : 1.0;
    const double scale = halfSpan > 0.0 ? double(cells) / (halfSpan * prescale) : 0.0;
    return Axis{halfLow, prescale, scale, cells};
}

namespace {

int32_t CellsAlong(double cells)
{
    return int32_t(std::max(1.0, std::round(cells)));
}

} // namespace

CCellGrid::CCellGrid(const CDrillPoint* points, int count)
{
    const int32_t n = count > 0 ? count : 0;
    Ranges ranges;
    if (!SortIntoCells(points, n, ranges)) {
        m_entryOf = std::vector<int32_t>();
        m_cellStart = std::vector<int32_t>();
        return;
    }
    m_bUsable = true;
    m_nLive = n;
    BuildLevels();
    PlaceEntries(points, n);
    BuildBounds(ranges);
}

// The box of the points, halved (see Axis::Over).
CCellGrid::Extent CCellGrid::HalvedExtent(const CDrillPoint* points, int32_t n)
{
    double minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
    for (int32_t i = 0; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const double halfMinX = minX * 0.5, halfMinY = minY * 0.5;
    return Extent{halfMinX, halfMinY, n > 0 ? maxX * 0.5 - halfMinX : 0.0, n > 0 ? maxY * 0.5 - halfMinY : 0.0};
}

// Chooses the grid and counts the points of each cell (m_cellStart[c + 1]);
// m_entryOf holds each point's cell until PlaceEntries. False when the
// cells are crowded in every grid tried.
bool CCellGrid::SortIntoCells(const CDrillPoint* points, int32_t n, Ranges& ranges)
{
    const Extent extent = HalvedExtent(points, n);
    // Where the points leave much of their box empty (boards far apart on a
    // panel), a grid of four times the cells is tried before giving up.
    for (int finer = 0;; ++finer) {
        const double cells = std::max(1.0, double(n / kPointsPerCell) * double(1 << (2 * finer)));
        ChooseShape(cells, extent.halfSpanX, extent.halfSpanY);
        m_axisX = Axis::Over(extent.halfMinX, extent.halfSpanX, m_nColumns);
        m_axisY = Axis::Over(extent.halfMinY, extent.halfSpanY, m_nRows);
        CountPerCell(points, n, ranges);
        if (Crowding() <= double(kMaxCrowding) * double(n))
            return true;
        if (finer == kFinerGrids)
            return false;
    }
}

// One pass of the counting sort over the chosen grid, gathering the range
// of coordinates of every column and row on the way.
void CCellGrid::CountPerCell(const CDrillPoint* points, int32_t n, Ranges& ranges)
{
    m_entryOf.resize(size_t(n));
    m_cellStart.assign(size_t(m_nColumns) * size_t(m_nRows) + 1, 0);
    ranges.columnMin.assign(size_t(m_nColumns), kInfinity);
    ranges.columnMax.assign(size_t(m_nColumns), -kInfinity);
    ranges.rowMin.assign(size_t(m_nRows), kInfinity);
    ranges.rowMax.assign(size_t(m_nRows), -kInfinity);
    for (int32_t i = 0; i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        const int32_t column = m_axisX.CellOf(x);
        const int32_t row = m_axisY.CellOf(y);
        const int32_t cell = row * m_nColumns + column;
        m_entryOf[size_t(i)] = cell;
        ++m_cellStart[size_t(cell) + 1];
        ranges.columnMin[size_t(column)] = std::min(ranges.columnMin[size_t(column)], x);
        ranges.columnMax[size_t(column)] = std::max(ranges.columnMax[size_t(column)], x);
        ranges.rowMin[size_t(row)] = std::min(ranges.rowMin[size_t(row)], y);
        ranges.rowMax[size_t(row)] = std::max(ranges.rowMax[size_t(row)], y);
    }
}

// Times n the mean number of points in a point's own cell: what a step of
// the greedy pass scans at least. Needs the counts of CountPerCell.
double CCellGrid::Crowding() const
{
    double crowding = 0.0;
    for (size_t c = 1; c < m_cellStart.size(); ++c)
        crowding += double(m_cellStart[c]) * double(m_cellStart[c]);
    return crowding;
}

// Turns the counts into the first entry of every cell, and builds the
// pyramid of blocks above the cells from them.
void CCellGrid::BuildLevels()
{
    const size_t cellCount = size_t(m_nColumns) * size_t(m_nRows);
    Level cellLevel{m_nColumns, m_nRows, std::vector<int32_t>(cellCount)};
    for (size_t c = 0; c < cellCount; ++c) {
        cellLevel.live[c] = m_cellStart[c + 1];
        m_cellStart[c + 1] += m_cellStart[c];
    }
    m_levels.push_back(std::move(cellLevel));
    while (m_levels.back().width > 1 || m_levels.back().height > 1) {
        const Level& below = m_levels.back();
        const int32_t side = 1 << kBlockShift;
        Level level{(below.width + side - 1) / side, (below.height + side - 1) / side, {}};
        level.live.assign(size_t(level.width) * size_t(level.height), 0);
        for (int32_t j = 0; j < below.height; ++j)
            for (int32_t i = 0; i < below.width; ++i)
                level.live[size_t((j >> kBlockShift) * level.width + (i >> kBlockShift))] +=
                    below.live[size_t(j * below.width + i)];
        m_levels.push_back(std::move(level));
    }
}

// The counting sort's second pass: every point into its cell's entries, in
// the order of the array, and m_entryOf from cell to entry.
void CCellGrid::PlaceEntries(const CDrillPoint* points, int32_t n)
{
    m_points.resize(size_t(n));
    m_keys.resize(size_t(n));
    std::vector<int32_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t e = next[size_t(m_entryOf[size_t(i)])]++;
        m_points[size_t(e)] = XY{points[i].x, points[i].y};
        m_keys[size_t(e)] = i;
        m_entryOf[size_t(i)] = e;
    }
}

namespace {

// low[i]: the smallest of values[i ..]; high[i]: the largest of values[.. i].
void SuffixMinimum(const std::vector<double>& values, std::vector<double>& low)
{
    low = values;
    for (size_t i = low.size(); i-- > 1;)
        low[i - 1] = std::min(low[i - 1], low[i]);
}

void PrefixMaximum(const std::vector<double>& values, std::vector<double>& high)
{
    high = values;
    for (size_t i = 1; i < high.size(); ++i)
        high[i] = std::max(high[i], high[i - 1]);
}

} // namespace

void CCellGrid::BuildBounds(const Ranges& ranges)
{
    SuffixMinimum(ranges.columnMin, m_xLow);
    PrefixMaximum(ranges.columnMax, m_xHigh);
    SuffixMinimum(ranges.rowMin, m_yLow);
    PrefixMaximum(ranges.rowMax, m_yHigh);
}

// About `cells` cells, about as wide as high: columns and rows follow the
// ratio of the spans; one column (row) along an axis without extent.
void CCellGrid::ChooseShape(double cells, double halfSpanX, double halfSpanY)
{
    m_nColumns = m_nRows = 1;
    if (halfSpanX > 0.0 && halfSpanY > 0.0) {
        const double columns = std::min(cells, std::sqrt(cells) * std::sqrt(halfSpanX) / std::sqrt(halfSpanY));
        m_nColumns = CellsAlong(columns);
        m_nRows = CellsAlong(std::min(cells, cells / double(m_nColumns)));
    } else if (halfSpanX > 0.0) {
        m_nColumns = CellsAlong(cells);
    } else if (halfSpanY > 0.0) {
        m_nRows = CellsAlong(cells);
    }
}

// Blocks [bx0, bx1] x [by0, by1] of a level as cells, clipped to the grid.
CCellGrid::CellRect CCellGrid::BlockCells(int level, int32_t bx0, int32_t bx1, int32_t by0, int32_t by1) const
{
    const int64_t side = int64_t(1) << (kBlockShift * level);
    return CellRect{
        int32_t(std::max<int64_t>(0, bx0 * side)), int32_t(std::min<int64_t>(m_nColumns - 1, (bx1 + 1) * side - 1)),
        int32_t(std::max<int64_t>(0, by0 * side)), int32_t(std::min<int64_t>(m_nRows - 1, (by1 + 1) * side - 1))};
}

// A lower bound of the distance from (x, y) to every point outside `square`;
// `covered` when the square is the whole grid. Points in columns left of
// the square have x <= xHigh, so x - xHigh rounds to at most their |dx|.
double CCellGrid::OutsideGap(const CellRect& square, double x, double y, bool& covered) const
{
    double gap = kInfinity;
    covered = true;
    if (square.c0 > 0) {
        covered = false;
        gap = std::min(gap, x - m_xHigh[size_t(square.c0) - 1]);
    }
    if (square.c1 < m_nColumns - 1) {
        covered = false;
        gap = std::min(gap, m_xLow[size_t(square.c1) + 1] - x);
    }
    if (square.r0 > 0) {
        covered = false;
        gap = std::min(gap, y - m_yHigh[size_t(square.r0) - 1]);
    }
    if (square.r1 < m_nRows - 1) {
        covered = false;
        gap = std::min(gap, m_yLow[size_t(square.r1) + 1] - y);
    }
    return gap;
}

// The bits of a distance, which is never negative: they order as the values
// do, +infinity last.
inline uint64_t OrderBits(double distance)
{
    uint64_t bits;
    std::memcpy(&bits, &distance, sizeof bits);
    return bits;
}

// Entries [begin, end), all in the index. Integer compares
// without branches on the data, which would be mispredicted a few times a
// query.
void CCellGrid::ScanEntries(int32_t begin, int32_t end, double x, double y, Best& best) const
{
    const XY* points = m_points.data();
    const int32_t* keys = m_keys.data();
    uint64_t bestBits = OrderBits(best.distance);
    int32_t bestKey = best.key, bestEntry = best.entry;
    for (int32_t e = begin; e < end; ++e) {
        // The expression of CDrillPoint::Distance: ties need identical doubles.
        const double dx = std::fabs(x - points[e].x);
        const double dy = std::fabs(y - points[e].y);
        const uint64_t bits = OrderBits(dx >= dy ? dx : dy);
        const int32_t key = keys[e];
        const bool better = (bits < bestBits) | ((bits == bestBits) & (key < bestKey));
        const uint64_t mask = 0 - uint64_t(better); // all ones when better
        bestBits ^= (bits ^ bestBits) & mask;
        bestKey ^= (key ^ bestKey) & int32_t(mask);
        bestEntry ^= (e ^ bestEntry) & int32_t(mask);
    }
    std::memcpy(&best.distance, &bestBits, sizeof bestBits);
    best.key = bestKey;
    best.entry = bestEntry;
}

// Cells c0 .. c1 of one row.
void CCellGrid::ScanRow(int32_t row, int32_t c0, int32_t c1, double x, double y, Best& best) const
{
    const size_t first = size_t(row) * size_t(m_nColumns);
    const int32_t* live = m_levels[0].live.data();
    for (size_t c = first + size_t(c0); c <= first + size_t(c1); ++c)
        ScanEntries(m_cellStart[c], m_cellStart[c] + live[c], x, y, best);
}

// Scans the live points of one block unless all of them are farther than
// the best so far or were scanned already (inside `done`).
void CCellGrid::VisitBlock(int level, int32_t bx, int32_t by, double x, double y, const CellRect& done,
                           Best& best) const
{
    const Level& l = m_levels[size_t(level)];
    if (l.live[size_t(by) * size_t(l.width) + size_t(bx)] == 0)
        return;
    const CellRect cells = BlockCells(level, bx, bx, by, by);
    if (done.c0 <= cells.c0 && cells.c1 <= done.c1 && done.r0 <= cells.r0 && cells.r1 <= done.r1)
        return;
    const double gapX = std::max(m_xLow[size_t(cells.c0)] - x, x - m_xHigh[size_t(cells.c1)]);
    const double gapY = std::max(m_yLow[size_t(cells.r0)] - y, y - m_yHigh[size_t(cells.r1)]);
    if (std::max(gapX, gapY) > best.distance)
        return;
    if (level == 0) {
        ScanRow(by, bx, bx, x, y, best);
        return;
    }
    const Level& below = m_levels[size_t(level) - 1];
    const int32_t i1 = std::min(below.width - 1, ((bx + 1) << kBlockShift) - 1);
    const int32_t j1 = std::min(below.height - 1, ((by + 1) << kBlockShift) - 1);
    for (int32_t j = by << kBlockShift; j <= j1; ++j)
        for (int32_t i = bx << kBlockShift; i <= i1; ++i)
            VisitBlock(level - 1, i, j, x, y, done, best);
}

// The blocks at Chebyshev distance r (in blocks) from block (bx, by).
void CCellGrid::VisitRing(int level, int32_t bx, int32_t by, int32_t r, double x, double y, const CellRect& done,
                          Best& best) const
{
    const Level& l = m_levels[size_t(level)];
    if (r == 0) {
        VisitBlock(level, bx, by, x, y, done, best);
        return;
    }
    const int32_t i0 = std::max(0, bx - r), i1 = std::min(l.width - 1, bx + r);
    if (by - r >= 0)
        for (int32_t i = i0; i <= i1; ++i)
            VisitBlock(level, i, by - r, x, y, done, best);
    if (by + r < l.height)
        for (int32_t i = i0; i <= i1; ++i)
            VisitBlock(level, i, by + r, x, y, done, best);
    const int32_t j0 = std::max(0, by - r + 1), j1 = std::min(l.height - 1, by + r - 1);
    if (bx - r >= 0)
        for (int32_t j = j0; j <= j1; ++j)
            VisitBlock(level, bx - r, j, x, y, done, best);
    if (bx + r < l.width)
        for (int32_t j = j0; j <= j1; ++j)
            VisitBlock(level, bx + r, j, x, y, done, best);
}

// The query's cell, then the 3 x 3 cells around it, row by row without
// looking at counts: the common case. True when that settles the search.
bool CCellGrid::NearCells(int32_t column, int32_t row, double x, double y, Best& best) const
{
    bool covered = false;
    ScanRow(row, column, column, x, y, best);
    if (OutsideGap(CellRect{column, column, row, row}, x, y, covered) > best.distance || covered)
        return true;
    int32_t c0 = std::max(0, column - 1), c1 = std::min(m_nColumns - 1, column + 1);
    int32_t r0 = std::max(0, row - 1), r1 = std::min(m_nRows - 1, row + 1);
    const CellRect near{c0, c1, r0, r1};
    // Neighbouring columns and rows whose points are all farther than the
    // best of the query's cell are left out.
    if (c0 < column && x - m_xHigh[size_t(c0)] > best.distance)
        c0 = column;
    if (c1 > column && m_xLow[size_t(c1)] - x > best.distance)
        c1 = column;
    if (r0 < row && y - m_yHigh[size_t(r0)] > best.distance)
        r0 = row;
    if (r1 > row && m_yLow[size_t(r1)] - y > best.distance)
        r1 = row;
    if (r0 < row)
        ScanRow(r0, c0, c1, x, y, best);
    if (c0 < column)
        ScanRow(row, c0, c0, x, y, best);
    if (c1 > column)
        ScanRow(row, c1, c1, x, y, best);
    if (r1 > row)
        ScanRow(r1, c0, c1, x, y, best);
    return OutsideGap(near, x, y, covered) > best.distance || covered;
}

// Beyond the 3 x 3 cells: more rings of cells, then rings of ever larger
// blocks, each ring closed by the gap to everything outside it.
void CCellGrid::FarCells(int32_t column, int32_t row, double x, double y, Best& best) const
{
    CellRect done = BlockCells(0, column - 1, column + 1, row - 1, row + 1);
    const int top = int(m_levels.size()) - 1;
    for (int level = 0;; ++level) {
        const int32_t bx = column >> (kBlockShift * level), by = row >> (kBlockShift * level);
        const int32_t rings = level == 0 ? kCellRings : level == top ? 0 : 1;
        CellRect square = done; // grows with every ring searched
        for (int32_t r = level == 0 ? 2 : 0; r <= rings; ++r) {
            VisitRing(level, bx, by, r, x, y, done, best);
            square = BlockCells(level, bx - r, bx + r, by - r, by + r);
            bool covered = false;
            if (OutsideGap(square, x, y, covered) > best.distance || covered)
                return;
        }
        done = square;
    }
}

int CCellGrid::TakeNearest(const CDrillPoint& from, CDrillPoint& taken)
{
    if (m_nLive == 0)
        return -1;
    const double x = from.x, y = from.y;
    // In the greedy pass the query is the point taken last.
    const bool same = x == m_lastTaken.x && y == m_lastTaken.y;
    const int32_t column = same ? m_nLastColumn : m_axisX.CellOf(x);
    const int32_t row = same ? m_nLastRow : m_axisY.CellOf(y);
    Best best{kInfinity, INT32_MAX, -1};
    if (!NearCells(column, row, x, y, best))
        FarCells(column, row, x, y, best);

    const int32_t e = best.entry;
    taken = CDrillPoint(m_points[size_t(e)].x, m_points[size_t(e)].y);
    const int32_t takenColumn = m_axisX.CellOf(taken.x), takenRow = m_axisY.CellOf(taken.y);
    m_lastTaken = taken;
    m_nLastColumn = takenColumn;
    m_nLastRow = takenRow;
    // The cell's last live entry fills the gap: live entries stay in front.
    const size_t cell = size_t(takenRow) * size_t(m_nColumns) + size_t(takenColumn);
    const int32_t last = m_cellStart[cell] + --m_levels[0].live[cell];
    if (e != last) {
        m_points[size_t(e)] = m_points[size_t(last)];
        m_keys[size_t(e)] = m_keys[size_t(last)];
        m_entryOf[size_t(m_keys[size_t(e)])] = e;
    }
    for (size_t level = 1; level < m_levels.size(); ++level) {
        Level& l = m_levels[level];
        const int shift = kBlockShift * int(level);
        --l.live[size_t(takenRow >> shift) * size_t(l.width) + size_t(takenColumn >> shift)];
    }
    m_entryOf[size_t(best.key)] = -1;
    --m_nLive;
    return best.key;
}

void CCellGrid::Renumber(int oldKey, int newKey)
{
    const int32_t e = m_entryOf[size_t(oldKey)];
    m_keys[size_t(e)] = newKey;
    m_entryOf[size_t(oldKey)] = -1;
    m_entryOf[size_t(newKey)] = e;
}
