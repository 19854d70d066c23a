// The preview picture, pixel by pixel, drawn into our raster.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Raster.h"
#include "tests/support/TestCases.h"
#include "ui/LayoutDrawing.h"

namespace {

using Points = std::vector<CDrillPoint>;
constexpr COLORREF kStale = RGB(7, 7, 7); // what lay in the buffer before

void FillJob(CDrillData& job, const std::vector<Points>& tools)
{
    for (size_t t = 0; t < tools.size(); ++t) {
        CDrillTool tool(static_cast<int>(t) + 1, 0.8);
        for (const CDrillPoint& p : tools[t])
            tool.Add(p);
        job.AddTool(tool);
    }
}

// A picture of W x H pixels, the buffer holding kStale before.
struct Picture {
    CBitmap bitmap;
    CDC dc;
    CRect client;
    Picture(int w, int h) : client(0, 0, w, h)
    {
        EXPECT_TRUE(bitmap.Create(w, h));
        dc.CreateMemoryDC();
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(client, kStale);
    }
    void Draw(const CDrillData& job) { RenderLayout(dc, client, job); }
    COLORREF At(int x, int y) const { return bitmap.GetPixel(x, y); }
    // Every pixel is the margin colour, except those inside the area, which
    // are the area colour.
    void ExpectPlain(const std::optional<CRect>& area) const
    {
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                const bool inside = area && x >= area->left && x < area->right && y >= area->top && y < area->bottom;
                ASSERT_EQ(At(x, y), inside ? kAreaColor : kMarginColor) << "at " << x << "," << y;
            }
    }
};

} // namespace

