// The preview picture of a job, drawn into a device context: shared by the
// window's preview control, the command line's render and the tests.
#pragma once

#include "model/DrillData.h"
#include "platform/Raster.h"

// Colours of the preview (0x00BBGGRR).
constexpr COLORREF kMarginColor = RGB(64, 0, 0);
constexpr COLORREF kAreaColor = RGB(0, 64, 0);
constexpr COLORREF kSolidPenColor = RGB(32, 32, 64);
constexpr COLORREF kDottedPenColor = RGB(128, 64, 64);
constexpr COLORREF kPointColor = RGB(0, 128, 0);
constexpr COLORREF kSelToolPointColor = RGB(255, 255, 0);
constexpr COLORREF kSelPointColor = RGB(255, 0, 0);

// Pixels of margin on every side of the client rectangle.
constexpr int kLayoutMargin = 5;

// Saturating truncation toward zero: NaN gives 0, values beyond the range of
// a 32-bit int give its nearest limit, anything else its integer part.
int TruncToInt(double v);

// Where a job's bounding box lands in a client rectangle of the given size:
// the scale (pixels per millimetre) and the drawing area. Both only mean
// something when hasArea is true (the box has width and height).
struct LayoutPlacement {
    bool hasArea = false;
    double scale = 0.0;
    CRect area;
};
LayoutPlacement PlaceLayout(const CRect& rcClient, const CDrillData& job);

// Erases rcClient (left and top 0) to the margin colour and, when the job's
// box has width and height, draws the drawing area, every hole as a 3 x 3
// square and the travel path as one polyline from the drawing area's top-left
// corner through the tools and their points from the last to the first. The
// selected tool (m_nSelTool) has a dotted path and yellow points, its point
// m_nSelPoint is red. Every pen is released and the device context holds its
// pen of before on return. Only reads the job.
void RenderLayout(CDC& dc, const CRect& rcClient, const CDrillData& job);
