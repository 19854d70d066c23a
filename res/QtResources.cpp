// The program's resources for the Qt side: the templates, strings and
// accelerators of ResourceTable.inc, and the icon compiled into the program
// as ":/pertolan.ico".
#include <QImageReader>
#include <QPixmap>

#include "platform/qt/ResourceLookup.h"
#include "res/resource.h"

namespace {

// Accelerator flags by their names in a resource script.
constexpr int VIRTKEY = FVIRTKEY;
constexpr int CONTROL = FCONTROL;
constexpr int SHIFT = FSHIFT;
constexpr int ALT = FALT;
template <class... Flags> constexpr int AllOf(Flags... flags)
{
    return (0 | ... | flags);
}

#define PERTOLAN_DIALOG(id, x, y, cx, cy, style, exStyle, caption, pointSize, face)                                    \
    {                                                                                                                  \
        id, caption, face, pointSize, style, exStyle, x, y, cx, cy,                                                    \
        {
#define PERTOLAN_CONTROL(text, id, cls, style, x, y, cx, cy) {id, cls, text, style, x, y, cx, cy},
#define PERTOLAN_ICON(icon, id, style, x, y, cx, cy) {id, "Static", "", style, x, y, cx, cy, icon},
#define PERTOLAN_END_DIALOG()                                                                                          \
    }                                                                                                                  \
    }                                                                                                                  \
    ,
#define PERTOLAN_STRING(id, text)
#define PERTOLAN_ACCELERATOR(key, command, ...)
const DialogTemplate kDialogs[] = {
#include "res/ResourceTable.inc"
};
#undef PERTOLAN_DIALOG
#undef PERTOLAN_CONTROL
#undef PERTOLAN_ICON
#undef PERTOLAN_END_DIALOG
#undef PERTOLAN_STRING
#undef PERTOLAN_ACCELERATOR

struct StringResource {
    int nId;
    const char* szText;
};
#define PERTOLAN_DIALOG(...)
#define PERTOLAN_CONTROL(...)
#define PERTOLAN_ICON(...)
#define PERTOLAN_END_DIALOG()
#define PERTOLAN_STRING(id, text) {id, text},
#define PERTOLAN_ACCELERATOR(key, command, ...)
const StringResource kStrings[] = {
#include "res/ResourceTable.inc"
};
#undef PERTOLAN_STRING
#undef PERTOLAN_ACCELERATOR

#define PERTOLAN_STRING(id, text)
#define PERTOLAN_ACCELERATOR(key, command, ...) {AllOf(__VA_ARGS__), key, command},
const std::vector<Accelerator> kAccelerators = {
#include "res/ResourceTable.inc"
};

} // namespace

const DialogTemplate* FindDialogTemplate(int nId)
{
    for (const DialogTemplate& tpl : kDialogs)
        if (tpl.nId == nId)
            return &tpl;
    return nullptr;
}

QString FindString(int nId)
{
    for (const StringResource& str : kStrings)
        if (str.nId == nId)
            return QString::fromUtf8(str.szText);
    return QString();
}

QIcon FindIcon(int nId)
{
    if (nId != IDR_MAINFRAME)
        return QIcon();
    // Every image in the file becomes one size of the icon, so the window
    // system picks 16 or 32 px as it needs.
    QIcon icon;
    QImageReader reader(QStringLiteral(":/pertolan.ico"));
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    return icon;
}

std::vector<Accelerator> FindAccelerators(int nId)
{
    return nId == IDR_MAINFRAME ? kAccelerators : std::vector<Accelerator>();
}
