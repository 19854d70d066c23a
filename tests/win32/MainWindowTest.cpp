// The main window on Win32, driven by the window messages that a user's
// clicks and keys send: the behaviour table the Qt side passes too, the
// ways a file gets in, and the ways out.
#include <gtest/gtest.h>

#include <map>

// <windows.h> (through WinDefs.h) first, in a block of its own: the common
// dialogs' headers need its definitions.
#include "platform/window/WinDefs.h"

#include <commdlg.h>
#include <dlgs.h>

#include "platform/window/WinApp.h"
#include "res/resource.h"
#include "tests/win32/WindowTest.h"
#include "ui/LayoutDrawing.h"

namespace {

// ---- The behaviour table ---------------------------------------------------

class MainWindowBehaviour : public testing::TestWithParam<WindowCase>
{};

TEST_P(MainWindowBehaviour, ShowsWhatTheActionsLeave)
{
    const WindowCase& c = GetParam();
    CWindowTest t;
    // The wine process's own /proc/self/mem opens as a file on a disk, and
    // its first page cannot be read.
    const std::map<std::string, std::string> files = {
        {"three", t.WriteFile("three.drl", kThreeTools)},
        {"four", t.WriteFile("four.drl", kFourTools)},
        {"two", t.WriteFile("two.drl", kTwoTools)},
        {"missing", t.MissingFile()},
        {"unreadable", "/proc/self/mem"},
    };
    CMainDlg& dlg = *t.m_pDlg;
    const HWND hTools = t.Item(IDC_TOOLS), hPoints = t.Item(IDC_POINTS);
    for (const Step& step : c.steps) {
        switch (step.act) {
        case Act::Load:
            if (std::string(step.szFile) == "missing" || std::string(step.szFile) == "unreadable")
                t.m_answerer.ExpectMessageBox(IDOK);
            t.Browse(files.at(step.szFile));
            break;
        case Act::CancelChooser:
            t.Browse(std::nullopt);
            break;
        case Act::Tool:
            ClickRow(hTools, step.nArg);
            break;
        case Act::CtrlTool:
            // The tools list selects one row, and Ctrl does not take it
            // back there (under Wine): a click where no row is does.
            ClickBelowRows(hTools);
            break;
        case Act::Point:
            ClickRow(hPoints, step.nArg);
            break;
        case Act::CtrlPoint:
            ClickRow(hPoints, step.nArg, MK_CONTROL);
            break;
        case Act::ShiftPoint:
            ClickRow(hPoints, step.nArg, MK_SHIFT);
            break;
        case Act::Optimize:
            ClickButton(t.Window(), IDC_OPTIMIZE);
            break;
        }
    }
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());

    EXPECT_EQ(dlg.m_job.m_nSelTool, c.nSelTool);
    EXPECT_EQ(dlg.m_job.m_nSelPoint, c.nSelPoint);
    EXPECT_EQ(RowTexts(hTools), c.toolRows);
    EXPECT_EQ(RowTexts(hPoints), c.pointRows);
    EXPECT_EQ(SelectedRows(hTools), c.selectedTools);
    EXPECT_EQ(SelectedRows(hPoints), c.selectedPoints);
    const std::string label = *c.szLabelFile ? files.at(c.szLabelFile) : "<Source file path>";
    EXPECT_EQ(ItemText(t.Window(), IDC_SOURCE_PATH), label);
    EXPECT_EQ(dlg.m_strPath, *c.szLabelFile ? label : std::string());
    EXPECT_EQ(ToolTipText(t.Item(IDC_SOURCE_PATH)), dlg.m_strPath);
    std::vector<std::string> boxes;
    for (const BoxRecord& box : t.m_answerer.m_answered) {
        boxes.push_back(box.strText);
        EXPECT_EQ(box.strCaption, "ERROR:");
        EXPECT_EQ(box.hIcon, LoadIconW(nullptr, IDI_HAND));
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        EXPECT_FALSE(box.bBusyCursor);
    }
    EXPECT_EQ(boxes, c.boxes);

