#include "platform/qt/DialogFont.h"

#include <cmath>
#include <cstdlib>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace {

// A Windows dialog face: its base units on Windows at 96 dpi at one point
// size, and where Wine's free copy of it lies.
struct WindowsFace {
    const char* szFamily;
    int nPointSize;
    DialogBaseUnits units;
    const char* szWineFile;
};

// clang-format off
const WindowsFace kWindowsFaces[] = {
    {"MS Sans Serif", 8, {6, 13}, "/usr/share/wine/fonts/ms_sans_serif.ttf"},
};
// clang-format on

const WindowsFace* FindWindowsFace(const QString& strFamily)
{
    for (const WindowsFace& face : kWindowsFaces)
        if (strFamily.compare(QLatin1String(face.szFamily), Qt::CaseInsensitive) == 0)
            return &face;
    return nullptr;
}

bool IsInstalled(const QString& strFamily)
{
    return QFontDatabase::families().contains(strFamily, Qt::CaseInsensitive);
}

// Adds the font file to the application's fonts; true if it holds the family.
bool LoadFontFile(const char* szFile, const QString& strFamily)
{
    if (!QFile::exists(QString::fromUtf8(szFile)))
        return false;
    const int nId = QFontDatabase::addApplicationFont(QString::fromUtf8(szFile));
    return nId >= 0 && QFontDatabase::applicationFontFamilies(nId).contains(strFamily, Qt::CaseInsensitive);
}

// The family at the point size; an empty family is the system's sans-serif.
QFont FontOf(const QString& strFamily, int nPointSize)
{
    QFont font;
    if (strFamily.isEmpty()) {
        font.setFamily(QStringLiteral("Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(strFamily);
    }
    font.setPointSize(nPointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// The installed stand-in nearest to the face's base units; empty for none.
QString NearestStandIn(const WindowsFace& face)
{
    std::vector<FontCandidate> candidates;
    for (const QString& strFamily : StandInFamilies())
        candidates.push_back({strFamily, MeasureBaseUnits(FontOf(strFamily, face.nPointSize))});
    return NearestFamily(face.units, candidates);
}

QString ChooseFamily(const QString& strWished, int nPointSize)
{
    if (IsInstalled(strWished))
        return strWished;
    const WindowsFace* pFace = FindWindowsFace(strWished);
    if (!pFace)
        return QString();
    if (LoadFontFile(pFace->szWineFile, strWished))
        return strWished;
    // The design's base units are known at the face's own size only.
    return pFace->nPointSize == nPointSize ? NearestStandIn(*pFace) : QString();
}

} // namespace

DialogBaseUnits MeasureBaseUnits(const QFont& font)
{
    // Letter by letter, without kerning, as the Win32 text extent measures.
    const QFontMetricsF metrics(font);
    double dWidth = 0.0;
    for (char c = 'a'; c <= 'z'; ++c)
        dWidth += metrics.horizontalAdvance(QChar(c)) + metrics.horizontalAdvance(QChar(c - 'a' + 'A'));
    const QFontMetrics intMetrics(font);
    return {int(std::lround(dWidth / 52.0)), intMetrics.height()};
}

QFont DialogFont(const DialogTemplate& tpl)
{
    return FontOf(ChooseFamily(QString::fromUtf8(tpl.szFontName), tpl.nPointSize), tpl.nPointSize);
}

QString NearestFamily(const DialogBaseUnits& design, const std::vector<FontCandidate>& candidates)
{
    QString strBest;
    double dBest = 0.0;
    for (const FontCandidate& candidate : candidates) {
        const double dDistance = std::abs(candidate.units.nX - design.nX) / double(design.nX) +
                                 std::abs(candidate.units.nY - design.nY) / double(design.nY);
        if (strBest.isEmpty() || dDistance < dBest) {
            strBest = candidate.strFamily;
            dBest = dDistance;
        }
    }
    return strBest;
}

QStringList StandInFamilies()
{
    QStringList families;
    for (const QString& strFamily : QFontDatabase::families()) {
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(strFamily);
        if (strFamily.contains(QLatin1String("Sans")) && !QFontDatabase::isFixedPitch(strFamily) &&
            !QFontDatabase::isPrivateFamily(strFamily) && systems.contains(QFontDatabase::Latin) &&
            systems.contains(QFontDatabase::Cyrillic))
            families << strFamily;
    }
    const QString strDefault = QFontInfo(FontOf(QString(), 8)).family();
    if (families.removeAll(strDefault) > 0)
        families.prepend(strDefault);
    return families;
}
