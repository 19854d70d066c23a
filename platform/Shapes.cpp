#include "platform/Shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixels are held as 0xFFRRGGBB, colours as 0x00BBGGRR.
uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | uint32_t(GetBValue(c));
}

// A closed span [lo, hi] of x at one row; empty when lo > hi.
struct Span {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool Empty() const { return !(lo <= hi); }
    void Join(const Span& other)
    {
        if (other.Empty())
            return;
        lo = std::min(lo, other.lo);
        hi = std::max(hi, other.hi);
    }
};

Span DiscSpan(double cx, double cy, double radius, double rowCentre)
{
    Span span;
    const double dy = rowCentre - cy;
    const double left = radius * radius - dy * dy;
    if (left >= 0.0) {
        const double half = std::sqrt(left);
        span.lo = cx - half;
        span.hi = cx + half;
    }
    return span;
}

// Narrows `span` (of u) to where lo <= a * u + b <= hi.
void Constrain(Span& span, double a, double b, double lo, double hi)
{
    if (a == 0.0) {
        if (b < lo || b > hi)
            span = Span();
        return;
    }
    double from = (lo - b) / a, to = (hi - b) / a;
    if (a < 0.0)
        std::swap(from, to);
    span.lo = std::max(span.lo, from);
    span.hi = std::min(span.hi, to);
}

// Fills, for every row y from `top` to `bottom` (clipped), the pixels whose
// centres lie in spanAt(y + 0.5).
template <class SpanAt> void FillRows(CBitmap& bitmap, double top, double bottom, COLORREF color, SpanAt&& spanAt)
{
    const int width = bitmap.Width(), height = bitmap.Height();
    if (width <= 0 || height <= 0 || !(top <= bottom))
        return;
    // Row y is in when y + 0.5 lies in [top, bottom].
    const double first = std::max(std::ceil(top - 0.5), 0.0);
    const double last = std::min(std::floor(bottom - 0.5), double(height - 1));
    if (first > last)
        return;
    const uint32_t pixel = ToPixel(color);
    for (int y = int(first); y <= int(last); ++y) {
        const Span span = spanAt(y + 0.5);
        if (span.Empty())
            continue;
        // Pixel x is in when x + 0.5 lies in the span.
        const double from = std::max(std::ceil(span.lo - 0.5), 0.0);
        const double to = std::min(std::floor(span.hi - 0.5), double(width - 1));
        if (from > to)
            continue;
        uint32_t* row = bitmap.Bits() + size_t(y) * size_t(width);
        std::fill(row + size_t(from), row + size_t(to) + 1, pixel);
    }
}

void FillPixelAt(CBitmap& bitmap, double x, double y, COLORREF color)
{
    if (x >= 0.0 && y >= 0.0 && x < bitmap.Width() && y < bitmap.Height())
        bitmap.Bits()[size_t(y) * size_t(bitmap.Width()) + size_t(x)] = ToPixel(color);
}

} // namespace

void FillDisc(CBitmap& bitmap, double cx, double cy, double radius, COLORREF color)
{
    // Every point of a pixel lies within 1/sqrt(2) of its centre: below that
    // radius a disc may hold no centre.
    if (!(radius >= 0.7072)) {
        FillPixelAt(bitmap, cx, cy, color);
        return;
    }
    FillRows(bitmap, cy - radius, cy + radius, color,
             [&](double rowCentre) { return DiscSpan(cx, cy, radius, rowCentre); });
}

void FillStroke(CBitmap& bitmap, double x0, double y0, double x1, double y1, double radius, COLORREF color)
{
    radius = std::max(radius, 0.5);
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0.0) {
        FillDisc(bitmap, x0, y0, radius, color);
        return;
    }
    const double reach = radius * std::sqrt(length2);
    // The stroke is convex and the union of its end discs and the band
    // between them, so each row's span is the hull of theirs. In the band,
    // with u = x - x0 and v = y - y0: 0 <= u dx + v dy <= |d|^2 (between
    // the ends) and |dx v - dy u| <= radius |d| (near the line).
    FillRows(bitmap, std::min(y0, y1) - radius, std::max(y0, y1) + radius, color, [&](double rowCentre) {
        const double v = rowCentre - y0;
        Span band;
        band.lo = -std::numeric_limits<double>::infinity();
        band.hi = std::numeric_limits<double>::infinity();
        Constrain(band, dx, v * dy, 0.0, length2);
        Constrain(band, -dy, dx * v, -reach, reach);
        Span span;
        if (!band.Empty()) {
            span.lo = x0 + band.lo;
            span.hi = x0 + band.hi;
        }
        span.Join(DiscSpan(x0, y0, radius, rowCentre));
        span.Join(DiscSpan(x1, y1, radius, rowCentre));
        return span;
    });
}