    const std::string preview = c.szPreview;
    const std::vector<std::pair<char, COLORREF>> colours = {
        {'g', kPointColor}, {'y', kSelToolPointColor}, {'r', kSelPointColor}};
    const CBitmap& buffer = dlg.m_wndPreview.Buffer();
    for (const auto& [key, colour] : colours)
        EXPECT_EQ(CountPixels(buffer, colour) > 0, preview.find(key) != std::string::npos) << key;
    // And the window shows the buffer.
    std::vector<COLORREF> pixels;
    for (int y = 0; y < buffer.Height(); ++y)
        for (int x = 0; x < buffer.Width(); ++x)
            pixels.push_back(buffer.GetPixel(x, y));
    EXPECT_EQ(CompareWithWindow(t.Item(IDC_PREVIEW), buffer.Width(), buffer.Height(), pixels), "");
}

INSTANTIATE_TEST_SUITE_P(Window, MainWindowBehaviour, testing::ValuesIn(kWindowCases), CaseName());

// ---- Ways in -----------------------------------------------------------------

TEST(MainWindowOpen, ChooserIsOneObjectThatRemembers)
{
    CWindowTest t;
    const std::string first = t.WriteFile("first.drl", kThreeTools);
    t.Browse(first);
    t.Browse(std::nullopt);
    ASSERT_EQ(t.m_chooserRuns.size(), 2u);
    EXPECT_EQ(t.m_chooserRuns[0].strPathName, "");
    EXPECT_EQ(t.m_chooserRuns[0].nFilterIndex, 1);
    EXPECT_EQ(t.m_chooserRuns[0].filterNames, (std::vector<std::string>{"All files (*.*)", "Drill files (*.drl)"}));
    EXPECT_EQ(t.m_chooserRuns[1].strPathName, first);
    EXPECT_EQ(t.m_chooserRuns[1].nFilterIndex, 2); // the fake chooser answers with the second entry
}

// The system's own chooser, answered as a user does: a Cyrillic name typed
// into it, then OK; the next browse opens on that file and filter.
TEST(MainWindowOpen, SystemChooserOpensATypedName)
{
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    dlg.m_dlgOpen.SetRunner(RunFileChooser);
    const std::string path = t.WriteFile("плата.drl", kThreeTools);
    std::string strTitle, strFilter;
    t.m_answerer.ExpectModal([&](HWND hChooser) {
        strTitle = WindowText(hChooser);
        const HWND hFilter = GetDlgItem(hChooser, cmb1);
        const int nSel = int(SendMessageW(hFilter, CB_GETCURSEL, 0, 0));
        wchar_t szFilter[128] = L"";
        SendMessageW(hFilter, CB_GETLBTEXT, WPARAM(nSel), reinterpret_cast<LPARAM>(szFilter));
        strFilter = Utf8(szFilter);
        // The name field: a combo box in the Explorer style, an edit before.
        const HWND hName = GetDlgItem(hChooser, cmb13) ? GetDlgItem(hChooser, cmb13) : GetDlgItem(hChooser, edt1);
        SetWindowTextW(hName, Wide(path).c_str());
        PostMessageW(hChooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ClickButton(t.Window(), IDC_BROWSE);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    EXPECT_EQ(strFilter, "All files (*.*)");
    EXPECT_FALSE(strTitle.empty());
    EXPECT_EQ(dlg.m_strPath, path);
    EXPECT_EQ(ItemText(t.Window(), IDC_SOURCE_PATH), path);
    EXPECT_EQ(RowTexts(t.Item(IDC_TOOLS)), (std::vector<std::string>{"07|0.800", "12|1.000", "123|0.350"}));
    EXPECT_EQ(dlg.m_dlgOpen.GetFilterIndex(), 1);
}

void ExpectOpened(CWindowTest& t, const std::string& path)
{
    CMainDlg& dlg = *t.m_pDlg;
    EXPECT_TRUE(PumpUntil([&] { return dlg.m_listTools.GetItemCount() == 3; }));
    EXPECT_EQ(ItemText(t.Window(), IDC_SOURCE_PATH), path);
    EXPECT_EQ(dlg.m_strPath, path);
    EXPECT_EQ(dlg.m_dlgOpen.GetPathName(), path);
    EXPECT_EQ(RowTexts(t.Item(IDC_TOOLS)), (std::vector<std::string>{"07|0.800", "12|1.000", "123|0.350"}));
}

TEST(MainWindowOpen, StartupFileOpensOnceTheWindowRuns)
{
    CTempFolder folder;
    const std::string path = folder.Write("start.drl", kThreeTools);
    CModalAnswerer answerer;
    CMainDlg dlg;
    dlg.SetStartupFile(path);
    dlg.Create();
    EXPECT_TRUE(PumpUntil([&] { return dlg.m_listTools.GetItemCount() == 3; }));
    EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_SOURCE_PATH), path);
    EXPECT_EQ(dlg.m_dlgOpen.GetPathName(), path);
    // Drawn into the preview, not before the preview could keep a picture.
    EXPECT_GT(CountPixels(dlg.m_wndPreview.Buffer(), kPointColor), 0);
    EXPECT_TRUE(answerer.m_unexpected.empty());
}

TEST(MainWindowOpen, StartupFileThatCannotBeOpenedIsReported)
{
    CModalAnswerer answerer;
    answerer.ExpectMessageBox(IDOK);
    CMainDlg dlg;
    dlg.SetStartupFile("no\\such\\file.drl");
    dlg.Create();
    ASSERT_TRUE(answerer.WaitUntilAnswered());
    ASSERT_EQ(answerer.m_answered.size(), 1u);
    EXPECT_EQ(answerer.m_answered[0].strText, "Cannot open file");
    EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_SOURCE_PATH), FullPathName("no\\such\\file.drl"));
    EXPECT_EQ(dlg.m_job.GetSize(), 0);
}

