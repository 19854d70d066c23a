// The raster against a plain model of its rules, on many random lines and
// fills: whichever way the raster takes (lines inside the bitmap, clipped
// lines, rows, long lines, the 3 x 3 squares), every pixel must be the model's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Raster.h"
#include "tests/support/TestCases.h"

namespace {

constexpr COLORREF kPaper = RGB(1, 2, 3);

// A picture as colours, row by row, with the raster's clipping: writes
// outside are dropped.
struct Model {
    int width, height;
    std::vector<COLORREF> pixels;
    Model(int w, int h) : width(w), height(h), pixels(size_t(w) * h, kPaper) {}
    void Set(int64_t x, int64_t y, COLORREF c)
    {
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[size_t(y) * width + size_t(x)] = c;
    }
    // Steps 0 .. n - 1 along the longer axis (x when the spans are equal); the
    // other coordinate at step i is the start's plus round(i * m / n), halves
    // away from the start; dotted: steps 0, 1, 2 ink, 3, 4, 5 gap, and so on.
    void Line(CPoint from, CPoint to, COLORREF ink, COLORREF gap, bool dotted)
    {
        const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
        const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        const int64_t n = std::max(adx, ady), m = std::min(adx, ady);
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t k = (2 * i * m + n) / (2 * n);
            const int64_t x = from.x + sx * (adx >= ady ? i : k);
            const int64_t y = from.y + sy * (adx >= ady ? k : i);
            Set(x, y, dotted && i % 6 >= 3 ? gap : ink);
        }
    }
    void Fill(int64_t x, int64_t y, int64_t cx, int64_t cy, COLORREF c)
    {
        for (int64_t v = y; v < y + cy; ++v)
            for (int64_t u = x; u < x + cx; ++u)
                Set(u, v, c);
    }
};

struct Canvas {
    CBitmap bitmap;
    CDC dc;
    Canvas(int w, int h)
    {
        EXPECT_TRUE(bitmap.Create(w, h));
        dc.CreateMemoryDC();
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, kPaper);
    }
    // The first pixel that differs from the model's, as "x,y", or "".
    std::string FirstDifference(const Model& model) const
    {
        for (int y = 0; y < model.height; ++y)
            for (int x = 0; x < model.width; ++x)
                if (bitmap.GetPixel(x, y) != model.pixels[size_t(y) * model.width + x])
                    return std::to_string(x) + "," + std::to_string(y);
        return "";
    }
};

// A coordinate for an axis of the given size: often on a border or just
// beyond it, else inside or anywhere from a few pixels before to a few after.
int Coordinate(std::mt19937& rng, int size)
{
    switch (rng() % 8) {
    case 0:
        return 0;
    case 1:
        return size - 1;
    case 2:
        return size;
    case 3:
        return -1;
    case 4:
    case 5:
        return int(rng() % size);
    default:
        return int(rng() % (size + 8)) - 4;
    }
}

COLORREF RandomColour(std::mt19937& rng)
{
    return rng() & 0xFFFFFF;
}

struct LineModelCase : NamedCase {
    int width, height;
    int lines;
};

class RasterLineModel : public testing::TestWithParam<LineModelCase>
{};

