// The picture of a drill file in its own reading, the way CAD tools and
// gerbv show a drill layer: Y up, each hole a disc of its tool's diameter
// (at least one pixel), G85 slots and routed cuts stroked at their tool's
// width, and the machine's path from position to position drawn over them.
#pragma once

#include <cstdint>
#include <vector>

#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "model/DrillData.h"
#include "platform/Raster.h"

constexpr COLORREF kPictureBackground = RGB(0, 0, 0);
constexpr COLORREF kPictureHole = RGB(208, 208, 208);       // holes, slots, routed cuts
constexpr COLORREF kPictureSelectedTool = RGB(255, 255, 0); // those of the selected tool
constexpr COLORREF kPictureSelectedHole = RGB(255, 0, 0);   // its selected hole, over the path
constexpr COLORREF kPicturePath = RGB(0, 170, 255);         // the machine's path
constexpr int kPictureMargin = 5;                           // pixels on every side, at most

struct CPictureSelection {
    int32_t m_nTool = -1; // index into the reading's tools, -1 for none
    int64_t m_nHole = -1; // that tool's hole, counted from 0 along the path; -1 for none
};

// Where the board lands in a picture: the extent of everything drawn
// (positions widened by their tool's radius) scaled by one factor for both
// axes into the picture less its margins, centred, Y up.
class CPicturePlacement
{
public:
    bool m_bEmpty = true;  // nothing to draw
    double m_dScale = 1.0; // pixels per millimetre
    double m_dMinX = 0.0, m_dMinY = 0.0;
    double m_dLeft = 0.0, m_dBottom = 0.0; // pixel coordinates of (m_dMinX, m_dMinY)

    double X(double mm) const { return m_dLeft + (mm - m_dMinX) * m_dScale; }
    double Y(double mm) const { return m_dBottom - (mm - m_dMinY) * m_dScale; }
};
CPicturePlacement PlacePicture(const CExcellonReading& reading, int width, int height);

// Draws the reading into the bitmap, which it fills. `path` holds every
// position the machine goes through (ForEachPosition's, in the same
// sequence but for the order of the holes within a block: CWriteBack's
// m_path), or is null for the file's own order.
void DrawReadingPicture(CBitmap& bitmap, const CExcellonReading& reading, const std::vector<CPathPoint>* path,
                        const CPictureSelection& selection);