// A path far longer than the label: the label keeps it on its one line, cut
// short where the label ends, and its tooltip shows all of it. An '&' in it
// is a letter, not an access key.
TEST(MainWindowOpen, LongPathIsTheLabelsTooltip)
{
    CWindowTest t;
    const std::string path = t.WriteFile(std::string(120, 'd') + " R&D board.drl", kThreeTools);
    t.Browse(path);
    const HWND hLabel = t.Item(IDC_SOURCE_PATH);
    EXPECT_EQ(WindowText(hLabel), path);
    const LONG_PTR style = GetWindowLongPtrW(hLabel, GWL_STYLE);
    EXPECT_EQ(style & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
    EXPECT_TRUE(style & SS_NOPREFIX);
    EXPECT_EQ(ToolTipText(hLabel), path);
    EXPECT_EQ(t.m_pDlg->m_job.GetSize(), 3);
}

TEST(MainWindowOpen, DroppedFileOpens)
{
    CWindowTest t;
    const std::string path = t.WriteFile("dropped.drl", kThreeTools);
    DropFiles(t.Window(), {Wide(path)});
    ExpectOpened(t, path);
}

TEST(MainWindowOpen, DropWithoutFileChangesNothing)
{
    CWindowTest t;
    DropFiles(t.Window(), {});
    EXPECT_EQ(t.m_pDlg->m_job.GetSize(), 0);
    EXPECT_EQ(ItemText(t.Window(), IDC_SOURCE_PATH), "<Source file path>");
}

// Taking the focus by Tab moves no row, so it selects no tool.
TEST(MainWindowOpen, TabbingIntoToolsSelectsNothing)
{
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    t.Browse(t.WriteFile("three.drl", kThreeTools));
    FocusControl(t.Window(), t.Item(IDC_BROWSE));
    PressKey(GetFocus(), VK_TAB);
    ASSERT_EQ(GetFocus(), t.Item(IDC_TOOLS));
    EXPECT_EQ(dlg.m_job.m_nSelTool, -1);
    EXPECT_EQ(dlg.m_listPoints.GetItemCount(), 0);
    // The keyboard then selects the first tool.
    PressKey(GetFocus(), VK_DOWN);
    EXPECT_EQ(dlg.m_job.m_nSelTool, 0);
    EXPECT_EQ(dlg.m_listPoints.GetItemCount(), 3);
}

// Whether the busy cursor was on at each paint of the preview.
std::vector<bool>* g_pBusyAtPaint = nullptr;
HWND g_hPreview = nullptr;

LRESULT CALLBACK RecordBusyAtPaint(int nCode, WPARAM wParam, LPARAM lParam)
{
    const auto& message = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && message.hwnd == g_hPreview && message.message == WM_PAINT)
        g_pBusyAtPaint->push_back(GetCursor() == LoadCursorW(nullptr, IDC_WAIT));
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

struct BusyCase : NamedCase {
    bool bOptimize; // "Optimi&ze" after a load, else the load itself
};

class BusyCursor : public testing::TestWithParam<BusyCase>
{};

// The one thread is held until the refreshed picture is drawn: the busy
// cursor lasts until then.
TEST_P(BusyCursor, LastsUntilThePreviewIsDrawn)
{
    CWindowTest t;
    const std::string path = t.WriteFile("three.drl", kThreeTools);
    if (GetParam().bOptimize)
        t.Browse(path);
    std::vector<bool> busy;
    g_pBusyAtPaint = &busy;
    g_hPreview = t.Item(IDC_PREVIEW);
    const HHOOK hHook = SetWindowsHookExW(WH_CALLWNDPROC, RecordBusyAtPaint, nullptr, GetCurrentThreadId());
    if (GetParam().bOptimize)
        ClickButton(t.Window(), IDC_OPTIMIZE);
    else
        t.Browse(path);
    UnhookWindowsHookEx(hHook);
    ASSERT_FALSE(busy.empty()); // the refresh drew the preview
    for (size_t i = 0; i < busy.size(); ++i)
        EXPECT_TRUE(busy[i]) << "paint " << i;
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
}

INSTANTIATE_TEST_SUITE_P(Window, BusyCursor, testing::Values(BusyCase{"Load", false}, BusyCase{"Optimize", true}),
                         CaseName());

TEST(MainWindowOpen, BigToolListsEveryPoint)
{
    CWindowTest t;
    std::string text = "M48\nMETRIC,TZ\nT1C0.300\nT2C0.500\n%\nT1\nX0Y0\nT2\n";
    constexpr int kPoints = 200000;
    for (int i = 0; i < kPoints; ++i)
        text += "X" + std::to_string(i) + "Y" + std::to_string(2 * i) + "\n";
    text += "M30\n";
    t.Browse(t.WriteFile("big.drl", text.c_str()));
    ClickRow(t.Item(IDC_TOOLS), 1);
    const HWND hPoints = t.Item(IDC_POINTS);
    ASSERT_EQ(SendMessageW(hPoints, LVM_GETITEMCOUNT, 0, 0), kPoints);
    wchar_t szText[32] = L"";
    LVITEMW item = {};
    item.pszText = szText;
    item.cchTextMax = 32;
    SendMessageW(hPoints, LVM_GETITEMTEXTW, kPoints - 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Utf8(szText), "199.999");
    item.iSubItem = 1;
    SendMessageW(hPoints, LVM_GETITEMTEXTW, kPoints - 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Utf8(szText), "399.998");
}

// ---- Ways out ----------------------------------------------------------------

enum class Close { Escape, CloseBox, AltF4 };

struct CloseCase : NamedCase {
    Close how;
    int nAnswer;
    bool bCloses;
};

// clang-format off
const std::vector<CloseCase> kCloseCases = {
    {"EscapeYes",      Close::Escape,   IDYES,    true},
    {"EscapeNo",       Close::Escape,   IDNO,     false},
    {"EscapeCancel",   Close::Escape,   IDCANCEL, false},
    {"CloseBoxYes",    Close::CloseBox, IDYES,    true},
    {"CloseBoxNo",     Close::CloseBox, IDNO,     false},
    {"CloseBoxCancel", Close::CloseBox, IDCANCEL, false},
    {"AltF4Yes",       Close::AltF4,    IDYES,    true},
};
// clang-format on

class WindowClose : public testing::TestWithParam<CloseCase>
{};

TEST_P(WindowClose, AsksSureAndClosesOnlyOnYes)
{
    const CloseCase& c = GetParam();
    CWindowTest t;
    t.m_answerer.ExpectMessageBox(c.nAnswer);
    switch (c.how) {
    case Close::Escape:
        PressKey(t.Item(IDC_BROWSE), VK_ESCAPE);
        break;
    case Close::CloseBox:
        PostMessageW(t.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Close::AltF4:
        PostMessageW(t.Item(IDC_BROWSE), WM_SYSKEYDOWN, VK_F4, LPARAM(0x20000001));
        break;
    }
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    const BoxRecord& box = t.m_answerer.m_answered.front();
    EXPECT_EQ(box.strText, "Sure?");
    EXPECT_EQ(box.strCaption, "Exit confirmation:");
    EXPECT_EQ(box.hIcon, nullptr);
    EXPECT_EQ(box.buttons, (std::vector<int>{IDCANCEL, IDYES, IDNO}));
    EXPECT_EQ(box.nDefault, IDYES);
    EXPECT_LE(std::abs(box.centreOffset.x), 1); // centred on the window
    EXPECT_LE(std::abs(box.centreOffset.y), 1);
    EXPECT_EQ(bool(IsWindowVisible(t.Window())), !c.bCloses);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowClose, testing::ValuesIn(kCloseCases), CaseName());

// The commands the dialog received, by a hook on its messages.
std::vector<int>* g_pCommands = nullptr;
HWND g_hCommandsOf = nullptr;

LRESULT CALLBACK RecordCommands(int nCode, WPARAM wParam, LPARAM lParam)
{
    const auto& message = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && message.hwnd == g_hCommandsOf && message.message == WM_COMMAND)
        g_pCommands->push_back(LOWORD(message.wParam));
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

struct EnterCase : NamedCase {
    int nFocus;   // the control that has the focus
    int nPressed; // the button Enter presses, 0 for none
};

// clang-format off
const std::vector<EnterCase> kEnterCases = {
    {"OnToolsList",      IDC_TOOLS,    0},
    {"OnPointsList",     IDC_POINTS,   0},
    {"OnBrowseButton",   IDC_BROWSE,   IDC_BROWSE},
    {"OnOptimizeButton", IDC_OPTIMIZE, IDC_OPTIMIZE},
};
// clang-format on

class WindowEnter : public testing::TestWithParam<EnterCase>
{};

TEST_P(WindowEnter, NeverClosesAndPressesOnlyAFocusedButton)
{
    const EnterCase& c = GetParam();
    CWindowTest t;
    if (c.nPressed == IDC_BROWSE)
        t.m_pDlg->m_dlgOpen.SetRunner([](const CFileDialog&, CWnd*) { return std::nullopt; });
    std::vector<int> commands;
    g_pCommands = &commands;
    g_hCommandsOf = t.Window();
    FocusControl(t.Window(), t.Item(c.nFocus));
    const HHOOK hHook = SetWindowsHookExW(WH_CALLWNDPROC, RecordCommands, nullptr, GetCurrentThreadId());
    PressKey(GetFocus(), VK_RETURN);
    UnhookWindowsHookEx(hHook);
    EXPECT_TRUE(IsWindowVisible(t.Window()));
    // A list passes Enter on as IDOK, which does nothing.
    EXPECT_EQ(commands, std::vector<int>{c.nPressed ? c.nPressed : IDOK});
}

INSTANTIATE_TEST_SUITE_P(Window, WindowEnter, testing::ValuesIn(kEnterCases), CaseName());

// F1 in the window is the command ID_HELP, by the application's accelerators.
TEST(HelpKey, IsTheHelpCommand)
{
    CWindowTest t;
    AfxGetApp()->LoadAccelTable(IDR_MAINFRAME);
    std::vector<int> commands;
    g_pCommands = &commands;
    g_hCommandsOf = t.Window();
    const HHOOK hHook = SetWindowsHookExW(WH_CALLWNDPROC, RecordCommands, nullptr, GetCurrentThreadId());
    PressKey(t.Item(IDC_TOOLS), VK_F1);
    UnhookWindowsHookEx(hHook);
    AfxGetApp()->LoadAccelTable(0);
    EXPECT_EQ(commands, std::vector<int>{ID_HELP});
    EXPECT_TRUE(AfxGetApp()->OnCmdMsg(ID_HELP));
    for (UINT nID : {0u, UINT(IDOK), UINT(IDCANCEL), UINT(IDM_ABOUTBOX), UINT(ID_HELP + 1)})
        EXPECT_FALSE(AfxGetApp()->OnCmdMsg(nID)) << nID;
}

} // namespace
