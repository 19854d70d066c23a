// The main window as its template lays it out on Win32, in the dialog font
// "MS Sans Serif": every control's rectangle, texts, styles, tab order, the
// list columns, the icon, and the preview's pixels against pertolan-cli's.
#include <gtest/gtest.h>

#include "platform/window/WinApp.h"
#include "res/resource.h"
#include "tests/win32/WindowTest.h"
#include "ui/LayoutDrawing.h"

namespace {

// A rectangle as "left,top-right,bottom".
std::string Text(const RECT& rc)
{
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "-" + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

// A control's rectangle in its dialog's client area.
std::string InDialog(HWND hDlg, HWND hControl)
{
    RECT rc;
    GetWindowRect(hControl, &rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    return Text(rc);
}

class MainLayout : public testing::Test
{
protected:
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    HWND hDlg = t.Window();
};

TEST_F(MainLayout, ControlsSitWhereTheTemplatePutsThem)
{
    for (const TemplateRect& ctl : TemplateRects(IDD_PERTOLAN_DIALOG)) {
        if (ctl.nID == IDC_STATIC)
            continue;
        // Each of x, y, cx and cy becomes pixels on its own, as the dialog
        // manager makes the control.
        RECT units = {ctl.rc.left, ctl.rc.top, ctl.rc.right - ctl.rc.left, ctl.rc.bottom - ctl.rc.top};
        MapDialogRect(hDlg, &units);
        const RECT expected = {units.left, units.top, units.left + units.right, units.top + units.bottom};
        const HWND hControl = GetDlgItem(hDlg, ctl.nID);
        ASSERT_NE(hControl, nullptr) << ctl.nID;
        EXPECT_EQ(InDialog(hDlg, hControl), Text(expected)) << ctl.nID;
        EXPECT_TRUE(IsWindowVisible(hControl)) << ctl.nID;
    }
    EXPECT_EQ(dlg.GetDlgItem(IDC_PREVIEW), &dlg.m_wndPreview);
    EXPECT_EQ(dlg.GetDlgItem(IDC_TOOLS), &dlg.m_listTools);
    EXPECT_EQ(dlg.GetDlgItem(IDC_POINTS), &dlg.m_listPoints);
}

// In "MS Sans Serif" 8 pt (Wine's copy) the base units are 6 x 13: the
// window is 714 x 478, the preview 431 x 340, each as the Qt side has it.
TEST_F(MainLayout, DesignedSizeWithTheDesignFont)
{
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_EQ(Utf8(font.lfFaceName), "MS Sans Serif");
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_FALSE(font.lfItalic);
    RECT units = {0, 0, 4, 8};
    MapDialogRect(hDlg, &units);
    EXPECT_EQ(units.right, 6);
    EXPECT_EQ(units.bottom, 13);
    RECT client;
    GetClientRect(hDlg, &client);
    EXPECT_EQ(client.right, 714);
    EXPECT_EQ(client.bottom, 478);
    EXPECT_EQ(InDialog(hDlg, t.Item(IDC_PREVIEW)), Text(RECT{273, 127, 273 + 431, 127 + 340}));
}

TEST_F(MainLayout, TextsAsGiven)
{
    EXPECT_EQ(WindowText(hDlg), "Pertolan");
    EXPECT_EQ(ItemText(hDlg, IDC_BROWSE), "&...");
    EXPECT_EQ(ItemText(hDlg, IDC_OPTIMIZE), "Optimi&ze");
    EXPECT_EQ(ItemText(hDlg, IDC_SOURCE_PATH), "<Source file path>");
    std::vector<std::string> statics;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetDlgCtrlID(h) == IDC_STATIC)
            statics.push_back(WindowText(h));
    EXPECT_EQ(statics, (std::vector<std::string>{"Инструменты:", "Точки сверления:"}));
}

TEST_F(MainLayout, FixedFrameAtScreenTopLeftWithoutMinMax)
{
    const LONG_PTR style = GetWindowLongPtrW(hDlg, GWL_STYLE);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION);
    EXPECT_TRUE(GetWindowLongPtrW(hDlg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    RECT rc;
    GetWindowRect(hDlg, &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(GetWindow(hDlg, GW_OWNER), nullptr); // a window of its own, with its own taskbar entry
}

TEST_F(MainLayout, FocusStartsOnBrowseAndTabsInTemplateOrder)
{
    EXPECT_EQ(GetFocus(), t.Item(IDC_BROWSE));
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        order.push_back(GetDlgCtrlID(GetFocus()));
        PressKey(GetFocus(), VK_TAB);
    }
    EXPECT_EQ(order, std::vector<int>({IDC_BROWSE, IDC_TOOLS, IDC_POINTS, IDC_OPTIMIZE, IDC_BROWSE}));
}

TEST_F(MainLayout, ColumnsFillTheClientWidthLessAScrollBar)
{
    struct Row {
        int nID;
        std::string first, second;
        int nSecondFormat;
    };
    for (const Row& row : {Row{IDC_TOOLS, "№", "Диаметр", LVCFMT_LEFT}, Row{IDC_POINTS, "X", "Y", LVCFMT_RIGHT}}) {
        const HWND hList = t.Item(row.nID);
        RECT client;
        GetClientRect(hList, &client);
        const int nWidth = client.right - GetSystemMetrics(SM_CXVSCROLL);
        std::vector<std::string> headings;
        std::vector<int> formats;
        for (int nCol = 0; nCol < 2; ++nCol) {
            wchar_t szText[64] = L"";
            LVCOLUMNW column = {};
            column.mask = LVCF_TEXT | LVCF_FMT;
            column.pszText = szText;
            column.cchTextMax = 64;
            ASSERT_TRUE(SendMessageW(hList, LVM_GETCOLUMNW, nCol, reinterpret_cast<LPARAM>(&column)));
            headings.push_back(Utf8(szText));
            formats.push_back(column.fmt & LVCFMT_JUSTIFYMASK);
        }
        EXPECT_EQ(headings, (std::vector<std::string>{row.first, row.second}));
        // A list view's first column is always left-aligned; the second
        // takes the format asked for.
        EXPECT_EQ(formats[1], row.nSecondFormat);
        const int nFirst = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, 0, 0));
        const int nSecond = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, 1, 0));
        if (row.nID == IDC_TOOLS) {
            EXPECT_EQ(nFirst, 60);
            EXPECT_EQ(nSecond, nWidth - 60);
        } else {
            EXPECT_EQ(nFirst, nWidth / 2);
            EXPECT_EQ(nFirst + nSecond, nWidth);
        }
        const LONG_PTR style = GetWindowLongPtrW(hList, GWL_STYLE);
        EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
        EXPECT_TRUE(style & LVS_NOSORTHEADER);
        EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
        // The border asked for, drawn sunken as the dialog manager draws a
        // control's border.
        EXPECT_TRUE((style & WS_BORDER) || (GetWindowLongPtrW(hList, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        EXPECT_EQ(bool(style & LVS_SINGLESEL), row.nID == IDC_TOOLS);
        EXPECT_EQ(SendMessageW(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
    }
}

TEST_F(MainLayout, IconIsResource128BigAndSmall)
{
    const HICON hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    ASSERT_NE(hIcon, nullptr);
    EXPECT_EQ(dlg.m_hIcon, hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hDlg, WM_GETICON, ICON_BIG, 0)), hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hDlg, WM_GETICON, ICON_SMALL, 0)), hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hDlg, WM_QUERYDRAGICON, 0, 0)), hIcon);
    // The resource holds the three sizes Windows shows.
    for (int nSize : {16, 32, 48}) {
        const auto hSized = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, nSize, nSize, 0));
        ASSERT_NE(hSized, nullptr) << nSize;
        ICONINFO info = {};
        GetIconInfo(hSized, &info);
        BITMAP bitmap = {};
        GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap);
        EXPECT_EQ(bitmap.bmWidth, nSize);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DestroyIcon(hSized);
    }
}

