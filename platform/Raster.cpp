#include "platform/Raster.h"

#include <algorithm>
#include <cstddef>

namespace {

int g_nLivePens = 0;

// Pixels are held as 0xFFRRGGBB, colours as 0x00BBGGRR.
uint32_t ToPixel(COLORREF c)
{
    // 0x00BBGGRR byte-swapped is 0xRRGGBB00.
    return 0xFF000000u | (__builtin_bswap32(c) >> 8);
}

COLORREF FromPixel(uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int64_t Abs64(int64_t v)
{
    return v < 0 ? -v : v;
}

// Steps of a dotted pen: 3 drawn, 3 in the background colour.
constexpr int kDotOn = 3;
constexpr int kDotPeriod = 6;

// One line of n steps along the major axis, m along the minor one (m <= n).
// Step i lies at major a0 + da * i and minor b0 + db * k(i), where
// k(i) = floor((2 * i * m + n) / (2 * n)): round(i * m / n), halves up.
struct LineSteps {
    int64_t a0, b0;
    int da, db;
    int64_t n, m;

    int64_t K(int64_t i) const
    {
        // 2 * i * m reaches 2^65 for the widest int lines: 128-bit product.
        const __int128 num = static_cast<__int128>(2) * i * m + n;
        return static_cast<int64_t>(num / (2 * static_cast<__int128>(n)));
    }

    // Smallest i in [lo, hi] with k(i) >= target (k never decreases), or hi + 1.
    int64_t FirstWithKAtLeast(int64_t target, int64_t lo, int64_t hi) const
    {
        int64_t end = hi + 1;
        while (lo < end) {
            const int64_t mid = lo + (end - lo) / 2;
            if (K(mid) >= target)
                end = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
};

// Step range [first, last] for which start + step * i lies in [0, size).
void ClipAxis(int64_t start, int step, int64_t size, int64_t& first, int64_t& last)
{
    if (step > 0) {
        first = std::max(first, -start);
        last = std::min(last, size - 1 - start);
    } else {
        first = std::max(first, start - (size - 1));
        last = std::min(last, start);
    }
}

// Narrows the steps [first, last] of a line to those inside a major x minor
// sized bitmap; gives k and its remainder r at the new first step. False when
// no step is inside. Costs a few binary searches, whatever the line's length.
bool ClipLine(const LineSteps& line, int64_t majorSize, int64_t minorSize, int64_t& first, int64_t& last, int64_t& k,
              int64_t& r)
{
    ClipAxis(line.a0, line.da, majorSize, first, last);
    if (first > last)
        return false;
    // The minor coordinate is inside for k in [kLo, kHi].
    int64_t kLo = 0, kHi = line.m;
    ClipAxis(line.b0, line.db, minorSize, kLo, kHi);
    if (kLo > kHi)
        return false;
    first = line.FirstWithKAtLeast(kLo, first, last);
    last = line.FirstWithKAtLeast(kHi + 1, first, last) - 1;
    if (first > last)
        return false;
    k = line.K(first);
    r = static_cast<int64_t>((static_cast<__int128>(2) * first * line.m + line.n) -
                             static_cast<__int128>(2) * line.n * k);
    return true;
}

// Any line, clipped to the bitmap: only its visible steps are walked. Kept
// out of line so that the common inside line pays nothing for its frame.
[[gnu::noinline]] void DrawClippedLine(uint32_t* bits, int64_t width, int64_t height, CPoint from, CPoint to,
                                       uint32_t ink, uint32_t gap)
{
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const bool xMajor = Abs64(dx) >= Abs64(dy);
    LineSteps line;
    line.a0 = xMajor ? from.x : from.y;
    line.b0 = xMajor ? from.y : from.x;
    line.da = (xMajor ? dx : dy) < 0 ? -1 : 1;
    line.db = (xMajor ? dy : dx) < 0 ? -1 : 1;
    line.n = std::max(Abs64(dx), Abs64(dy));
    line.m = std::min(Abs64(dx), Abs64(dy));
    if (line.n == 0)
        return; // the end pixel is the only one, and it stays undrawn

    // Steps 0 .. n - 1 are drawn.
    int64_t first = 0, last = line.n - 1, k = 0, r = line.n;
    if (!ClipLine(line, xMajor ? width : height, xMajor ? height : width, first, last, k, r))
        return;

    // Walk the visible steps; r is the remainder of k's division.
    const int64_t twoN = 2 * line.n, twoM = 2 * line.m;
    const int64_t aStep = xMajor ? line.da : line.da * width;
    const int64_t bStep = xMajor ? line.db * width : line.db;
    const int64_t a = line.a0 + line.da * first;
    const int64_t b = line.b0 + line.db * k;
    // An index, not a pointer: after the last step it may point outside.
    int64_t at = xMajor ? b * width + a : a * width + b;
    int phase = static_cast<int>(first % kDotPeriod);
    for (int64_t i = first; i <= last; ++i) {
        bits[at] = phase < kDotOn ? ink : gap;
        if (++phase == kDotPeriod)
            phase = 0;
        at += aStep;
        r += twoM;
        if (r >= twoN) {
            r -= twoN;
            at += bStep;
        }
    }
}

// Fraction bits of WalkInside's fixed-point minor coordinate.
constexpr int kFractionBits = 32;

// Steps 0 .. n - 1 of a line, from p, the start pixel, along the major axis;
// step i lies k(i) minor steps off it, k(i) = floor((2im + n) / 2n) as in
// LineSteps. k(i) is taken as the integer part of acc(i) = 1/2 + i * slope,
// in 32.32 fixed point, with slope = m / n rounded up: acc(i) is exactly
// (2im + n) / 2n, or above it by less than i units of 2^-32. That quotient is
// a multiple of 1 / 2n, so while 2n * n <= 2^32 the excess never reaches the
// next integer and the integer part is exactly k(i). Each pixel comes from its
// own acc(i), so no step waits for the previous one's carry. The dotted
// pattern's phase is counted, not divided out; a solid pen has gap == ink.
template <bool kDotted>
void WalkInside(uint32_t* p, ptrdiff_t majorStep, ptrdiff_t minorStep, int n, int m, uint32_t ink, uint32_t gap)
{
    static_assert(2 * kDotOn == kDotPeriod, "dashes and gaps are equally long");
    const uint64_t slope = ((uint64_t(m) << kFractionBits) + n - 1) / n;
    uint64_t acc = uint64_t(1) << (kFractionBits - 1);
    uint32_t colour = ink;
    int run = kDotOn; // steps left in the current dash or gap
    for (const uint32_t* end = p + n * majorStep; p != end; p += majorStep) {
        p[ptrdiff_t(acc >> kFractionBits) * minorStep] = colour;
        if (kDotted && --run == 0) {
            run = kDotOn;
            colour ^= ink ^ gap;
        }
        acc += slope;
    }
}

// A line whose two ends both lie inside the bitmap, drawn through pixel
// pointers without clipping: every step lies between the two ends (the major
// coordinate runs from start to end, k(i) from 0 to m), so every pixel it
// writes, and every pointer it forms, is inside the bitmap.
void DrawInsideLine(uint32_t* bits, int width, int height, CPoint from, CPoint to, uint32_t ink, uint32_t gap)
{
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int n = xMajor ? adx : ady, m = xMajor ? ady : adx;
    if (n == 0)
        return; // the end pixel is the only one, and it stays undrawn
    if (int64_t(2) * n * n > (int64_t(1) << kFractionBits)) {
        // Too long for WalkInside's fraction bits (over 46340 steps).
        DrawClippedLine(bits, width, height, from, to, ink, gap);
        return;
    }
    const ptrdiff_t xStep = dx < 0 ? -1 : 1, yStep = dy < 0 ? -ptrdiff_t(width) : width;
    const ptrdiff_t majorStep = xMajor ? xStep : yStep, minorStep = xMajor ? yStep : xStep;
    uint32_t* p = bits + ptrdiff_t(from.y) * width + from.x;
    if (m == 0 && xMajor && gap == ink) { // a solid row
        std::fill(dx < 0 ? p - n + 1 : p, dx < 0 ? p + 1 : p + n, ink);
        return;
    }
    if (gap == ink)
        WalkInside<false>(p, majorStep, minorStep, n, m, ink, gap);
    else
        WalkInside<true>(p, majorStep, minorStep, n, m, ink, gap);
}

} // namespace

void CRect::DeflateRect(int l, int t, int r, int b)
{
    left += l;
    top += t;
    right -= r;
    bottom -= b;
}

CPen::CPen(int nStyle, int nWidth, COLORREF crColor)
    : m_bCreated(true), m_nStyle(nStyle == PS_DOT ? PS_DOT : PS_SOLID), m_crColor(crColor)
{
    (void)nWidth; // every pen is one pixel wide
    ++g_nLivePens;
}

CPen::~CPen()
{
    if (m_bCreated)
        --g_nLivePens;
}

int CPen::LiveCount()
{
    return g_nLivePens;
}

bool CBitmap::Create(int nWidth, int nHeight)
{
    const int64_t pixels = static_cast<int64_t>(nWidth) * nHeight;
    if (nWidth < 0 || nHeight < 0 || pixels > (int64_t(1) << 28))
        return false;
    m_pixels.assign(static_cast<size_t>(pixels), ToPixel(RGB(0, 0, 0)));
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bCreated = true;
    return true;
}

COLORREF CBitmap::GetPixel(int x, int y) const
{
    return FromPixel(m_pixels[static_cast<size_t>(y) * m_nWidth + x]);
}

CDC::CDC() : m_pPen(&m_penDefault) {}

bool CDC::CreateMemoryDC()
{
    m_bCreated = true;
    return true;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    CBitmap* before = m_pBitmap;
    m_pBitmap = pBitmap;
    return before;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    CPen* before = m_pPen;
    m_pPen = pPen;
    return before;
}

CPoint CDC::MoveTo(int x, int y)
{
    const CPoint before = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    return before;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color)
{
    Fill(rect.left, rect.top, rect.right, rect.bottom, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // The preview's 3 x 3 squares, when inside the bitmap, are written
    // directly: the same pixels as Fill's, without its clipping.
    if (cx == 3 && cy == 3 && m_pBitmap && m_pBitmap->IsCreated() && x >= 0 && y >= 0 && x <= m_pBitmap->Width() - 3 &&
        y <= m_pBitmap->Height() - 3) {
        m_crBack = color;
        const uint32_t pixel = ToPixel(color);
        const ptrdiff_t width = m_pBitmap->Width();
        uint32_t* row = m_pBitmap->Bits() + y * width + x;
        for (int i = 0; i < 3; ++i, row += width)
            row[0] = row[1] = row[2] = pixel;
        return;
    }
    Fill(x, y, int64_t(x) + cx, int64_t(y) + cy, color);
}

void CDC::Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color)
{
    m_crBack = color;
    if (!m_pBitmap || !m_pBitmap->IsCreated())
        return;
    const int64_t w = m_pBitmap->Width();
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min(right, w);
    bottom = std::min<int64_t>(bottom, m_pBitmap->Height());
    if (left >= right || top >= bottom)
        return;
    const uint32_t pixel = ToPixel(color);
    uint32_t* bits = m_pBitmap->Bits();
    for (int64_t y = top; y < bottom; ++y)
        std::fill(bits + y * w + left, bits + y * w + right, pixel);
}

void CDC::LineTo(int x, int y)
{
    const CPoint from = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    if (!m_pBitmap || !m_pBitmap->IsCreated() || !m_pPen)
        return;
    const int width = m_pBitmap->Width();
    const int height = m_pBitmap->Height();
    const uint32_t ink = ToPixel(m_pPen->GetColor());
    const uint32_t gap = m_pPen->GetStyle() == PS_DOT ? ToPixel(m_crBack) : ink;
    // As unsigned, a negative coordinate is too large: one test per coordinate.
    const bool inside = unsigned(from.x) < unsigned(width) && unsigned(x) < unsigned(width) &&
                        unsigned(from.y) < unsigned(height) && unsigned(y) < unsigned(height);
    if (inside)
        DrawInsideLine(m_pBitmap->Bits(), width, height, from, CPoint(x, y), ink, gap);
    else
        DrawClippedLine(m_pBitmap->Bits(), width, height, from, CPoint(x, y), ink, gap);
}
