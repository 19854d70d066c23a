// The raster's drawing operations, pixel by pixel.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Raster.h"
#include "tests/support/TestCases.h"

namespace {

constexpr COLORREF kPaper = RGB(1, 2, 3);
constexpr COLORREF kInk = RGB(200, 100, 50);
constexpr COLORREF kBack = RGB(0, 64, 0);

// A memory DC over a bitmap of the given size, filled with kPaper.
struct Surface {
    CBitmap bitmap;
    CDC dc;
    Surface(int w, int h)
    {
        EXPECT_TRUE(bitmap.Create(w, h));
        dc.CreateMemoryDC();
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, kPaper);
    }
    // Pixels that differ from kPaper, as (x, y, colour).
    std::vector<std::tuple<int, int, COLORREF>> Marked() const
    {
        std::vector<std::tuple<int, int, COLORREF>> out;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (bitmap.GetPixel(x, y) != kPaper)
                    out.emplace_back(x, y, bitmap.GetPixel(x, y));
        return out;
    }
};

using Pixels = std::vector<std::tuple<int, int, COLORREF>>;

// A run of pixels x0 .. x1 - 1 on row y.
Pixels Row(int y, int x0, int x1, COLORREF c)
{
    Pixels out;
    for (int x = x0; x < x1; ++x)
        out.emplace_back(x, y, c);
    return out;
}

} // namespace

