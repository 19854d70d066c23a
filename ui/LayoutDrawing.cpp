#include "ui/LayoutDrawing.h"

#include <climits>
#include <cmath>

namespace {

// Pixel sums are formed in 64 bits and brought back into int by saturation,
// so that boxes near the limits of a double still draw what fits.
int SaturateToInt(int64_t v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Half of n, rounded toward minus infinity (a right shift by one).
int64_t Halve(int64_t n)
{
    return n >= 0 ? n / 2 : -((1 - n) / 2);
}

// A hole's centre: saturated one short of INT_MIN, so the square's corner
// (one pixel up and left) is an int too.
int HoleCoordinate(int origin, double offset)
{
    const int v = SaturateToInt(int64_t(origin) + TruncToInt(offset));
    return v == INT_MIN ? INT_MIN + 1 : v;
}

} // namespace

int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0)
        return INT_MAX;
    if (v <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(v);
}

LayoutPlacement PlaceLayout(const CRect& rcClient, const CDrillData& job)
{
    LayoutPlacement placement;
    // Both comparisons strict: a box without width or height has no area.
    if (!(job.m_ptMax.x > job.m_ptMin.x && job.m_ptMax.y > job.m_ptMin.y))
        return placement;
    const int64_t w = int64_t(rcClient.Width()) - 2 * kLayoutMargin;
    const int64_t h = int64_t(rcClient.Height()) - 2 * kLayoutMargin;
    // A client rectangle no wider or higher than its two margins leaves no
    // room: the scale would be negative or zero and mirror the points over
    // the margin.
    if (w <= 0 || h <= 0)
        return placement;
    const double dx = job.m_ptMax.x - job.m_ptMin.x;
    const double dy = job.m_ptMax.y - job.m_ptMin.y;
    const double sx = static_cast<double>(w) / dx;
    const double sy = static_cast<double>(h) / dy;
    int64_t ox = 0, oy = 0;
    if (sx > sy) { // relatively tall: the y scale, centred horizontally
        placement.scale = sy;
        ox = Halve(w - TruncToInt(dx * sy));
    } else { // relatively wide, or equal scales: centred vertically
        placement.scale = sx;
        oy = Halve(h - TruncToInt(dy * sx));
    }
    // A span so small that the scale overflows to infinity (below about
    // 1e-305 mm) is drawn like one without width or height: there is no
    // finite picture of it.
    if (!std::isfinite(placement.scale))
        return LayoutPlacement();
    const int64_t inset = kLayoutMargin;
    placement.area = CRect(SaturateToInt(rcClient.left + inset + ox), SaturateToInt(rcClient.top + inset + oy),
                           SaturateToInt(rcClient.right - inset - ox), SaturateToInt(rcClient.bottom - inset - oy));
    placement.hasArea = true;
    return placement;
}

void RenderLayout(CDC& dc, const CRect& rcClient, const CDrillData& job)
{
    dc.FillSolidRect(rcClient, kMarginColor); // erases the previous picture
    const LayoutPlacement placement = PlaceLayout(rcClient, job);
    if (!placement.hasArea)
        return;
    const CRect& area = placement.area;
    const double s = placement.scale;
    dc.FillSolidRect(area, kAreaColor);

    CPen penSolid(PS_SOLID, 1, kSolidPenColor);
    CPen penDotted(PS_DOT, 1, kDottedPenColor);
    CPen* pOldPen = nullptr;
    bool selectedAny = false;

    // One polyline for the whole job, from the area's corner.
    dc.MoveTo(area.left, area.top);
    for (int i = job.GetSize() - 1; i >= 0; --i) {
        const CDrillTool* tool = job.GetTool(i);
        if (tool->GetSize() == 0)
            continue;
        const bool selTool = i == job.m_nSelTool;
        CPen* before = dc.SelectObject(selTool ? &penDotted : &penSolid);
        if (!selectedAny) {
            pOldPen = before;
            selectedAny = true;
        }
        const COLORREF toolColor = selTool ? kSelToolPointColor : kPointColor;
        for (int j = tool->GetSize() - 1; j >= 0; --j) {
            const CDrillPoint p = tool->GetAt(j);
            const int x = HoleCoordinate(area.left, (p.x - job.m_ptMin.x) * s);
            const int y = HoleCoordinate(area.top, (p.y - job.m_ptMin.y) * s);
            const COLORREF color = selTool && j == job.m_nSelPoint ? kSelPointColor : toolColor;
            // The square first, so the line arriving at it lies on top.
            dc.FillSolidRect(x - 1, y - 1, 3, 3, color);
            dc.SetBkColor(kAreaColor); // the dotted pen's gaps
            dc.LineTo(x, y);
        }
    }
    if (selectedAny)
        dc.SelectObject(pOldPen);
    // The pens are released here, after the device context got its own back.
}