TEST(LayoutDrawing, TruncSaturates)
{
    // clang-format off
    const std::vector<std::pair<double, int>> cases = {
        {0.0, 0}, {-0.0, 0}, {2.9, 2}, {-2.9, -2}, {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX}, {-2147483648.0, INT_MIN}, {-2147483648.9, INT_MIN},
        {2147483648.0, INT_MAX}, {-2147483649.0, INT_MIN}, {1e300, INT_MAX}, {-1e300, INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {-std::numeric_limits<double>::infinity(), INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {DBL_MIN, 0},
    };
    // clang-format on
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(TruncToInt(v), expected) << v;
}

struct DegenerateCase : NamedCase {
    std::vector<Points> tools;
};

class LayoutDegenerate : public testing::TestWithParam<DegenerateCase>
{};

// A box without width or height leaves the whole picture in the margin
// colour, also over an earlier picture.
TEST_P(LayoutDegenerate, ShowsOnlyTheMargin)
{
    Picture pic(40, 30);
    CDrillData earlier;
    FillJob(earlier, {{{0, 0}, {3, 2}}});
    earlier.ComputeBounds();
    pic.Draw(earlier);
    ASSERT_EQ(pic.At(30, 8), kAreaColor); // off its path

    CDrillData job;
    FillJob(job, GetParam().tools);
    job.ComputeBounds();
    job.m_nSelTool = 0;
    job.m_nSelPoint = 0;
    pic.Draw(job);
    pic.ExpectPlain(std::nullopt);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LayoutDegenerate, testing::Values(
    DegenerateCase{"NoTools",        {}},
    DegenerateCase{"OnePoint",       {{{2.5, 1.5}}}},
    DegenerateCase{"SamePointTwice", {{{2.5, 1.5}}, {{2.5, 1.5}}}},
    DegenerateCase{"VerticalLine",   {{{1, 0}, {1, 5}}, {{1, 3}}}},
    DegenerateCase{"HorizontalLine", {{{0, 4}, {9, 4}, {3, 4}}}}),
    CaseName());
// clang-format on

struct PlacementCase : NamedCase {
    int w, h;             // client size, pixels
    CDrillPoint min, max; // box, millimetres
    CRect area;           // expected drawing area
    double scale;         // expected pixels per millimetre
};

class LayoutPlacementTest : public testing::TestWithParam<PlacementCase>
{};

// The drawing area's exact rectangle, with tools that have no points: the
// picture is the margin and the empty drawing area only.
TEST_P(LayoutPlacementTest, DrawsExactArea)
{
    const PlacementCase& c = GetParam();
    Picture pic(c.w, c.h);
    CDrillData job;
    FillJob(job, {{}, {}});
    job.m_ptMin = c.min;
    job.m_ptMax = c.max;
    job.m_nSelTool = 1;
    const LayoutPlacement placement = PlaceLayout(pic.client, job);
    ASSERT_TRUE(placement.hasArea);
    EXPECT_EQ(placement.area, c.area);
    EXPECT_DOUBLE_EQ(placement.scale, c.scale);
    pic.Draw(job);
    pic.ExpectPlain(c.area);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LayoutPlacementTest, testing::Values(
    // Inner 100 x 100. Wide: x scale 10, 50 rows high, 25 rows of margin above and below.
    PlacementCase{"Wide",        110, 110, {0, 0}, {10, 5},  {5, 30, 105, 80},  10.0},
    // Tall: y scale 10, 50 columns wide, centred.
    PlacementCase{"Tall",        110, 110, {0, 0}, {5, 10},  {30, 5, 80, 105},  10.0},
    // Equal scales take the wide branch: no offset.
    PlacementCase{"Equal",       210, 110, {0, 0}, {20, 10}, {5, 5, 205, 105},  10.0},
    // Inner 101 wide, 50 columns drawn: the odd pixel goes to the area (51).
    PlacementCase{"TallOdd",     111, 110, {0, 0}, {5, 10},  {30, 5, 81, 105},  10.0},
    // Inner 100 x 101, 50 rows: 25 above, 26 rows of area.
    PlacementCase{"WideOdd",     110, 111, {0, 0}, {10, 5},  {5, 30, 105, 81},  10.0},
    // A box away from the origin; inner 100 x 50, x scale 100/3: 1 mm of y
    // is 33.3 -> 33 rows, 17 left over: 8 above, 34 rows of area, 8 below.
    PlacementCase{"Shifted",     110, 60,  {-7, 12}, {-4, 13}, {5, 13, 105, 47}, 100.0 / 3.0},
    // 1.7 mm of y is 56.7 -> 56 rows, 44 left over: 22 above and below.
    PlacementCase{"Truncating",  110, 110, {0, 0}, {3, 1.7}, {5, 27, 105, 83},  100.0 / 3.0},
    // The control: 431 x 340, inner 421 x 330; x scale 8.42, 30 mm is 252.6
    // -> 252 rows, 78 left over: 39 above and below.
    PlacementCase{"Control",     431, 340, {10, 20}, {60, 50}, {5, 44, 426, 296}, 421.0 / 50.0}),
    CaseName());
// clang-format on

namespace {

// Inner 100 x 100 pixels over a box of 10 x 10 mm: scale 10, area (5, 5)-(105, 105).
// Tool 1: point 0 at (0, 5) -> pixel (5, 55), point 1 at (5, 0) -> (55, 5).
// Tool 0: point 0 at (5, 5) -> (55, 55).
// The path: corner (5, 5) -> (55, 5) along row 5, then the diagonal to
// (5, 55), then along row 55 to (55, 55), whose pixel stays undrawn.
void FillPathJob(CDrillData& job)
{
    FillJob(job, {{{5, 5}}, {{0, 5}, {5, 0}}});
    job.m_ptMin = CDrillPoint(0, 0);
    job.m_ptMax = CDrillPoint(10, 10);
}

struct SelectionCase : NamedCase {
    int selTool, selPoint;
    // Expected colours at chosen pixels:
    COLORREF square10;  // (4, 54): corner of tool 1's point 0, under no line
    COLORREF square11;  // (56, 6): corner of tool 1's point 1, under no line
    COLORREF centre00;  // (55, 55): tool 0's point 0, the path's undrawn end
    COLORREF path1Head; // (5, 5): first pixel of the first segment (tool 1)
    COLORREF path1Gap;  // (9, 5): step 4 of the first segment
    COLORREF diagGap;   // (51, 9): step 4 of the diagonal, drawn right after a square
    COLORREF path0Gap;  // (15, 55): step 10 of tool 0's segment
    COLORREF path0Over; // (6, 55): tool 0's segment over tool 1's point 0's square
};

class LayoutSelection : public testing::TestWithParam<SelectionCase>
{};

} // namespace

// Which tool is dotted and yellow, which point is red; the first segment in
// the right pen, gaps in the drawing area's colour right after a square, the
// end pixel undrawn, and indices that name nothing highlighting nothing.
TEST_P(LayoutSelection, ColoursPathsAndPoints)
{
    const SelectionCase& c = GetParam();
    Picture pic(110, 110);
    CDrillData job;
    FillPathJob(job);
    job.m_nSelTool = c.selTool;
    job.m_nSelPoint = c.selPoint;
    pic.Draw(job);
    EXPECT_EQ(pic.At(4, 54), c.square10);
    EXPECT_EQ(pic.At(56, 6), c.square11);
    EXPECT_EQ(pic.At(55, 55), c.centre00);
    EXPECT_EQ(pic.At(5, 5), c.path1Head);
    EXPECT_EQ(pic.At(9, 5), c.path1Gap);
    EXPECT_EQ(pic.At(51, 9), c.diagGap);
    EXPECT_EQ(pic.At(15, 55), c.path0Gap);
    EXPECT_EQ(pic.At(6, 55), c.path0Over);
    // Away from path and squares: the drawing area; outside it: the margin.
    EXPECT_EQ(pic.At(80, 80), kAreaColor);
    EXPECT_EQ(pic.At(4, 80), kMarginColor);
    EXPECT_EQ(pic.At(105, 105), kMarginColor);
}

// clang-format off
constexpr COLORREF G = kPointColor, Y = kSelToolPointColor, R = kSelPointColor;
constexpr COLORREF S = kSolidPenColor, D = kDottedPenColor, A = kAreaColor;
INSTANTIATE_TEST_SUITE_P(Cases, LayoutSelection, testing::Values(
    //             name                 tool pt  sq10 sq11 c00 head gap1 diag gap0 over
    SelectionCase{"NoSelection",         -1, -1, G,   G,   G,  S,   S,   S,   S,   S},
    SelectionCase{"ToolBeyondLast",       2,  0, G,   G,   G,  S,   S,   S,   S,   S},
    SelectionCase{"ToolNegative",        -5,  0, G,   G,   G,  S,   S,   S,   S,   S},
    SelectionCase{"LastToolNoPoint",      1, -1, Y,   Y,   G,  D,   A,   A,   S,   S},
    SelectionCase{"LastToolPoint0",       1,  0, R,   Y,   G,  D,   A,   A,   S,   S},
    SelectionCase{"LastToolPoint1",       1,  1, Y,   R,   G,  D,   A,   A,   S,   S},
    SelectionCase{"LastToolPointBeyond",  1,  2, Y,   Y,   G,  D,   A,   A,   S,   S},
    SelectionCase{"FirstToolPoint0",      0,  0, G,   G,   R,  S,   S,   S,   A,   D},
    SelectionCase{"FirstToolNoPoint",     0,  7, G,   G,   Y,  S,   S,   S,   A,   D}),
    CaseName());
// clang-format on

// Tools without points change neither pen nor path: the path goes straight
// on to the next tool that has points, and selecting an empty tool draws
// everything solid and green.
TEST(LayoutDrawing, ToolsWithoutPointsAreSkipped)
{
    Picture with(110, 110), without(110, 110);
    CDrillData job, plain;
    FillJob(job, {{}, {{5, 5}}, {}, {}, {{0, 5}, {5, 0}}, {}});
    FillPathJob(plain);
    for (CDrillData* j : {&job, &plain}) {
        j->m_ptMin = CDrillPoint(0, 0);
        j->m_ptMax = CDrillPoint(10, 10);
        j->m_nSelPoint = 0;
    }
    for (int emptyTool : {0, 2, 3, 5}) {
        job.m_nSelTool = emptyTool;
        plain.m_nSelTool = -1;
        with.Draw(job);
        without.Draw(plain);
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < 110; ++x)
                ASSERT_EQ(with.At(x, y), without.At(x, y)) << "tool " << emptyTool << " at " << x << "," << y;
    }
    // Selecting the tool at index 4 dots the same path as index 1 of the plain job.
    job.m_nSelTool = 4;
    plain.m_nSelTool = 1;
    with.Draw(job);
    without.Draw(plain);
    EXPECT_EQ(with.At(9, 5), kAreaColor);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 110; ++x)
            ASSERT_EQ(with.At(x, y), without.At(x, y)) << x << "," << y;
}

