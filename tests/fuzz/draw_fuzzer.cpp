// Bytes -> reader -> OptimizeOrder -> preview drawing on a small surface. The
// order must be the plain pass's, and the picture must stay inside the client
// rectangle: the bitmap has a guard band right of and below it that must stay
// untouched, the outer frame of the margin keeps the margin colour, and every
// pixel has one of the preview's colours. Pens are all released and the
// device context gets its pen back. Then the PNG writer: the whole bitmap as
// a PNG file, written to an in-memory file and read back by path, decodes
// (an independent decoder, every CRC checked) to the same pixels.
#include <string>

#include "model/DrillReader.h"
#include "platform/PngWriter.h"
#include "platform/Raster.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/PlainOptimizer.h"
#include "tests/support/PngDecode.h"
#include "ui/LayoutDrawing.h"

namespace {

const int kGuard = 8; // pixels of bitmap beyond the client rectangle
const int kFrame = 3; // outer pixels of the margin that nothing reaches
const long long kPlainPassMaxPoints = 2000;

// A number derived from the input, for the surface size and the selection,
// so that each input always draws the same way.
uint64_t Hash(const uint8_t* data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

bool IsPreviewColor(COLORREF c)
{
    return c == kMarginColor || c == kAreaColor || c == kSolidPenColor || c == kDottedPenColor || c == kPointColor ||
           c == kSelToolPointColor || c == kSelPointColor;
}

void CheckPicture(const CBitmap& bitmap, int width, int height)
{
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const COLORREF c = bitmap.GetPixel(x, y);
            if (x >= width || y >= height) {
                FUZZ_CHECK(c == RGB(0, 0, 0)); // the guard band
                continue;
            }
            FUZZ_CHECK(IsPreviewColor(c));
            const bool frame = x < kFrame || y < kFrame || x >= width - kFrame || y >= height - kFrame;
            if (frame)
                FUZZ_CHECK(c == kMarginColor);
        }
    }
}

void CheckPngOf(const CBitmap& bitmap)
{
    static CFuzzFile file;
    std::string png;
    FUZZ_CHECK(EncodePng(bitmap.Width(), bitmap.Height(), bitmap.Bits(), png));
    file.Write(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    const DecodedPng decoded = DecodePng(file.ReadBack());
    FUZZ_CHECK(decoded.ok);
    FUZZ_CHECK(decoded.width == bitmap.Width() && decoded.height == bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            FUZZ_CHECK(decoded.At(x, y) == bitmap.GetPixel(x, y));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFile file;
    CDrillData job;
    ReadInput(file, data, size, job);
    const uint64_t h = Hash(data, size);
    const int width = 1 + int(h % 64);
    const int height = 1 + int((h >> 8) % 48);
    job.m_nSelTool = int((h >> 16) % uint64_t(job.GetSize() + 2)) - 1;
    job.m_nSelPoint = int((h >> 24) % 9) - 1;

    if (PointCount(job) <= kPlainPassMaxPoints) {
        CDrillData plain;
        CopyJob(job, plain);
        PlainOptimizeOrder(plain);
        job.OptimizeOrder();
        FUZZ_CHECK(SameJob(job, plain));
    } else {
        job.OptimizeOrder();
    }

    CBitmap bitmap;
    FUZZ_CHECK(bitmap.Create(width + kGuard, height + kGuard));
    CDC dc;
    FUZZ_CHECK(dc.CreateMemoryDC());
    dc.SelectObject(&bitmap);
    CPen* const penBefore = dc.GetCurrentPen();
    const int livePens = CPen::LiveCount();
    RenderLayout(dc, CRect(0, 0, width, height), job);
    FUZZ_CHECK(dc.GetCurrentPen() == penBefore);
    FUZZ_CHECK(CPen::LiveCount() == livePens);
    CheckPicture(bitmap, width, height);
    CheckPngOf(bitmap);
    return 0;
}
