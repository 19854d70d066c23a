// The in-memory model of one drilling job: points, tools and the job.
// Lengths are millimetres. Indices are 32-bit and -1 means "none"; no
// operation checks an index, callers keep to the stated preconditions.
#pragma once

#include <atomic>
#include <cstdint>

class CDrillPoint
{
public:
    double x;
    double y;

    CDrillPoint() : x(0.0), y(0.0) {}
    CDrillPoint(double x, double y) : x(x), y(y) {}
    CDrillPoint(const CDrillPoint&) = default;
    CDrillPoint& operator=(const CDrillPoint&) = default;
    virtual ~CDrillPoint() {}

    // Travel to another point: the larger of the two absolute axis differences.
    double Distance(const CDrillPoint& other) const;
};

// A growable array of points in one contiguous heap buffer. Its counted
// capacity, m_nMaxSize, steps by exactly 256 elements; the buffer itself
// holds only the first m_nHeldSize of those slots: the points in use rounded
// up to a power of two, and all of the capacity once it passes 256. So an
// array of one point costs one slot, not 256. Every held slot holds a
// constructed point, and one that never received a point reads as (0, 0).
// 0 <= m_nSize <= m_nHeldSize <= m_nMaxSize; m_pData is null exactly when
// m_nMaxSize is 0.
class CPointArray
{
public:
    int32_t m_nSize;
    int32_t m_nHeldSize; // here it fills what would be padding before m_pData
    CDrillPoint* m_pData;
    int32_t m_nMaxSize;

    CPointArray();
    CPointArray(const CPointArray& other);
    CPointArray& operator=(const CPointArray& other);
    virtual ~CPointArray();

    int GetSize() const { return m_nSize; }
    CDrillPoint GetAt(int index) const { return m_pData[index]; }
    void SetAt(int index, const CDrillPoint& point) { m_pData[index] = point; }
    // Appends a copy of the point and returns its index; grows when full.
    int Add(const CDrillPoint& point)
    {
        if (m_nSize >= m_nHeldSize)
            return AddGrowing(point);
        m_pData[m_nSize] = point;
        return m_nSize++;
    }

    // Exchanges the whole content (size, buffer, capacity) with another array.
    void SwapContent(CPointArray& other);

private:
    int AddGrowing(const CDrillPoint& point);
    void Grow();
    // Makes the buffer hold at least `count` slots, count <= m_nMaxSize.
    void Hold(int32_t count);
};

class CDrillTool : public CPointArray
{
public:
    int32_t m_nNumber;
    double m_dDiameter;

    CDrillTool() : m_nNumber(0), m_dDiameter(0.0) {}
    CDrillTool(int number, double diameter) : m_nNumber(number), m_dDiameter(diameter) {}
    CDrillTool(const CDrillTool&) = default;
    CDrillTool& operator=(const CDrillTool& other);
    ~CDrillTool() override {}

    void Reset();
};

class CDrillData
{
public:
    int32_t m_nSize;
    CDrillTool* m_pData;
    int32_t m_nMaxSize;
    int32_t m_nSelTool;
    int32_t m_nSelPoint;
    CDrillPoint m_ptMin;
    CDrillPoint m_ptMax;

    CDrillData();
    CDrillData(const CDrillData&) = delete;
    CDrillData& operator=(const CDrillData&) = delete;
    virtual ~CDrillData();

    int GetSize() const { return m_nSize; }
    CDrillTool* GetTool(int index) { return &m_pData[index]; }
    const CDrillTool* GetTool(int index) const { return &m_pData[index]; }
    int FindTool(int number) const;
    int AddTool(const CDrillTool& tool);
    void RemoveTool(int index);
    void Clear();
    void ComputeBounds();

    // Removes every tool without points, keeping the order of the others:
    // the same result as RemoveTool on each empty tool from the last index
    // down, in one linear pass.
    void RemoveEmptyTools();

    // Exchanges tools and box with another job; the selection stays.
    void SwapContent(CDrillData& other);

    // Greedy nearest-neighbour reordering of every tool's points (optimiser).
    // `pPlaced`, when given, counts the points placed, for another thread to
    // show progress (see OptimizeTool).
    void OptimizeOrder(std::atomic<int64_t>* pPlaced = nullptr);

private:
    void Grow();
};
