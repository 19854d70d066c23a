#include "excellon/ReadingPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "excellon/ExcellonJob.h"
#include "platform/Shapes.h"

namespace {

double RadiusOf(const CExcellonReading& reading, int32_t tool)
{
    return tool < 0 ? 0.0 : reading.m_tools[size_t(tool)].m_dDiameter / 2.0;
}

// A pixel coordinate as an int for the path's lines; every position lies
// inside the picture, the bound only keeps the conversion defined.
int PixelOf(double v)
{
    return int(std::max(-1e9, std::min(1e9, std::floor(v))));
}

// The margin of one side: kPictureMargin, less on pictures too small for it.
int MarginOf(int side)
{
    return std::min(kPictureMargin, std::max(0, (side - 1) / 4));
}

// The holes drawn lately, by their exact position and tool: a hole drawn
// again where one of its tool was drawn changes no pixel, unless a disc of
// another colour came between (it may lie over the first). A file of
// millions of holes on a few positions, each disc as large as the picture,
// so takes no longer than its distinct holes.
class CDrawnHoles
{
public:
    // Whether the hole's disc is already there; remembers it otherwise.
    bool Drawn(const CFileHole& hole, COLORREF color)
    {
        if (color != m_color) {
            m_color = color;
            ++m_nGeneration; // forgets every hole drawn before
        }
        uint64_t x, y;
        std::memcpy(&x, &hole.m_dX, sizeof x);
        std::memcpy(&y, &hole.m_dY, sizeof y);
        const uint64_t key = (x * 0x9E3779B97F4A7C15ull) ^ (y * 0xC2B2AE3D27D4EB4Full) ^ uint64_t(hole.m_nTool);
        Slot& slot = m_slots[size_t(key >> 52) % kSlots];
        if (slot.generation == m_nGeneration && slot.x == hole.m_dX && slot.y == hole.m_dY && slot.tool == hole.m_nTool)
            return true;
        slot = {hole.m_dX, hole.m_dY, hole.m_nTool, m_nGeneration};
        return false;
    }

private:
    static const size_t kSlots = 4096;
    struct Slot {
        double x = 0.0, y = 0.0;
        int32_t tool = 0;
        uint32_t generation = 0; // valid only in m_nGeneration
    };
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
    COLORREF m_color = 0;
    uint32_t m_nGeneration = 0; // 0: no slot is valid yet
};

} // namespace

CPicturePlacement PlacePicture(const CExcellonReading& reading, int width, int height)
{
    const double inf = std::numeric_limits<double>::infinity();
    double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    auto take = [&](const CDrillPoint& p, double radius) {
        minX = std::min(minX, p.x - radius);
        maxX = std::max(maxX, p.x + radius);
        minY = std::min(minY, p.y - radius);
        maxY = std::max(maxY, p.y + radius);
    };
    for (const CFileHole& hole : reading.m_holes)
        take(CDrillPoint(hole.m_dX, hole.m_dY), RadiusOf(reading, hole.m_nTool));
    for (const CFileSlot& slot : reading.m_slots) {
        take(slot.m_ptStart, RadiusOf(reading, slot.m_nTool));
        take(slot.m_ptEnd, RadiusOf(reading, slot.m_nTool));
    }
    for (const CFileRoute& route : reading.m_routes)
        for (uint32_t i = 0; i < route.m_nPointCount; ++i)
            take(reading.m_routePoints[route.m_nFirstPoint + i].m_pt,
                 route.m_bCut ? RadiusOf(reading, route.m_nTool) : 0.0);

    CPicturePlacement placement;
    if (!(minX <= maxX) || width <= 0 || height <= 0)
        return placement;
    const int marginX = MarginOf(width), marginY = MarginOf(height);
    const double roomX = width - 2 * marginX, roomY = height - 2 * marginY;
    const double spanX = maxX - minX, spanY = maxY - minY;
    double scale = std::min(spanX > 0.0 ? roomX / spanX : inf, spanY > 0.0 ? roomY / spanY : inf);
    if (!std::isfinite(scale) || !(scale > 0.0))
        scale = std::min(roomX, roomY); // a point: a millimetre across the picture
    placement.m_bEmpty = false;
    placement.m_dScale = scale;
    placement.m_dMinX = minX;
    placement.m_dMinY = minY;
    placement.m_dLeft = marginX + (roomX - spanX * scale) / 2.0;
    placement.m_dBottom = height - marginY - (roomY - spanY * scale) / 2.0;
    return placement;
}

void DrawReadingPicture(CBitmap& bitmap, const CExcellonReading& reading, const std::vector<CPathPoint>* path,
                        const CPictureSelection& selection)
{
    CDC dc;
    dc.CreateMemoryDC();
    CBitmap* pOldBitmap = dc.SelectObject(&bitmap);
    dc.FillSolidRect(CRect(0, 0, bitmap.Width(), bitmap.Height()), kPictureBackground);
    const CPicturePlacement at = PlacePicture(reading, bitmap.Width(), bitmap.Height());
    if (at.m_bEmpty) {
        dc.SelectObject(pOldBitmap);
        return;
    }
    const double s = at.m_dScale;
    auto colorOf = [&](int32_t tool) { return tool == selection.m_nTool ? kPictureSelectedTool : kPictureHole; };
    auto stroke = [&](const CDrillPoint& a, const CDrillPoint& b, int32_t tool) {
        FillStroke(bitmap, at.X(a.x), at.Y(a.y), at.X(b.x), at.Y(b.y), RadiusOf(reading, tool) * s, colorOf(tool));
    };

    // What is cut: routes and slots, then the holes over them.
    for (const CFileRoute& route : reading.m_routes)
        for (uint32_t i = 1; route.m_bCut && i < route.m_nPointCount; ++i)
            stroke(reading.m_routePoints[route.m_nFirstPoint + i - 1].m_pt,
                   reading.m_routePoints[route.m_nFirstPoint + i].m_pt, route.m_nTool);
    for (const CFileSlot& slot : reading.m_slots)
        stroke(slot.m_ptStart, slot.m_ptEnd, slot.m_nTool);
    CDrawnHoles drawn;
    for (const CFileHole& hole : reading.m_holes) {
        const COLORREF color = colorOf(hole.m_nTool);
        if (!drawn.Drawn(hole, color))
            FillDisc(bitmap, at.X(hole.m_dX), at.Y(hole.m_dY), RadiusOf(reading, hole.m_nTool) * s, color);
    }

    // The path over them, from the first position on; the selected hole
    // found on the way is drawn last, over the path.
    CPen pen(PS_SOLID, 1, kPicturePath);
    CPen* pOldPen = dc.SelectObject(&pen);
    size_t i = 0;
    int64_t selectedSeen = 0;
    bool selectedFound = false;
    CDrillPoint selected;
    ForEachPosition(reading, [&](const CDrillPoint& own, int64_t hole, int32_t tool) {
        const CDrillPoint p = path ? CDrillPoint((*path)[i]) : own;
        const int x = PixelOf(at.X(p.x)), y = PixelOf(at.Y(p.y));
        if (i++ == 0)
            dc.MoveTo(x, y);
        else
            dc.LineTo(x, y);
        if (hole >= 0 && tool == selection.m_nTool && tool >= 0 && selectedSeen++ == selection.m_nHole) {
            selectedFound = true;
            selected = p;
        }
    });
    dc.SelectObject(pOldPen);
    if (selectedFound)
        FillDisc(bitmap, at.X(selected.x), at.Y(selected.y), RadiusOf(reading, selection.m_nTool) * s,
                 kPictureSelectedHole);
    dc.SelectObject(pOldBitmap);
}
