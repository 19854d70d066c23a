// Filled shapes on a bitmap at sub-pixel positions: discs and strokes with
// round ends. A pixel is filled when its centre, (x + 0.5, y + 0.5), lies
// inside the shape; coordinates are pixels as in Raster.h (y downwards), and
// every fill is clipped to the bitmap at the cost of the rows it covers.
#pragma once

#include "platform/Raster.h"

// The pixels within `radius` of (cx, cy). A disc of a radius below 1/sqrt(2),
// which may hold no pixel centre, fills the pixel that holds (cx, cy)
// instead, so that it is never lost.
void FillDisc(CBitmap& bitmap, double cx, double cy, double radius, COLORREF color);

// The pixels within `radius` of the segment from (x0, y0) to (x1, y1): a
// line of width 2 * radius with round ends. A radius below half a pixel is
// taken as half a pixel, so that the stroke stays connected.
void FillStroke(CBitmap& bitmap, double x0, double y0, double x1, double y1, double radius, COLORREF color);
