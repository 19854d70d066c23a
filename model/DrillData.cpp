#include "model/DrillData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace {

const int32_t kGrowBy = 256;

// The slots allocated for a buffer that holds `held`: a power of two, so that
// an array growing to n elements is reallocated about log2(n) times. The
// slots above those held are never touched, so in a large buffer, which the
// allocator maps page by page, they take no memory.
size_t AllocatedSlots(int32_t held)
{
    size_t slots = held > 0 ? 1 : 0;
    while (slots < size_t(held))
        slots *= 2;
    return slots;
}

// The counted capacity after one more step, refusing to pass the largest index.
int32_t SteppedCapacity(int32_t capacity)
{
    if (capacity > INT32_MAX - kGrowBy)
        throw std::bad_alloc();
    return capacity + kGrowBy;
}

// Makes a buffer of `held` constructed elements hold `newHeld` > `held`. The
// buffer is resized with realloc, so that growing an array to n elements
// costs linear time (large blocks move by remapping pages instead of a
// copy). Points and tools hold no pointer into themselves, so moving their
// bytes keeps them intact. The new slots are zero-filled and then
// constructed as empty elements.
template <class T> T* HoldMore(T* data, int32_t held, int32_t newHeld)
{
    T* buffer = data;
    const size_t allocated = AllocatedSlots(newHeld);
    if (allocated != AllocatedSlots(held)) {
        void* grown = std::realloc(static_cast<void*>(data), allocated * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        buffer = static_cast<T*>(grown);
    }
    std::memset(static_cast<void*>(buffer + held), 0, size_t(newHeld - held) * sizeof(T));
    for (int32_t i = held; i < newHeld; ++i)
        new (buffer + i) T();
    return buffer;
}

template <class T> void DestroyBuffer(T* data, int32_t held)
{
    for (int32_t i = 0; i < held; ++i)
        data[i].T::~T(); // every slot holds exactly a T: no virtual dispatch needed
    std::free(static_cast<void*>(data));
}

} // namespace

double CDrillPoint::Distance(const CDrillPoint& other) const
{
    const double dx = std::fabs(x - other.x);
    const double dy = std::fabs(y - other.y);
    return dx >= dy ? dx : dy;
}

CPointArray::CPointArray() : m_nSize(0), m_nHeldSize(0), m_pData(nullptr), m_nMaxSize(0) {}

CPointArray::CPointArray(const CPointArray& other) : CPointArray()
{
    *this = other;
}

CPointArray& CPointArray::operator=(const CPointArray& other)
{
    while (m_nMaxSize < other.m_nSize)
        Grow();
    if (m_nHeldSize < other.m_nSize)
        Hold(other.m_nSize);
    m_nSize = other.m_nSize;
    for (int32_t i = 0; i < m_nSize; ++i)
        m_pData[i] = other.m_pData[i];
    return *this;
}

CPointArray::~CPointArray()
{
    DestroyBuffer(m_pData, m_nHeldSize);
}

int CPointArray::AddGrowing(const CDrillPoint& point)
{
    const CDrillPoint copy = point; // the point may lie in the buffer that moves
    if (m_nSize >= m_nMaxSize)
        Grow();
    Hold(m_nSize + 1);
    m_pData[m_nSize] = copy;
    return m_nSize++;
}

void CPointArray::SwapContent(CPointArray& other)
{
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_pData, other.m_pData);
    std::swap(m_nMaxSize, other.m_nMaxSize);
    std::swap(m_nHeldSize, other.m_nHeldSize);
}

// Only the counted capacity steps here; Hold gives the buffer its slots.
void CPointArray::Grow()
{
    m_nMaxSize = SteppedCapacity(m_nMaxSize);
}

void CPointArray::Hold(int32_t count)
{
    if (count <= m_nHeldSize)
        return;
    // Up to 256 points, the next power of two: at most twice the points in
    // use. Beyond, the whole capacity, which exceeds them by less than 256.
    int32_t held = m_nMaxSize;
    if (count <= kGrowBy)
        held = int32_t(AllocatedSlots(count));
    m_pData = HoldMore(m_pData, m_nHeldSize, held);
    m_nHeldSize = held;
}