// Random polylines of solid and dotted pieces, with every kind of end:
// inside, on a border, beyond it; all directions; rows and columns.
TEST_P(RasterLineModel, EveryPixelIsTheModels)
{
    const LineModelCase& c = GetParam();
    std::mt19937 rng(12345);
    Canvas canvas(c.width, c.height);
    Model model(c.width, c.height);
    int inside = 0, clipped = 0;
    CPoint at(Coordinate(rng, c.width), Coordinate(rng, c.height));
    canvas.dc.MoveTo(at.x, at.y);
    for (int line = 0; line < c.lines; ++line) {
        CPoint to(Coordinate(rng, c.width), Coordinate(rng, c.height));
        if (rng() % 6 == 0)
            to.y = at.y; // a row
        else if (rng() % 6 == 0)
            to.x = at.x; // a column
        const bool dotted = rng() % 2 == 0;
        const COLORREF ink = RandomColour(rng);
        const COLORREF gap = rng() % 8 == 0 ? ink : RandomColour(rng);
        CPen pen(dotted ? PS_DOT : PS_SOLID, 1, ink);
        canvas.dc.SelectObject(&pen);
        canvas.dc.SetBkColor(gap);
        canvas.dc.LineTo(to.x, to.y);
        model.Line(at, to, ink, gap, dotted);
        const bool bothInside = at.x >= 0 && at.x < c.width && at.y >= 0 && at.y < c.height && to.x >= 0 &&
                                to.x < c.width && to.y >= 0 && to.y < c.height;
        ++(bothInside ? inside : clipped);
        ASSERT_EQ(canvas.dc.GetCurrentPosition(), to);
        ASSERT_EQ(canvas.FirstDifference(model), "") << "line " << line << " (" << at.x << "," << at.y << ")-(" << to.x
                                                     << "," << to.y << ")" << (dotted ? " dotted" : " solid");
        at = to;
    }
    // Both ways of drawing were taken, many times.
    EXPECT_GT(inside, c.lines / 20);
    EXPECT_GT(clipped, c.lines / 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, RasterLineModel,
                         testing::Values(LineModelCase{"Square", 41, 41, 3000}, LineModelCase{"Wide", 97, 13, 2000},
                                         LineModelCase{"Tall", 13, 97, 2000}, LineModelCase{"Row", 64, 1, 500},
                                         LineModelCase{"Column", 1, 64, 500}, LineModelCase{"Pixel", 1, 1, 100}),
                         CaseName());

// Lines of tens of thousands of steps, on both sides of 46340 steps, where
// the raster changes its way of stepping; strips keep the bitmaps small. The
// first lines are ones that 32-bit fixed-point stepping gets wrong (a pixel
// one row off near their end): (0, 0) to (48319, 8) and to (49013, 7).
TEST(RasterLongLineModel, EveryPixelIsTheModels)
{
    constexpr int kLong = 50000, kShort = 9;
    const std::vector<std::array<int, 4>> hard = {{0, 48319, 0, 8}, {0, 49013, 0, 7}};
    std::mt19937 rng(777);
    for (const bool wide : {true, false}) {
        const int w = wide ? kLong : kShort, h = wide ? kShort : kLong;
        Canvas canvas(w, h);
        Model model(w, h);
        for (size_t line = 0; line < 40 + hard.size(); ++line) {
            const bool isHard = line < hard.size();
            const int from = isHard ? hard[line][0] : int(rng() % 5000);
            const int to = isHard ? hard[line][1] : kLong - 1 - int(rng() % 5000);
            const int minor0 = isHard ? hard[line][2] : int(rng() % kShort);
            const int minor1 = isHard ? hard[line][3] : int(rng() % kShort);
            const bool reverse = !isHard && rng() % 2 == 0;
            CPoint a = wide ? CPoint(from, minor0) : CPoint(minor0, from);
            CPoint b = wide ? CPoint(to, minor1) : CPoint(minor1, to);
            if (reverse)
                std::swap(a, b);
            const bool dotted = line % 2 == 0;
            const COLORREF ink = RandomColour(rng), gap = RandomColour(rng);
            CPen pen(dotted ? PS_DOT : PS_SOLID, 1, ink);
            canvas.dc.SelectObject(&pen);
            canvas.dc.SetBkColor(gap);
            canvas.dc.MoveTo(a.x, a.y);
            canvas.dc.LineTo(b.x, b.y);
            model.Line(a, b, ink, gap, dotted);
            ASSERT_EQ(canvas.FirstDifference(model), "")
                << "line (" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")";
        }
    }
}

// Random fills, 3 x 3 squares most of all, anywhere around the borders; each
// leaves the background colour set to its colour.
TEST(RasterFillModel, EveryPixelIsTheModels)
{
    constexpr int kW = 23, kH = 17;
    std::mt19937 rng(4242);
    Canvas canvas(kW, kH);
    Model model(kW, kH);
    for (int fill = 0; fill < 3000; ++fill) {
        const int x = Coordinate(rng, kW) - 1, y = Coordinate(rng, kH) - 1;
        const bool square = rng() % 4 != 0;
        const int cx = square ? 3 : int(rng() % 7) - 1, cy = square ? 3 : int(rng() % 7) - 1;
        const COLORREF colour = RandomColour(rng);
        canvas.dc.FillSolidRect(x, y, cx, cy, colour);
        model.Fill(x, y, cx, cy, colour);
        ASSERT_EQ(canvas.dc.GetBkColor(), colour);
        ASSERT_EQ(canvas.FirstDifference(model), "")
            << "fill " << fill << " at " << x << "," << y << " size " << cx << "x" << cy;
    }
}

} // namespace
