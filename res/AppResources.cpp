#include "res/AppResources.h"

#include <QImageReader>
#include <QPixmap>

namespace {

struct StringEntry {
    unsigned nID;
    const char* text;  // UTF-8
};

// The string table. Ids not listed load as empty strings.
const StringEntry kStrings[] = {
        {IDS_ABOUTBOX, "&About Pertolan..."},
};

} // namespace

QString LoadString(unsigned nID)
{
    for (const StringEntry& entry : kStrings)
        if (entry.nID == nID) return QString::fromUtf8(entry.text);
    return QString();
}

QIcon LoadIcon(unsigned nID)
{
    if (nID != IDR_MAINFRAME) return QIcon();
    // The .ico file is compiled into the program; every image in it becomes one
    // size of the icon, so the window system picks 16 or 32 px as it needs.
    QIcon icon;
    QImageReader reader(QStringLiteral(":/pertolan.ico"));
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    return icon;
}
