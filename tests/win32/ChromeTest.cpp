// The application's chrome on Win32: the system menu with its About entry,
// the About box, and the system menu at a right click on the background.
#include <gtest/gtest.h>

#include "app/AboutDlg.h"
#include "res/resource.h"
#include "tests/win32/WindowTest.h"

namespace {

// The texts of a menu's entries, "-" for a separator, and their commands.
std::vector<std::string> MenuEntries(HMENU hMenu, std::vector<UINT>* pIds = nullptr)
{
    std::vector<std::string> entries;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        wchar_t szText[128] = L"";
        MENUITEMINFOW item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID;
        item.dwTypeData = szText;
        item.cch = 128;
        GetMenuItemInfoW(hMenu, UINT(i), TRUE, &item);
        entries.push_back((item.fType & MFT_SEPARATOR) ? "-" : Utf8(szText));
        if (pIds)
            pIds->push_back(item.wID);
    }
    return entries;
}

TEST(MainWindowMenu, EndsWithASeparatorAndTheAboutEntry)
{
    CWindowTest t;
    std::vector<UINT> ids;
    const std::vector<std::string> entries = MenuEntries(GetSystemMenu(t.Window(), FALSE), &ids);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[entries.size() - 2], "-");
    EXPECT_EQ(entries.back(), "&About Pertolan...");
    EXPECT_EQ(ids.back(), UINT(IDM_ABOUTBOX));
    // The window's own Close is there, before them.
    EXPECT_NE(std::find(ids.begin(), ids.end(), UINT(SC_CLOSE)), ids.end());
}

// What the About box showed while it was open.
struct AboutRecord {
    std::string strCaption;
    std::vector<std::string> texts; // its text statics
    HICON hIcon = nullptr;          // its icon static's icon
    int nDefault = 0;
    bool bOwnerDisabled = false; // the main window took no input meanwhile
    POINT centreOffset = {};     // its centre less the main window's
};

