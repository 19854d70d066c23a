#include "platform/Raster.h"

#include <algorithm>

namespace {

int g_nLivePens = 0;

// Pixels are held as 0xFFRRGGBB, colours as 0x00BBGGRR.
uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

COLORREF FromPixel(uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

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
bool ClipLine(const LineSteps& line, int64_t majorSize, int64_t minorSize, int64_t& first,
              int64_t& last, int64_t& k, int64_t& r)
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

int CPen::LiveCount() { return g_nLivePens; }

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

COLORREF CDC::SetBkColor(COLORREF color)
{
    const COLORREF before = m_crBack;
    m_crBack = color;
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
    const int64_t dx = int64_t(x) - from.x;
    const int64_t dy = int64_t(y) - from.y;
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

    const int64_t width = m_pBitmap->Width();
    const int64_t height = m_pBitmap->Height();
    const int64_t majorSize = xMajor ? width : height;
    const int64_t minorSize = xMajor ? height : width;

    // Steps 0 .. n - 1 are drawn. Every step lies between the two ends, so
    // when both are inside no clipping is needed (the common case).
    int64_t first = 0, last = line.n - 1, k = 0, r = line.n;
    const bool inside = from.x >= 0 && from.x < width && from.y >= 0 && from.y < height &&
                        x >= 0 && x < width && y >= 0 && y < height;
    if (!inside && !ClipLine(line, majorSize, minorSize, first, last, k, r))
        return;

    // Walk the visible steps; r is the remainder of k's division.
    const int64_t twoN = 2 * line.n, twoM = 2 * line.m;
    const int64_t aStep = xMajor ? line.da : line.da * width;
    const int64_t bStep = xMajor ? line.db * width : line.db;
    const int64_t a = line.a0 + line.da * first;
    const int64_t b = line.b0 + line.db * k;
    uint32_t* bits = m_pBitmap->Bits();
    // An index, not a pointer: after the last step it may point outside.
    int64_t at = xMajor ? b * width + a : a * width + b;
    const uint32_t ink = ToPixel(m_pPen->GetColor());
    const uint32_t gap = ToPixel(m_crBack);
    const bool dotted = m_pPen->GetStyle() == PS_DOT;
    int phase = static_cast<int>(first % kDotPeriod);
    for (int64_t i = first; i <= last; ++i) {
        bits[at] = (!dotted || phase < kDotOn) ? ink : gap;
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
