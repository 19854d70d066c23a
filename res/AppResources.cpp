#include "res/AppResources.h"

#include <QImageReader>
#include <QPixmap>

QIcon LoadIcon(int nId)
{
    if (nId != IDR_MAINFRAME)
        return QIcon();
    // The .ico file is compiled into the program; every image in it becomes one
    // size of the icon, so the window system picks 16 or 32 px as it needs.
    QIcon icon;
    QImageReader reader(QStringLiteral(":/pertolan.ico"));
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    return icon;
}
