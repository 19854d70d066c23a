// The dialog font and its base units, from which dialog units become pixels.
// A template names a Windows face ("MS Sans Serif" 8 pt). Where that face is
// not installed, Wine's free copy of it is loaded (Debian's fonts-wine keeps
// it outside fontconfig's folders); failing that, the installed sans-serif
// face whose base units come closest to the Windows face's stands in, so that
// the dialog keeps its designed pixel size as nearly as the fonts allow.
#pragma once

#include <vector>

#include <QFont>
#include <QString>
#include <QStringList>

#include "platform/qt/DialogTemplate.h"

// Pixels per dialog unit, times 4 horizontally and 8 vertically: the average
// width of the 52 letters a-z A-Z, rounded, and the font's height.
struct DialogBaseUnits {
    int nX;
    int nY;
};
DialogBaseUnits MeasureBaseUnits(const QFont& font);

// The template's face at its point size, normal weight, upright: the face
// itself, Wine's copy of it, the nearest stand-in, or the system's sans-serif
// for a face this module knows nothing of.
QFont DialogFont(const DialogTemplate& tpl);

struct FontCandidate {
    QString strFamily;
    DialogBaseUnits units;
};

// The candidate whose base units come closest to `design`: the smallest sum
// of each axis's difference relative to the design's, so that a pixel counts
// the same share of the width as of the height. The first of equals; empty
// when there is none.
QString NearestFamily(const DialogBaseUnits& design, const std::vector<FontCandidate>& candidates);

// The installed families that may stand in for a Windows dialog face:
// proportional sans-serif faces ("Sans" in the name, not fixed pitch) that
// write both Latin and Cyrillic, as the program's texts need. The system's
// default sans-serif comes first, so that it wins a tie.
QStringList StandInFamilies();