struct RenderCase : NamedCase {
    int nTool, nPoint; // rows clicked, -1 for none
};

class PreviewPixels : public testing::TestWithParam<RenderCase>
{};

// The preview read back from the window is, pixel for pixel, pertolan-cli's
// picture of the same file at the preview's size.
TEST_P(PreviewPixels, AreTheCommandLinesRender)
{
    const RenderCase& c = GetParam();
    CWindowTest t;
    const std::string board = CORPUS_DIR "/tracespace__clockblock.drl";
    t.Browse(board);
    std::vector<std::string> options;
    if (c.nTool >= 0) {
        ClickRow(t.Item(IDC_TOOLS), c.nTool);
        // The command line names a tool by its number in the file.
        options = {"--tool", "T" + std::to_string(t.m_pDlg->m_job.GetTool(c.nTool)->m_nNumber)};
    }
    if (c.nPoint >= 0) {
        ClickRow(t.Item(IDC_POINTS), c.nPoint);
        options.insert(options.end(), {"--point", std::to_string(c.nPoint)});
    }
    const DecodedPng png = RenderWithCli(board, options, t.m_folder);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 431); // the command line's default is the preview's size
    EXPECT_EQ(png.height, 340);
    EXPECT_EQ(CompareWithWindow(t.Item(IDC_PREVIEW), png.width, png.height, png.pixels), "");
}

INSTANTIATE_TEST_SUITE_P(Window, PreviewPixels,
                         testing::Values(RenderCase{"Loaded", -1, -1}, RenderCase{"ToolSelected", 1, -1},
                                         RenderCase{"ToolAndHoleSelected", 1, 2}),
                         CaseName());

} // namespace
