// The greedy pass's index: a uniform grid of cells over a tool's points, built
// by one counting sort in O(n), with about kPointsPerCell points a cell. The
// points of each cell lie together, cells row by row, so a row of cells is one
// run of memory. Above the cells a pyramid of blocks (4 x 4 cells, 4 x 4 of
// those, ... up to one block for everything) counts the points still in the
// index, so a search skips empty parts of the plane whatever their size.
//
// A nearest query looks at the rings of cells around the query's cell, then
// at rings of ever larger blocks, until every point outside the part searched
// is farther than the best found. The lower bounds come from the points'
// coordinates (the smallest and largest x of every column of cells, y of every
// row), never from cell geometry, so they are exact under rounding: cells are
// assigned by a function that rounding keeps monotonic in each coordinate.
//
// Each point carries an integer key, initially its index in the built array;
// keys are unique among the points in the index and may change (Renumber),
// which lets the greedy pass key each point by its current position in the
// tool. "Nearest" means the smallest CDrillPoint::Distance (the very same
// doubles), then the smallest key. Coordinates must be finite.
//
// A grid suits layouts whose points spread over the plane. When many points
// share a cell even in a grid of four times the cells (identical points, a
// diagonal line, a dense cluster far from the rest) IsUsable() is false and
// the caller takes another index.
//
// Costs: building O(n) time; memory 24 bytes a point and 8 a cell (a third
// of the points, or four thirds in the finer grid); TakeNearest about
// constant on drill layouts; Renumber O(1).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "model/DrillData.h"

class CCellGrid
{
public:
    static const int kPointsPerCell = 3;
    // Above this mean number of points sharing a point's cell the grid is
    // not used (a uniform spread gives kPointsPerCell + 1).
    static const int kMaxCrowding = 24;
    // Times a grid of four times the cells is tried when cells are crowded.
    static const int kFinerGrids = 1;

    // Indexes points[0 .. count-1]; point i gets the key i. When the points
    // crowd too few cells the grid is left empty and IsUsable() is false.
    CCellGrid(const CDrillPoint* points, int count);

    bool IsUsable() const { return m_bUsable; }

    // Number of points in the index.
    int GetSize() const { return m_nLive; }

    // Takes the point nearest to `from` out of the index: the smallest
    // from.Distance(p), of equally near points the smallest key. Returns its
    // key and sets `taken` to it; -1 when the index is empty.
    int TakeNearest(const CDrillPoint& from, CDrillPoint& taken);

    // Gives the point keyed `oldKey` the key `newKey`; `newKey` must not be in
    // use and must lie in 0 .. count-1 of the build.
    void Renumber(int oldKey, int newKey);

private:
    struct XY {
        double x, y;
    };
    struct Best {
        double distance;
        int32_t key;
        int32_t entry;
    };
    // Cells [c0, c1] x [r0, r1], inclusive; empty when c0 > c1.
    struct CellRect {
        int32_t c0, c1, r0, r1;
    };
    struct Level {
        int32_t width, height;     // in blocks
        std::vector<int32_t> live; // points in the index per block, row by row
    };

    // Maps a coordinate to its column (row) of cells.
    struct Axis {
        double halfLow, prescale, scale;
        int32_t cells;
        int32_t CellOf(double v) const;
        static Axis Over(double halfLow, double halfSpan, int32_t cells);
    };
    // The points' box, halved.
    struct Extent {
        double halfMinX, halfMinY, halfSpanX, halfSpanY;
    };
    // Smallest and largest x of the points in each column, y in each row
    // (+inf and -inf for none).
    struct Ranges {
        std::vector<double> columnMin, columnMax, rowMin, rowMax;
    };

    // The phases of building, in order.
    static Extent HalvedExtent(const CDrillPoint* points, int32_t n);
    bool SortIntoCells(const CDrillPoint* points, int32_t n, Ranges& ranges);
    void ChooseShape(double cells, double halfSpanX, double halfSpanY);
    void CountPerCell(const CDrillPoint* points, int32_t n, Ranges& ranges);
    double Crowding() const;
    void BuildLevels();
    void PlaceEntries(const CDrillPoint* points, int32_t n);
    void BuildBounds(const Ranges& ranges);

    double OutsideGap(const CellRect& square, double x, double y, bool& covered) const;
    void VisitRing(int level, int32_t bx, int32_t by, int32_t r, double x, double y, const CellRect& done,
                   Best& best) const;
    void VisitBlock(int level, int32_t bx, int32_t by, double x, double y, const CellRect& done, Best& best) const;
    bool NearCells(int32_t column, int32_t row, double x, double y, Best& best) const;
    void FarCells(int32_t column, int32_t row, double x, double y, Best& best) const;
    void ScanRow(int32_t row, int32_t c0, int32_t c1, double x, double y, Best& best) const;
    void ScanEntries(int32_t begin, int32_t end, double x, double y, Best& best) const;
    CellRect BlockCells(int level, int32_t bx0, int32_t bx1, int32_t by0, int32_t by1) const;

    bool m_bUsable = false;
    int m_nLive = 0;
    int32_t m_nColumns = 1, m_nRows = 1;
    Axis m_axisX{}, m_axisY{};
    // The point taken last and its cell: where the next query starts.
    CDrillPoint m_lastTaken{std::numeric_limits<double>::quiet_NaN(), 0.0};
    int32_t m_nLastColumn = 0, m_nLastRow = 0;
    // By cell, row by row; the live entries of a cell (m_levels[0].live of
    // them) come first, those taken out after them.
    std::vector<XY> m_points;
    std::vector<int32_t> m_keys;      // key of each entry of m_points
    std::vector<int32_t> m_entryOf;   // key -> entry index
    std::vector<int32_t> m_cellStart; // entries of cell c: m_cellStart[c] .. m_cellStart[c+1]-1
    std::vector<Level> m_levels;      // [0]: cells; the last has one block
    // xLow[c]: smallest x of the points in columns c and above (+inf when
    // none); xHigh[c]: largest x in columns c and below (-inf when none).
    std::vector<double> m_xLow, m_xHigh, m_yLow, m_yHigh;
};
