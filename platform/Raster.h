// A small raster of our own: a memory device context drawing into a 32-bit
// pixel buffer with the few operations the layout preview uses. Every
// picture is exact and can be checked pixel by pixel without a display.
//
// Coordinates are pixels, x to the right and y downwards, (0, 0) the
// top-left pixel. Every write is clipped to the bitmap; coordinates may be
// any int, and nothing costs time for the parts that lie outside.
#pragma once

#include <cstdint>
#include <vector>

// The colour and pen names are the Win32 API's, with its values and types,
// so that this header can stand beside <windows.h>, which defines them too
// (as macros, hence the guards).

// A colour as 0x00BBGGRR.
#ifdef _WIN32
typedef unsigned long COLORREF; // the system's DWORD
#else
typedef uint32_t COLORREF;
#endif

#ifndef RGB
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
#endif
#ifndef GetRValue
constexpr int GetRValue(COLORREF c)
{
    return c & 0xFF;
}
constexpr int GetGValue(COLORREF c)
{
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(COLORREF c)
{
    return (c >> 16) & 0xFF;
}
#endif

// Pen styles.
#ifndef PS_SOLID
enum { PS_SOLID = 0, PS_DOT = 2 };
#endif

struct CPoint {
    int x = 0;
    int y = 0;
    CPoint() = default;
    CPoint(int x, int y) : x(x), y(y) {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

// A rectangle that holds its left and top edges but not its right and
// bottom ones: it covers right - left columns and bottom - top rows.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    CRect() = default;
    CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Adds l and t to left and top, subtracts r and b from right and bottom.
    void DeflateRect(int l, int t, int r, int b);
    void DeflateRect(int x, int y) { DeflateRect(x, y, x, y); }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// A pen of width 1, solid or dotted. A dotted pen draws 3 pixels, leaves 3
// pixels in the background colour, and so on, counted in steps along the
// line's longer axis from the line's start point; every LineTo starts the
// pattern afresh. Only pens made with a style count as live pens.
class CPen
{
public:
    CPen() = default;
    CPen(int nStyle, int nWidth, COLORREF crColor);
    CPen(const CPen&) = delete;
    CPen& operator=(const CPen&) = delete;
    ~CPen();

    bool IsCreated() const { return m_bCreated; }
    int GetStyle() const { return m_nStyle; }
    COLORREF GetColor() const { return m_crColor; }

    // Number of created pens that exist now: a pen that outlives its use
    // shows up here.
    static int LiveCount();

private:
    bool m_bCreated = false;
    int m_nStyle = PS_SOLID;
    COLORREF m_crColor = 0;
};

// A bitmap of width x height pixels, each 0xFFRRGGBB in memory (the layout of
// a 32-bit screen-compatible bitmap, alpha opaque), rows top to bottom with no
// padding. A new bitmap is black.
class CBitmap
{
public:
    // Creates the pixels; false (and no bitmap) for negative sizes or more
    // than 2^28 pixels.
    bool Create(int nWidth, int nHeight);
    bool IsCreated() const { return m_bCreated; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    const uint32_t* Bits() const { return m_pixels.data(); }
    uint32_t* Bits() { return m_pixels.data(); }
    // The colour of one pixel, which must lie inside the bitmap.
    COLORREF GetPixel(int x, int y) const;

private:
    bool m_bCreated = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint32_t> m_pixels;
};

// A memory device context. It draws into the selected bitmap (none at first:
// drawing then has no effect) with the selected pen (at first a black solid
// pen of its own), in opaque background mode.
class CDC
{
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    bool CreateMemoryDC();
    bool IsCreated() const { return m_bCreated; }

    // Each returns the object held before.
    CBitmap* SelectObject(CBitmap* pBitmap);
    CPen* SelectObject(CPen* pPen);
    CPen* GetCurrentPen() const { return m_pPen; }
    CBitmap* GetCurrentBitmap() const { return m_pBitmap; }

    // Paints the rectangle opaquely (left and top edges included, right and
    // bottom excluded; an empty or inverted rectangle paints nothing) and
    // leaves the background colour set to the colour.
    void FillSolidRect(const CRect& rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);

    // Inline: the preview sets it once per hole.
    COLORREF SetBkColor(COLORREF color)
    {
        const COLORREF before = m_crBack;
        m_crBack = color;
        return before;
    }
    COLORREF GetBkColor() const { return m_crBack; }

    CPoint MoveTo(int x, int y);
    CPoint GetCurrentPosition() const { return m_ptCurrent; }

    // Draws from the current position towards (x, y) with the selected pen,
    // leaving (x, y) itself undrawn, and makes (x, y) the current position.
    // Steps along the longer axis (x when the spans are equal); the shorter
    // coordinate at step i of n is the start's plus round(i * span / n), with
    // halves rounded away from the start.
    void LineTo(int x, int y);

private:
    void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color);

    bool m_bCreated = false;
    CPen m_penDefault;
    CBitmap* m_pBitmap = nullptr;
    CPen* m_pPen = nullptr;
    COLORREF m_crBack = RGB(255, 255, 255);
    CPoint m_ptCurrent;
};
