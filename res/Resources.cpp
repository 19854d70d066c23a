#include "res/Resources.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// clang-format off
const DialogTemplate kAboutBox = {
    IDD_ABOUTBOX, "About Pertolan", "MS Sans Serif", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
    0, 0, 235, 55,
    {
        {IDC_STATIC, WC_STATIC, "128",                  kChild | SS_ICON,                          11, 17,  20, 20},
        {IDC_STATIC, WC_STATIC, "Pertolan Version 1.0", kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 40, 10, 119,  8},
        {IDOK,       WC_BUTTON, "OK",                   kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 178, 7, 50, 14},
    },
};

constexpr uint32_t kListStyle = kChild | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP;

const DialogTemplate kMainDialog = {
    IDD_PERTOLAN_DIALOG, "Pertolan", "MS Sans Serif", 8,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME, WS_EX_APPWINDOW,
    0, 0, 476, 294,
    {
        {IDC_BROWSE,      WC_BUTTON,   "&...",                kChild | BS_PUSHBUTTON | WS_TABSTOP, 7,   7,  17,  14},
        {IDC_SOURCE_PATH, WC_STATIC,   "<Source file path>",  kChild | SS_LEFT | WS_GROUP,         27,  11, 442,   8},
        {IDC_TOOLS,       WC_LISTVIEW, "List2",               kListStyle | LVS_SINGLESEL,          7,   37, 169, 114},
        {IDC_STATIC,      WC_STATIC,   "Инструменты:",        kChild | SS_LEFT | WS_GROUP,         7,   26,  49,   8},
        {IDC_POINTS,      WC_LISTVIEW, "List2",               kListStyle,                          7,  165, 169, 122},
        {IDC_STATIC,      WC_STATIC,   "Точки сверления:",    kChild | SS_LEFT | WS_GROUP,         7,  154,  61,   8},
        {IDC_PREVIEW,     WC_STATIC,   "",                    kChild | SS_BLACKRECT,               182, 78, 287, 209},
        {IDC_OPTIMIZE,    WC_BUTTON,   "Optimi&ze",           kChild | BS_PUSHBUTTON | WS_TABSTOP, 419, 50,  50,  14},
    },
};
// clang-format on

} // namespace

const DialogTemplate* FindDialogTemplate(int nId)
{
    switch (nId) {
    case IDD_ABOUTBOX:
        return &kAboutBox;
    case IDD_PERTOLAN_DIALOG:
        return &kMainDialog;
    }
    return nullptr;
}

QString LoadResString(int nId)
{
    switch (nId) {
    case IDS_ABOUTBOX:
        return QStringLiteral("&About Pertolan...");
    }
    return QString();
}
