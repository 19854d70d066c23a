// The preview widget: its buffer from the first paint on, DrawLayout's
// synchronous repaint, and the screen showing exactly the buffer.
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include "model/DrillData.h"
#include "platform/Raster.h"
#include "platform/qt/QtWindow.h"
#include "ui/LayoutDrawing.h"
#include "ui/PreviewCtrl.h"

namespace {

constexpr int kW = 431, kH = 340;

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void FillTwoToolJob(CDrillData& job)
{
    CDrillTool a(1, 0.8), b(2, 1.0);
    for (const CDrillPoint& p : {CDrillPoint(0, 0), CDrillPoint(40, 10), CDrillPoint(12, 25)})
        a.Add(p);
    for (const CDrillPoint& p : {CDrillPoint(30, 30), CDrillPoint(5, 18)})
        b.Add(p);
    job.AddTool(a);
    job.AddTool(b);
    job.ComputeBounds();
}

// The first pixel where the buffer differs from the expected picture, or "".
std::string CompareBuffer(const CBitmap& buffer, const CBitmap& expected)
{
    if (buffer.Width() != expected.Width() || buffer.Height() != expected.Height())
        return "size differs";
    for (int y = 0; y < buffer.Height(); ++y)
        for (int x = 0; x < buffer.Width(); ++x)
            if (buffer.GetPixel(x, y) != expected.GetPixel(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// What the widget shows on the screen, against its buffer.
std::string CompareScreen(CPreviewCtrl& w)
{
    const QImage shown = QtWidget(w)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const CBitmap& buffer = w.Buffer();
    if (shown.width() != buffer.Width() || shown.height() != buffer.Height())
        return "size differs";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            if (RGB(qRed(p), qGreen(p), qBlue(p)) != buffer.GetPixel(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

// A preview of its own, not yet shown, of the given size.
void Make(CPreviewCtrl& w, int cx, int cy)
{
    w.Create("", SS_BLACKRECT, CRect(0, 0, cx, cy));
}

struct Expected {
    CBitmap bitmap;
    CDC dc;
    explicit Expected(const CDrillData& job)
    {
        bitmap.Create(kW, kH);
        dc.CreateMemoryDC();
        dc.SelectObject(&bitmap);
        RenderLayout(dc, CRect(0, 0, kW, kH), job);
    }
};

} // namespace

TEST(PreviewCtrl, DrawLayoutBeforeFirstPaintDrawsNothing)
{
    CPreviewCtrl w;
    Make(w, kW, kH);
    CDrillData job;
    FillTwoToolJob(job);
    w.DrawLayout(&job);
    EXPECT_FALSE(w.IsBufferReady());
    EXPECT_FALSE(w.Buffer().IsCreated());

    // The first paint then shows the plain margin colour, until the next DrawLayout.
    QtWidget(w)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWidget(w)));
    ASSERT_TRUE(w.IsBufferReady());
    EXPECT_EQ(w.ClientRect(), CRect(0, 0, kW, kH));
    CDrillData none;
    Expected margin(none);
    EXPECT_EQ(CompareBuffer(w.Buffer(), margin.bitmap), "");
    EXPECT_EQ(CompareScreen(w), "");
}

TEST(PreviewCtrl, DrawLayoutRepaintsBeforeReturning)
{
    CPreviewCtrl w;
    Make(w, kW, kH);
    QtWidget(w)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWidget(w)));
    PaintCounter counter;
    QtWidget(w)->installEventFilter(&counter);

    CDrillData job;
    FillTwoToolJob(job);
    const int selections[][2] = {{-1, -1}, {0, 2}, {1, 0}, {1, 5}, {7, 0}};
    for (const auto& sel : selections) {
        job.m_nSelTool = sel[0];
        job.m_nSelPoint = sel[1];
        const int before = counter.paints;
        w.DrawLayout(&job);
        EXPECT_GT(counter.paints, before) << "no paint inside DrawLayout";
        Expected expected(job);
        EXPECT_EQ(CompareBuffer(w.Buffer(), expected.bitmap), "") << sel[0] << "/" << sel[1];
        EXPECT_EQ(CompareScreen(w), "");
    }
    // A degenerate job erases the picture, and still repaints.
    CDrillData single;
    single.AddTool(CDrillTool(1, 0.5));
    single.GetTool(0)->Add(CDrillPoint(3, 3));
    single.ComputeBounds();
    const int before = counter.paints;
    w.DrawLayout(&single);
    EXPECT_GT(counter.paints, before);
    Expected margin(single);
    EXPECT_EQ(CompareBuffer(w.Buffer(), margin.bitmap), "");
    EXPECT_EQ(CompareScreen(w), "");
    QtWidget(w)->removeEventFilter(&counter);
}

TEST(PreviewCtrl, KeepsItsPenAndLeaksNone)
{
    CPreviewCtrl w;
    Make(w, kW, kH);
    QtWidget(w)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWidget(w)));
    CPen* const original = w.BufferDC().GetCurrentPen();
    const int livePens = CPen::LiveCount();
    CDrillData job;
    FillTwoToolJob(job);
    for (int i = 0; i < 300; ++i) {
        job.m_nSelTool = i % 3 - 1;
        job.m_nSelPoint = i % 4 - 1;
        w.DrawLayout(&job);
    }
    EXPECT_EQ(w.BufferDC().GetCurrentPen(), original);
    EXPECT_EQ(CPen::LiveCount(), livePens);
    EXPECT_EQ(w.BufferDC().GetCurrentBitmap(), &w.Buffer());
}

// The client rectangle is taken once: a later resize changes nothing of the buffer.
TEST(PreviewCtrl, BufferKeepsItsFirstSize)
{
    CPreviewCtrl w;
    Make(w, 120, 90);
    QtWidget(w)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWidget(w)));
    QtWidget(w)->resize(200, 150);
    CDrillData job;
    FillTwoToolJob(job);
    w.DrawLayout(&job);
    EXPECT_EQ(w.ClientRect(), CRect(0, 0, 120, 90));
    EXPECT_EQ(w.Buffer().Width(), 120);
    EXPECT_EQ(w.Buffer().Height(), 90);
}