TEST(Raster, ColourValuesAreBgr)
{
    EXPECT_EQ(RGB(64, 0, 0), 0x00000040u);
    EXPECT_EQ(RGB(0, 64, 0), 0x00004000u);
    EXPECT_EQ(RGB(32, 32, 64), 0x00402020u);
    EXPECT_EQ(RGB(128, 64, 64), 0x00404080u);
    // In memory a pixel is 0xFFRRGGBB, as QImage's RGB32 reads it.
    Surface s(1, 1);
    s.dc.FillSolidRect(0, 0, 1, 1, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(s.bitmap.Bits()[0], 0xFF123456u);
    EXPECT_EQ(s.bitmap.GetPixel(0, 0), RGB(0x12, 0x34, 0x56));
}

struct FillCase : NamedCase {
    int x, y, cx, cy;
};

class RasterFill : public testing::TestWithParam<FillCase>
{};

// Covers the left and top edges, not the right and bottom ones, clips to the
// bitmap and sets the background colour, whatever the rectangle.
TEST_P(RasterFill, CoversHalfOpenRectangleClipped)
{
    const FillCase& c = GetParam();
    constexpr int W = 8, H = 6;
    Surface s(W, H);
    s.dc.SetBkColor(RGB(9, 9, 9));
    s.dc.FillSolidRect(c.x, c.y, c.cx, c.cy, kInk);
    EXPECT_EQ(s.dc.GetBkColor(), kInk);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool inside =
                x >= int64_t(c.x) && x < int64_t(c.x) + c.cx && y >= int64_t(c.y) && y < int64_t(c.y) + c.cy;
            ASSERT_EQ(s.bitmap.GetPixel(x, y), inside ? kInk : kPaper) << x << "," << y;
        }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RasterFill, testing::Values(
    FillCase{"Inside",         2, 1, 3, 2},
    FillCase{"OnePixel",       7, 5, 1, 1},
    FillCase{"Whole",          0, 0, 8, 6},
    FillCase{"OverTopLeft",   -3, -2, 5, 4},
    FillCase{"OverBottomRight", 6, 4, 10, 10},
    FillCase{"ZeroWidth",      3, 3, 0, 2},
    FillCase{"Inverted",       5, 4, -2, -2},
    FillCase{"FarOutside",     1000, 1000, 5, 5},
    FillCase{"IntLimits",      INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    FillCase{"EndsPastIntMax", 4, 2, INT_MAX, INT_MAX}),
    CaseName());
// clang-format on

TEST(Raster, FillOfRectCoversLeftTopNotRightBottom)
{
    Surface s(6, 6);
    s.dc.FillSolidRect(CRect(1, 2, 4, 5), kInk);
    Pixels expected;
    for (int y = 2; y < 5; ++y)
        for (const auto& p : Row(y, 1, 4, kInk))
            expected.push_back(p);
    EXPECT_EQ(s.Marked(), expected);
}

struct LineCase : NamedCase {
    CPoint from, to;
    Pixels pixels; // in row-major order
};

class RasterLine : public testing::TestWithParam<LineCase>
{};

// Exact pixels of solid lines; the end pixel is never drawn, and the end
// becomes the current position.
TEST_P(RasterLine, DrawsExactPixels)
{
    const LineCase& c = GetParam();
    Surface s(8, 8);
    CPen pen(PS_SOLID, 1, kInk);
    s.dc.SelectObject(&pen);
    s.dc.MoveTo(c.from.x, c.from.y);
    s.dc.LineTo(c.to.x, c.to.y);
    EXPECT_EQ(s.Marked(), c.pixels);
    EXPECT_EQ(s.dc.GetCurrentPosition(), c.to);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RasterLine, testing::Values(
    LineCase{"Right",      {1, 2}, {5, 2}, Row(2, 1, 5, kInk)},
    LineCase{"Left",       {5, 2}, {1, 2}, Row(2, 2, 6, kInk)},
    LineCase{"Down",       {3, 1}, {3, 4}, {{3, 1, kInk}, {3, 2, kInk}, {3, 3, kInk}}},
    LineCase{"Up",         {3, 4}, {3, 1}, {{3, 2, kInk}, {3, 3, kInk}, {3, 4, kInk}}},
    LineCase{"Diagonal",   {0, 0}, {3, 3}, {{0, 0, kInk}, {1, 1, kInk}, {2, 2, kInk}}},
    LineCase{"AntiDiag",   {3, 0}, {0, 3}, {{3, 0, kInk}, {2, 1, kInk}, {1, 2, kInk}}},
    // Halves round away from the start: at step 1 of (4, 2) y is 0.5 -> 1.
    LineCase{"ShallowTie", {0, 0}, {4, 2}, {{0, 0, kInk}, {1, 1, kInk}, {2, 1, kInk}, {3, 2, kInk}}},
    LineCase{"ShallowBack",{4, 2}, {0, 0}, {{1, 0, kInk}, {2, 1, kInk}, {3, 1, kInk}, {4, 2, kInk}}},
    LineCase{"Steep",      {1, 0}, {2, 3}, {{1, 0, kInk}, {1, 1, kInk}, {2, 2, kInk}}},
    LineCase{"Shallow3",   {0, 5}, {6, 4}, {{3, 4, kInk}, {4, 4, kInk}, {5, 4, kInk},
                                           {0, 5, kInk}, {1, 5, kInk}, {2, 5, kInk}}},
    LineCase{"ZeroLength", {4, 4}, {4, 4}, {}},
    LineCase{"OneStep",    {4, 4}, {5, 4}, {{4, 4, kInk}}},
    LineCase{"IntoBuffer", {-3, 2}, {2, 2}, Row(2, 0, 2, kInk)},
    LineCase{"OutOfBuffer",{6, 6}, {12, 6}, Row(6, 6, 8, kInk)},
    LineCase{"Missing",    {-5, -1}, {20, -1}, {}},
    LineCase{"CornerCut",  {-2, 3}, {3, -2}, {{1, 0, kInk}, {0, 1, kInk}}},
    // Spans of 2^32 - 1 pixels: exact, and no cost for the parts outside.
    LineCase{"IntRow",     {INT_MIN, 7}, {INT_MAX, 7}, Row(7, 0, 8, kInk)},
    LineCase{"IntRowBack", {INT_MAX, 0}, {INT_MIN, 0}, Row(0, 0, 8, kInk)},
    LineCase{"IntColumn",  {6, INT_MAX}, {6, INT_MIN},
             {{6, 0, kInk}, {6, 1, kInk}, {6, 2, kInk}, {6, 3, kInk},
              {6, 4, kInk}, {6, 5, kInk}, {6, 6, kInk}, {6, 7, kInk}}},
    LineCase{"IntDiagonal",{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
             {{0, 0, kInk}, {1, 1, kInk}, {2, 2, kInk}, {3, 3, kInk},
              {4, 4, kInk}, {5, 5, kInk}, {6, 6, kInk}, {7, 7, kInk}}},
    LineCase{"IntMissing", {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}, {}}),
    CaseName());
// clang-format on

// A clipped line draws exactly the pixels of the same line drawn without
// clipping: compared against plain stepping on a canvas that holds it all.
TEST(Raster, ClippedLinesMatchUnclippedOnes)
{
    constexpr int kBig = 60, kOffset = 20, kSmall = 20; // the small view is [20, 40)^2 of the big one
    const std::vector<std::pair<CPoint, CPoint>> lines = {
        {{0, 0}, {59, 47}},  {{59, 3}, {1, 58}},  {{25, 0}, {33, 59}},  {{0, 31}, {59, 22}},
        {{58, 59}, {2, 1}},  {{45, 5}, {5, 44}},  {{10, 50}, {50, 11}}, {{30, 59}, {31, 0}},
        {{0, 20}, {59, 39}}, {{39, 0}, {20, 59}}, {{22, 22}, {37, 38}}, {{3, 39}, {57, 21}},
    };
    for (const auto& [from, to] : lines) {
        Surface big(kBig, kBig), small(kSmall, kSmall);
        CPen pen(PS_DOT, 1, kInk);
        for (Surface* s : {&big, &small})
            s->dc.SelectObject(&pen);
        big.dc.MoveTo(from.x, from.y);
        big.dc.LineTo(to.x, to.y);
        small.dc.MoveTo(from.x - kOffset, from.y - kOffset);
        small.dc.LineTo(to.x - kOffset, to.y - kOffset);
        for (int y = 0; y < kSmall; ++y)
            for (int x = 0; x < kSmall; ++x)
                ASSERT_EQ(small.bitmap.GetPixel(x, y), big.bitmap.GetPixel(x + kOffset, y + kOffset))
                    << "line (" << from.x << "," << from.y << ")-(" << to.x << "," << to.y << ") at " << x << "," << y;
    }
}

// Dotted: 3 drawn, 3 in the background colour, from each line's start.
TEST(Raster, DottedPenGapsTakeBackgroundColour)
{
    Surface s(16, 3);
    CPen pen(PS_DOT, 1, kInk);
    s.dc.SelectObject(&pen);
    s.dc.SetBkColor(kBack);
    s.dc.MoveTo(0, 0);
    s.dc.LineTo(15, 0);
    // The second line starts its pattern afresh; its gaps take the
    // background colour of the moment, here set by an empty fill.
    s.dc.FillSolidRect(0, 2, 0, 0, RGB(255, 0, 0));
    s.dc.MoveTo(15, 1);
    s.dc.LineTo(7, 1);
    const COLORREF i = kInk, b = kBack, r = RGB(255, 0, 0);
    const std::vector<COLORREF> row0 = {i, i, i, b, b, b, i, i, i, b, b, b, i, i, i, kPaper};
    const std::vector<COLORREF> row1 = {kPaper, kPaper, kPaper, kPaper, kPaper, kPaper, kPaper, kPaper,
                                        i,      i,      r,      r,      r,      i,      i,      i};
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(s.bitmap.GetPixel(x, 0), row0[x]) << "row 0, x " << x;
        EXPECT_EQ(s.bitmap.GetPixel(x, 1), row1[x]) << "row 1, x " << x;
    }
}

TEST(Raster, SelectObjectReturnsThePenHeldBefore)
{
    Surface s(4, 1);
    CPen* original = s.dc.GetCurrentPen();
    ASSERT_NE(original, nullptr);
    CPen a(PS_SOLID, 1, kInk), b(PS_DOT, 1, kInk);
    EXPECT_EQ(s.dc.SelectObject(&a), original);
    EXPECT_EQ(s.dc.SelectObject(&b), &a);
    EXPECT_EQ(s.dc.SelectObject(original), &b);
    // The device context's own pen draws solid black.
    s.dc.MoveTo(0, 0);
    s.dc.LineTo(4, 0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(s.bitmap.GetPixel(x, 0), RGB(0, 0, 0));
}

TEST(Raster, SetBkColorAndMoveToReturnTheOldValues)
{
    CDC dc;
    dc.CreateMemoryDC();
    dc.SetBkColor(kInk);
    EXPECT_EQ(dc.SetBkColor(kBack), kInk);
    EXPECT_EQ(dc.GetBkColor(), kBack);
    dc.MoveTo(3, 4);
    EXPECT_EQ(dc.MoveTo(-1, 7), CPoint(3, 4));
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(-1, 7));
}

TEST(Raster, WithoutBitmapDrawingOnlyMovesAndSetsColour)
{
    CDC dc;
    dc.CreateMemoryDC();
    dc.FillSolidRect(0, 0, 10, 10, kInk);
    EXPECT_EQ(dc.GetBkColor(), kInk);
    dc.MoveTo(1, 1);
    dc.LineTo(5, 6);
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(5, 6));
}

TEST(Raster, LivePensAreCounted)
{
    const int before = CPen::LiveCount();
    {
        CPen a(PS_SOLID, 1, kInk), b(PS_DOT, 1, kInk);
        CPen unmade;
        EXPECT_EQ(CPen::LiveCount(), before + 2);
    }
    EXPECT_EQ(CPen::LiveCount(), before);
}

TEST(Raster, BitmapSizes)
{
    CBitmap ok, empty, negative, huge;
    EXPECT_TRUE(ok.Create(3, 2));
    EXPECT_EQ(ok.Width(), 3);
    EXPECT_EQ(ok.Height(), 2);
    EXPECT_TRUE(empty.Create(0, 0));
    EXPECT_FALSE(negative.Create(-1, 4));
    EXPECT_FALSE(negative.IsCreated());
    EXPECT_FALSE(huge.Create(INT_MAX, INT_MAX));
    EXPECT_FALSE(huge.IsCreated());
}