CDrillTool& CDrillTool::operator=(const CDrillTool& other)
{
    m_nNumber = other.m_nNumber;
    m_dDiameter = other.m_dDiameter;
    CPointArray::operator=(other);
    return *this;
}

void CDrillTool::Reset()
{
    m_nNumber = -1;
    m_dDiameter = 0.0;
}

CDrillData::CDrillData() : m_nSize(0), m_pData(nullptr), m_nMaxSize(0), m_nSelTool(-1), m_nSelPoint(-1) {}

CDrillData::~CDrillData()
{
    DestroyBuffer(m_pData, m_nMaxSize);
}

int CDrillData::FindTool(int number) const
{
    for (int32_t i = 0; i < m_nSize; ++i)
        if (m_pData[i].m_nNumber == number)
            return i;
    return -1;
}

int CDrillData::AddTool(const CDrillTool& tool)
{
    if (m_nSize >= m_nMaxSize) {
        const std::less<const CDrillTool*> before;
        if (!before(&tool, m_pData) && before(&tool, m_pData + m_nMaxSize)) {
            // The tool is one of ours and growth moves it: add a copy instead.
            const CDrillTool copy = tool;
            return AddTool(copy);
        }
        Grow();
    }
    m_pData[m_nSize] = tool;
    return m_nSize++;
}

void CDrillData::RemoveTool(int index)
{
    for (int32_t i = index + 1; i < m_nSize; ++i)
        m_pData[i - 1] = m_pData[i];
    m_pData[m_nSize - 1].Reset();
    --m_nSize;
}

void CDrillData::RemoveEmptyTools()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_nSize; ++i) {
        CDrillTool& tool = m_pData[i];
        if (tool.GetSize() == 0)
            continue;
        if (kept != i) {
            // Moving the buffer instead of copying the points; the slot left
            // behind gets the empty tool's buffer and falls out of use below.
            CDrillTool& target = m_pData[kept];
            target.m_nNumber = tool.m_nNumber;
            target.m_dDiameter = tool.m_dDiameter;
            target.SwapContent(tool);
        }
        ++kept;
    }
    for (int32_t i = kept; i < m_nSize; ++i)
        m_pData[i].Reset();
    m_nSize = kept;
}

void CDrillData::Clear()
{
    for (int32_t i = 0; i < m_nSize; ++i)
        m_pData[i].Reset();
    m_nSize = 0;
    m_nSelTool = -1;
}

void CDrillData::ComputeBounds()
{
    if (m_nSize == 0) {
        m_ptMin = CDrillPoint(0.0, 0.0);
        m_ptMax = CDrillPoint(0.0, 0.0);
        return;
    }
    int32_t seed = 0;
    while (seed < m_nSize && m_pData[seed].GetSize() == 0)
        ++seed;
    if (seed == m_nSize)
        return;
    m_ptMax = m_pData[seed].m_pData[0];
    m_ptMin = m_ptMax;
    for (int32_t t = 0; t < m_nSize; ++t) {
        const CDrillTool& tool = m_pData[t];
        for (int32_t j = tool.m_nSize - 1; j >= 0; --j) {
            const CDrillPoint& p = tool.m_pData[j];
            if (p.x < m_ptMin.x)
                m_ptMin.x = p.x;
            if (p.y < m_ptMin.y)
                m_ptMin.y = p.y;
            if (p.x > m_ptMax.x)
                m_ptMax.x = p.x;
            if (p.y > m_ptMax.y)
                m_ptMax.y = p.y;
        }
    }
}

void CDrillData::SwapContent(CDrillData& other)
{
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_pData, other.m_pData);
    std::swap(m_nMaxSize, other.m_nMaxSize);
    std::swap(m_ptMin, other.m_ptMin);
    std::swap(m_ptMax, other.m_ptMax);
}

// The tool buffer holds every slot of its capacity, each an empty tool until
// used: a tool without points costs no point buffer.
void CDrillData::Grow()
{
    const int32_t capacity = SteppedCapacity(m_nMaxSize);
    m_pData = HoldMore(m_pData, m_nMaxSize, capacity);
    m_nMaxSize = capacity;
}
