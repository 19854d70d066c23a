#include "tests/qt/TestResources.h"

#include <QPixmap>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;

// clang-format off
const DialogTemplate kHidden = {
    IDD_TEST_HIDDEN, "Hidden", "MS Sans Serif", 8, kPopup | DS_MODALFRAME, 0, 0, 0, 160, 50,
    {
        {IDC_TEST_ICON,    WC_STATIC, "",     kChild | SS_ICON,                          4,  4, 20, 20, IDI_TEST},
        {IDC_TEST_NO_ICON, WC_STATIC, "",     kChild | SS_ICON,                          30, 4, 20, 20, 8},
        {IDC_STATIC,       WC_STATIC, "Text", kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 56, 8, 40,  8},
        {IDOK,             WC_BUTTON, "OK",     kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 104, 4,  50, 14},
        {IDCANCEL,         WC_BUTTON, "Cancel", kChild | BS_PUSHBUTTON | WS_TABSTOP,               104, 22, 50, 14},
    },
};

const DialogTemplate kVisible = {
    IDD_TEST_VISIBLE, "Visible", "MS Sans Serif", 8, kPopup | WS_VISIBLE | DS_MODALFRAME, 0, 10, 20, 100, 40,
    {{IDOK, WC_BUTTON, "OK", kChild | BS_PUSHBUTTON | WS_TABSTOP, 4, 4, 50, 14}},
};

const DialogTemplate kMinimize = {
    IDD_TEST_MINIMIZE, "Minimize", "MS Sans Serif", 8, kPopup | WS_MINIMIZEBOX, 0, 0, 0, 100, 40, {},
};

const DialogTemplate kMaximize = {
    IDD_TEST_MAXIMIZE, "Maximize", "MS Sans Serif", 8, kPopup | WS_MAXIMIZEBOX, 0, 0, 0, 100, 40, {},
};

const DialogTemplate kResizable = {
    IDD_TEST_RESIZABLE, "Resizable", "MS Sans Serif", 8,
    kPopup | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, 0, 100, 40, {},
};

const DialogTemplate kControls = {
    IDD_TEST_CONTROLS, "Controls", "MS Sans Serif", 8, kPopup | DS_MODALFRAME, 0, 0, 0, 160, 100,
    {
        {IDC_TEST_BUTTON, WC_BUTTON,   "&Press", kChild | BS_PUSHBUTTON | WS_TABSTOP,                 4, 4,  50, 14},
        {IDC_TEST_LIST,   WC_LISTVIEW, "",       kChild | LVS_REPORT | WS_BORDER | WS_TABSTOP,        4, 22, 150, 70},
    },
};
// clang-format on

} // namespace

QImage TestIconImage(int nSize)
{
    QImage image(nSize, nSize, QImage::Format_ARGB32);
    image.fill(nSize == 32 ? Qt::red : Qt::blue);
    return image;
}

const DialogTemplate* FindDialogTemplate(int nId)
{
    for (const DialogTemplate* pTemplate : {&kHidden, &kVisible, &kMinimize, &kMaximize, &kResizable, &kControls})
        if (pTemplate->nId == nId)
            return pTemplate;
    return nullptr;
}

QString FindString(int)
{
    return QString();
}

std::vector<Accelerator> FindAccelerators(int)
{
    return {};
}

QIcon FindIcon(int nId)
{
    if (nId != IDI_TEST)
        return QIcon();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(TestIconImage(32)));
    icon.addPixmap(QPixmap::fromImage(TestIconImage(16)));
    return icon;
}