// Squares go before lines, lines lie over the squares they pass, a path
// visits the tools from the last to the first, every pixel exact: a 3-point
// job small enough to list.
TEST(LayoutDrawing, SmallJobExactly)
{
    // Inner 10 x 10 over a box of 2 x 2 mm: scale 5, area (5, 5)-(15, 15).
    // Tool 0: (2, 2) -> (15, 15). Tool 1: (0, 0) -> (5, 5), (2, 0) -> (15, 5).
    Picture pic(20, 20);
    CDrillData job;
    FillJob(job, {{{2, 2}}, {{0, 0}, {2, 0}}});
    job.ComputeBounds();
    pic.Draw(job);
    const std::vector<std::string> expected = {
        // M margin, A area, G point, S solid path
        "MMMMMMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMMMMMM",
        "MMMMGGGMMMMMMMGGGMMM", // row 4: the squares reach into the margin
        "MMMMGSSSSSSSSSSSGMMM", // row 5: corner -> (15, 5), then back to (5, 5)
        "MMMMGGSAAAAAAAGGGMMM", // row 6: the diagonal (5, 5) -> (15, 15)
        "MMMMMAASAAAAAAAMMMMM", "MMMMMAAASAAAAAAMMMMM", "MMMMMAAAASAAAAAMMMMM", "MMMMMAAAAASAAAAMMMMM",
        "MMMMMAAAAAASAAAMMMMM", "MMMMMAAAAAAASAAMMMMM", "MMMMMAAAAAAAASAMMMMM",
        "MMMMMAAAAAAAAASGGMMM", // row 14: the line over the last square
        "MMMMMMMMMMMMMMGGGMMM", // row 15: (15, 15) undrawn, beyond the area
        "MMMMMMMMMMMMMMGGGMMM", "MMMMMMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMMMMMM",
    };
    const auto colourOf = [](char ch) {
        switch (ch) {
        case 'A':
            return kAreaColor;
        case 'G':
            return kPointColor;
        case 'S':
            return kSolidPenColor;
        default:
            return kMarginColor;
        }
    };
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(pic.At(x, y), colourOf(expected[y][x])) << "at " << x << "," << y;
}

