// The picture's parts: filled shapes at sub-pixel positions, and the PNG
// writer, judged by libpng where the build has it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/PngWriter.h"
#include "platform/Raster.h"
#include "platform/Shapes.h"
#include "tests/support/PngDecode.h"

namespace {

constexpr COLORREF kInk = RGB(10, 200, 30);

uint32_t PixelOf(COLORREF c)
{
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | uint32_t(GetBValue(c));
}

// The distance from p to the segment a-b, worked out for one point.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Every pixel of the bitmap is ink exactly when `inside(centre)`; the
// first that is not, as "x,y", or "".
template <class Inside> std::string FirstWrongPixel(const CBitmap& bitmap, Inside&& inside)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if ((bitmap.Bits()[size_t(y) * bitmap.Width() + x] == PixelOf(kInk)) != inside(x + 0.5, y + 0.5))
                return std::to_string(x) + "," + std::to_string(y);
    return "";
}

} // namespace

// Strokes and discs at random places and sizes, some reaching beyond the
// bitmap: each fills exactly the pixels whose centres lie within its radius
// of the segment, tested pixel by pixel.
TEST(Shapes, StrokesAndDiscsFillThePixelsWhoseCentresTheyHold)
{
    std::mt19937 random(11);
    // From the smallest radius each draws as it is (below it, see the next test).
    std::uniform_real_distribution<double> place(-10.0, 50.0), size(0.7072, 12.0);
    for (int i = 0; i < 300; ++i) {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(40, 30));
        const double ax = place(random), ay = place(random), r = size(random);
        const bool disc = i % 3 == 0;
        const double bx = disc ? ax : place(random), by = disc ? ay : place(random);
        if (disc)
            FillDisc(bitmap, ax, ay, r, kInk);
        else
            FillStroke(bitmap, ax, ay, bx, by, r, kInk);
        EXPECT_EQ(
            FirstWrongPixel(bitmap, [&](double x, double y) { return DistanceToSegment(x, y, ax, ay, bx, by) <= r; }),
            "")
            << (disc ? "disc " : "stroke ") << ax << "," << ay << " to " << bx << "," << by << " r " << r;
    }
}

// A disc too small to hold a pixel's centre still fills the pixel it lies
// in; one outside the bitmap fills nothing.
TEST(Shapes, ATinyDiscKeepsItsPixel)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8));
    FillDisc(bitmap, 3.99, 5.01, 0.001, kInk);
    FillDisc(bitmap, -0.5, 2.0, 0.3, kInk);
    EXPECT_EQ(FirstWrongPixel(bitmap, [](double x, double y) { return x == 3.5 && y == 5.5; }), "");
}

// A picture too noisy to compress goes out in several IDAT chunks of at
// most a mebibyte, which libpng reads back pixel for pixel.
TEST(PngWriter, LargePictureInChunksReadsBack)
{
    const int w = 700, h = 600; // 1.26 MB of rows
    std::vector<uint32_t> pixels(size_t(w) * h);
    std::mt19937 random(3);
    for (uint32_t& p : pixels)
        p = random() & 0xFFFFFF;
    std::string png;
    size_t pieces = 0, largest = 0;
    ASSERT_TRUE(WritePng(w, h, pixels.data(), [&](std::string_view piece) {
        png.append(piece);
        ++pieces;
        largest = std::max(largest, piece.size());
        return true;
    }));
    EXPECT_LE(largest, kPngChunkBytes);
    size_t idat = 0;
    for (size_t at = png.find("IDAT"); at != std::string::npos; at = png.find("IDAT", at + 4))
        ++idat;
    EXPECT_GE(idat, 2u);
    EXPECT_GT(pieces, 2 * idat);
    const DecodedPng decoded = DecodePng(png);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.width, w);
    ASSERT_EQ(decoded.height, h);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(decoded.pixels[i], RGB(pixels[i] >> 16 & 0xFF, pixels[i] >> 8 & 0xFF, pixels[i] & 0xFF)) << i;
    std::string whole;
    ASSERT_TRUE(EncodePng(w, h, pixels.data(), whole));
    EXPECT_EQ(whole, png);
}

// A sink that refuses stops the writer: nothing more is handed to it.
TEST(PngWriter, StopsWhenTheSinkRefuses)
{
    std::vector<uint32_t> pixels(size_t(300) * 300);
    std::mt19937 random(4);
    for (uint32_t& p : pixels)
        p = random();
    for (int refuseAt = 1; refuseAt <= 4; ++refuseAt) {
        int calls = 0;
        EXPECT_FALSE(WritePng(300, 300, pixels.data(), [&](std::string_view) { return ++calls < refuseAt; }));
        EXPECT_EQ(calls, refuseAt);
    }
    std::string png;
    EXPECT_FALSE(EncodePng(0, 5, pixels.data(), png));
    EXPECT_TRUE(png.empty());
}