AboutRecord RecordAboutBox(HWND hBox)
{
    AboutRecord r;
    const BoxRecord box = RecordBox(hBox);
    r.strCaption = box.strCaption;
    r.nDefault = box.nDefault;
    r.hIcon = box.hIcon;
    r.centreOffset = box.centreOffset;
    for (HWND h = GetWindow(hBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        wchar_t szClass[16] = L"";
        GetClassNameW(h, szClass, 16);
        if (lstrcmpiW(szClass, L"Static") == 0 && (GetWindowLongPtrW(h, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            r.texts.push_back(WindowText(h));
    }
    const HWND hOwner = GetWindow(hBox, GW_OWNER);
    r.bOwnerDisabled = hOwner && !IsWindowEnabled(hOwner);
    return r;
}

enum class AboutEnd { OkButton, EnterKey, EscapeKey, CloseBox };

struct AboutCase : NamedCase {
    AboutEnd end;
    int nResult;
};

// clang-format off
const std::vector<AboutCase> kAboutCases = {
    {"OkButton",  AboutEnd::OkButton,  IDOK},
    {"EnterKey",  AboutEnd::EnterKey,  IDOK},  // OK is the default button
    {"EscapeKey", AboutEnd::EscapeKey, IDCANCEL},
    {"CloseBox",  AboutEnd::CloseBox,  IDCANCEL},
};
// clang-format on

void EndAboutBox(HWND hBox, AboutEnd end)
{
    switch (end) {
    case AboutEnd::OkButton:
        SendMessageW(GetDlgItem(hBox, IDOK), BM_CLICK, 0, 0);
        break;
    case AboutEnd::EnterKey:
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        break;
    case AboutEnd::EscapeKey:
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
        break;
    case AboutEnd::CloseBox:
        PostMessageW(hBox, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

void ExpectAboutTexts(const AboutRecord& r)
{
    EXPECT_EQ(r.strCaption, "About Pertolan");
    EXPECT_EQ(r.texts, std::vector<std::string>{"Pertolan Version 1.0"});
    EXPECT_EQ(r.nDefault, IDOK);
    EXPECT_NE(r.hIcon, nullptr);
}

class AboutFromMenu : public testing::TestWithParam<AboutCase>
{};

// The menu's last entry opens the About box modal and centred over the main
// window; however it ends, the main window is back as it was.
TEST_P(AboutFromMenu, OpensCentredAndComesBackToAnUnchangedWindow)
{
    const AboutCase& c = GetParam();
    CWindowTest t;
    const HMENU hMenu = GetSystemMenu(t.Window(), FALSE);
    const std::vector<std::string> entries = MenuEntries(hMenu);
    AboutRecord r;
    t.m_answerer.ExpectModal([&](HWND hBox) {
        r = RecordAboutBox(hBox);
        EndAboutBox(hBox, c.end);
    });
    // As the system menu's entry sends it.
    PostMessageW(t.Window(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(t.Window()) != FALSE; }));

    ExpectAboutTexts(r);
    EXPECT_TRUE(r.bOwnerDisabled);
    EXPECT_LE(std::abs(r.centreOffset.x), 1);
    EXPECT_LE(std::abs(r.centreOffset.y), 1);
    EXPECT_TRUE(IsWindowVisible(t.Window()));
    EXPECT_EQ(ItemText(t.Window(), IDC_SOURCE_PATH), "<Source file path>");
    EXPECT_EQ(MenuEntries(hMenu), entries);
    EXPECT_EQ(t.m_pDlg->m_job.GetSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Window, AboutFromMenu, testing::ValuesIn(kAboutCases), CaseName());

class AboutBox : public testing::TestWithParam<AboutCase>
{};

TEST_P(AboutBox, EndsWithTheCommandOfWhatWasPressed)
{
    const AboutCase& c = GetParam();
    CTempFolder folder;
    CWindowTest t; // its owner
    AboutRecord r;
    t.m_answerer.ExpectModal([&](HWND hBox) {
        r = RecordAboutBox(hBox);
        EndAboutBox(hBox, c.end);
    });
    SetActiveWindow(t.Window());
    CAboutDlg dlgAbout;
    EXPECT_EQ(dlgAbout.DoModal(), c.nResult);
    ExpectAboutTexts(r);
    EXPECT_EQ(dlgAbout.m_hWnd, nullptr); // gone with its run
}

INSTANTIATE_TEST_SUITE_P(App, AboutBox, testing::ValuesIn(kAboutCases), CaseName());

// A menu that pops up runs a loop of its own: a timer looks at it and closes it.
HWND g_hMenuSeen = nullptr;
int g_nMenuEntries = -1;

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR, DWORD)
{
    const HWND hMenuWnd = FindWindowW(L"#32768", nullptr);
    if (hMenuWnd && IsWindowVisible(hMenuWnd)) {
        g_hMenuSeen = hMenuWnd;
        const auto hMenu = reinterpret_cast<HMENU>(SendMessageW(hMenuWnd, MN_GETHMENU, 0, 0));
        g_nMenuEntries = hMenu ? GetMenuItemCount(hMenu) : -1;
        EndMenu();
    }
}

struct ClickCase : NamedCase {
    int nControl; // 0: the background
    bool bOpens;
};

class MainWindowRightClick : public testing::TestWithParam<ClickCase>
{};

// Only the window's background opens the system menu.
TEST_P(MainWindowRightClick, OpensTheSystemMenuOnTheBackgroundOnly)
{
    const ClickCase& c = GetParam();
    CWindowTest t;
    RECT rc;
    GetClientRect(t.Window(), &rc);
    POINT pt = {rc.right - 3, rc.bottom - 3}; // right of the preview, below the button
    HWND hTarget = t.Window();
    if (c.nControl) {
        hTarget = t.Item(c.nControl);
        GetClientRect(hTarget, &rc);
        pt = POINT{rc.right / 2, rc.bottom / 2};
    }
    g_hMenuSeen = nullptr;
    const UINT_PTR nTimer = SetTimer(nullptr, 0, 20, CloseMenu);
    // The right button pressed and let go there: its release asks for the
    // context menu, through the control's own handling.
    PostMessageW(hTarget, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
    PostMessageW(hTarget, WM_RBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
    KillTimer(nullptr, nTimer);
    EXPECT_EQ(g_hMenuSeen != nullptr, c.bOpens);
    if (c.bOpens) {
        EXPECT_EQ(g_nMenuEntries, GetMenuItemCount(GetSystemMenu(t.Window(), FALSE)));
    }
}

INSTANTIATE_TEST_SUITE_P(Window, MainWindowRightClick,
                         testing::Values(ClickCase{"Background", 0, true}, ClickCase{"ToolsList", IDC_TOOLS, false},
                                         ClickCase{"Preview", IDC_PREVIEW, false},
                                         ClickCase{"BrowseButton", IDC_BROWSE, false}),
                         CaseName());

// The menu's Close takes the default path, which asks "Sure?" like every close.
TEST(MainWindowMenu, CloseAsksSure)
{
    CWindowTest t;
    t.m_answerer.ExpectMessageBox(IDNO);
    PostMessageW(t.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    EXPECT_EQ(t.m_answerer.m_answered.front().strText, "Sure?");
    EXPECT_TRUE(IsWindowVisible(t.Window()));
}

} // namespace