// After many drawings the device context holds the pen it held before, and
// no pen of an earlier drawing is left.
TEST(LayoutDrawing, PensAreRestoredAndReleased)
{
    Picture pic(60, 40);
    CPen own(PS_SOLID, 1, RGB(1, 1, 1));
    pic.dc.SelectObject(&own);
    const int livePens = CPen::LiveCount();
    CDrillData job;
    FillPathJob(job);
    for (int i = 0; i < 200; ++i) {
        job.m_nSelTool = i % 4 - 1;
        job.m_nSelPoint = i % 3 - 1;
        pic.Draw(job);
        ASSERT_EQ(pic.dc.GetCurrentPen(), &own) << "drawing " << i;
        ASSERT_EQ(CPen::LiveCount(), livePens) << "drawing " << i;
    }
    // A picture of only the margin selects no pen at all.
    CDrillData empty;
    pic.Draw(empty);
    EXPECT_EQ(pic.dc.GetCurrentPen(), &own);
    EXPECT_EQ(CPen::LiveCount(), livePens);
}

namespace {

struct ExtremeCase : NamedCase {
    CDrillPoint min, max;
    Points points;
    // The expected picture: the margin colour, then these rectangles painted
    // in order (clipped to the picture).
    std::vector<std::pair<CRect, COLORREF>> paint;
};

class LayoutExtreme : public testing::TestWithParam<ExtremeCase>
{};

} // namespace

