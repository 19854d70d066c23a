// Dialog units to pixels worked out apart from the platform's builder, for
// tests to compare its rectangles with.
#pragma once

#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QRect>

#include "platform/qt/DialogBuilder.h"

// Base units measured another way than the builder does: the whole string at
// once, kerning off (the Win32 text extent does not kern).
inline DialogBaseUnits UnitsOf(QFont font)
{
    font.setKerning(false);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const double dAverage = QFontMetricsF(font).horizontalAdvance(letters) / 52.0;
    return {int(dAverage + 0.5), QFontMetrics(font).height()};
}

// A control's rectangle in pixels, each value rounded half up on its own.
inline QRect Expected(const DialogBaseUnits& u, const DialogControl& c)
{
    auto px = [](int du, int base, int per) { return int(std::floor(du * base / double(per) + 0.5)); };
    return QRect(px(c.x, u.nX, 4), px(c.y, u.nY, 8), px(c.cx, u.nX, 4), px(c.cy, u.nY, 8));
}