// Spans too large or too small for pixel numbers: conversions saturate (NaN
// gives 0, beyond the int range its limit) and the picture holds what fits.
TEST_P(LayoutExtreme, DrawsWhatFits)
{
    const ExtremeCase& c = GetParam();
    Picture pic(110, 110);
    CDrillData job;
    FillJob(job, {c.points});
    job.m_ptMin = c.min;
    job.m_ptMax = c.max;
    pic.Draw(job);
    std::vector<COLORREF> expected(110 * 110, kMarginColor);
    for (const auto& [r, colour] : c.paint)
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, 110); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, 110); ++x)
                expected[y * 110 + x] = colour;
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 110; ++x)
            ASSERT_EQ(pic.At(x, y), expected[y * 110 + x]) << "at " << x << "," << y;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LayoutExtreme, testing::Values(
    // Spans of infinity: both scales 0, the wide branch; 0 * inf is NaN -> 0,
    // so oy = 50 and the area is empty; the point lands on (5, 55).
    ExtremeCase{"InfiniteSpan", {-1e308, -1e308}, {1e308, 1e308}, {{0, 0}},
                {{CRect(4, 54, 7, 57), kPointColor}}},
    // Spans of 1e-310: both scales infinite. There is no finite picture (the
    // area would spread over the margin), so the control keeps the margin
    // colour, as for a box without width or height.
    ExtremeCase{"DenormalSpan", {0, 0}, {1e-310, 1e-310}, {{0, 0}}, {}},
    // A point far beyond the box: its x saturates to INT_MAX; the line from the
    // corner (5, 5) runs to (INT_MAX, 55), along row 5 over the whole picture.
    ExtremeCase{"FarPoint", {0, 0}, {10, 10}, {{1e12, 5}},
                {{CRect(5, 5, 105, 105), kAreaColor}, {CRect(5, 5, 110, 6), kSolidPenColor}}},
    // Both saturate to INT_MIN (+1, for the square's corner): a diagonal
    // from (5, 5) up to the picture's corner.
    ExtremeCase{"FarNegativePoint", {0, 0}, {10, 10}, {{-1e12, -1e12}},
                {{CRect(5, 5, 105, 105), kAreaColor},
                 {CRect(0, 0, 1, 1), kSolidPenColor}, {CRect(1, 1, 2, 2), kSolidPenColor},
                 {CRect(2, 2, 3, 3), kSolidPenColor}, {CRect(3, 3, 4, 4), kSolidPenColor},
                 {CRect(4, 4, 5, 5), kSolidPenColor}, {CRect(5, 5, 6, 6), kSolidPenColor}}}),
    CaseName());
// clang-format on

namespace {

struct CornerCase : NamedCase {
    CDrillPoint max; // box from (0, 0), millimetres
    Points points;   // one tool; the last point lies level with the area's top edge
    CPoint corner;   // the drawing area's top-left pixel
    int selTool;
};

class LayoutFirstSegment : public testing::TestWithParam<CornerCase>
{};

} // namespace

// The path starts at the drawing area's top-left corner (not at the margin's),
// in the pen of the last tool: dotted with its pattern starting there, or solid.
TEST_P(LayoutFirstSegment, StartsAtAreaCornerInToolPen)
{
    const CornerCase& c = GetParam();
    Picture pic(110, 110);
    CDrillData job;
    FillJob(job, {c.points});
    job.m_ptMin = CDrillPoint(0, 0);
    job.m_ptMax = c.max;
    job.m_nSelTool = c.selTool;
    pic.Draw(job);
    const bool dotted = c.selTool == 0;
    const COLORREF pen = dotted ? kDottedPenColor : kSolidPenColor;
    const int x = c.corner.x, y = c.corner.y;
    EXPECT_EQ(pic.At(x - 1, y), kMarginColor);
    EXPECT_EQ(pic.At(x, y - 1), kMarginColor);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pic.At(x + i, y), dotted && i % 6 >= 3 ? kAreaColor : pen) << "step " << i;
    EXPECT_EQ(pic.At(x + 1, y + 1), kAreaColor);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LayoutFirstSegment, testing::Values(
    // Tall: area (30, 5)-(80, 105); the last point (5, 0) is pixel (80, 5).
    CornerCase{"TallDotted", {5, 10}, {{5, 10}, {5, 0}}, {30, 5}, 0},
    CornerCase{"TallSolid",  {5, 10}, {{5, 10}, {5, 0}}, {30, 5}, -1},
    // Wide: area (5, 30)-(105, 80); the last point (5, 0) is pixel (55, 30).
    CornerCase{"WideDotted", {10, 5}, {{5, 5}, {5, 0}}, {5, 30}, 0},
    CornerCase{"WideSolid",  {10, 5}, {{5, 5}, {5, 0}}, {5, 30}, -1}),
    CaseName());
// clang-format on
