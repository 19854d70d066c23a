// The window's own entries of the system menu on Win32: reading files as
// they state themselves (a choice kept in the registry) and saving the
// order shown, by the menu and by Ctrl+S; and the travel an optimisation
// saved, on its button.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

// <windows.h> (through WinDefs.h) first, in a block of its own: the common
// dialogs' headers need its definitions.
#include "platform/window/WinDefs.h"

#include <commdlg.h>
#include <dlgs.h>

#include "excellon/ExcellonJob.h"
#include "model/DrillReader.h"
#include "platform/window/WinApp.h"
#include "res/resource.h"
#include "tests/win32/WindowTest.h"

namespace {

const wchar_t kSettingsKey[] = L"Software\\Pertolan\\Pertolan\\Settings";

// What the registry holds of the choice, read as any program reads it: -1
// for nothing.
int StoredReading()
{
    DWORD dwValue = 0;
    DWORD cbValue = sizeof(dwValue);
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"ReadAsFileStates", RRF_RT_REG_DWORD, nullptr, &dwValue,
                     &cbValue) != ERROR_SUCCESS)
        return -1;
    return int(dwValue);
}

void ForgetReading()
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"ReadAsFileStates");
}

// The choice as a user left it, for the windows made while the object
// lives; nothing stored afterwards, as the other tests expect.
class CStoredReading
{
public:
    explicit CStoredReading(bool bOn)
    {
        HKEY hKey = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
        const DWORD dwValue = bOn ? 1 : 0;
        RegSetValueExW(hKey, L"ReadAsFileStates", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                       sizeof(dwValue));
        RegCloseKey(hKey);
    }
    ~CStoredReading() { ForgetReading(); }
};

struct MenuEntry {
    std::string strText; // "-" for a separator
    UINT nID;
    UINT fState; // MFS_CHECKED, MFS_GRAYED
};

std::vector<MenuEntry> MenuEntries(HWND hWnd)
{
    const HMENU hMenu = GetSystemMenu(hWnd, FALSE);
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        wchar_t szText[128] = L"";
        MENUITEMINFOW item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_STATE;
        item.dwTypeData = szText;
        item.cch = 128;
        GetMenuItemInfoW(hMenu, UINT(i), TRUE, &item);
        entries.push_back({(item.fType & MFT_SEPARATOR) ? "-" : Utf8(szText), item.wID, item.fState});
    }
    return entries;
}

const MenuEntry* Find(const std::vector<MenuEntry>& entries, UINT nID)
{
    for (const MenuEntry& entry : entries)
        if (entry.strText != "-" && entry.nID == nID)
            return &entry;
    return nullptr;
}

// As the menu's entry sends it.
void Choose(CWindowTest& t, UINT nID)
{
    PostMessageW(t.Window(), WM_SYSCOMMAND, nID, 0);
    Pump();
}

// Ctrl+S as the keyboard gives it to the window's focus: the key with the
// Control key held, which the accelerators turn into the entry's command.
void PressCtrlS(HWND hFocus)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    SetKeyboardState(keys);
    PressKey(hFocus, 'S');
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
    SetKeyboardState(keys);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(std::filesystem::path(Wide(path)), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Corpus(const char* szName)
{
    return std::string(CORPUS_DIR) + "/" + szName;
}

// The save chooser answers `path`, or cancels.
void AnswerSave(CWindowTest& t, const std::optional<std::string>& path)
{
    t.m_pDlg->m_dlgSave.SetRunner([=](const CFileDialog& dlg, CWnd*) -> std::optional<CFileDialog::Choice> {
        EXPECT_FALSE(dlg.IsOpenDialog());
        if (!path)
            return std::nullopt;
        return CFileDialog::Choice{*path, 1};
    });
}

std::vector<std::pair<double, double>> PointsOf(const CDrillTool& tool)
{
    std::vector<std::pair<double, double>> points;
    for (int j = 0; j < tool.GetSize(); ++j)
        points.emplace_back(tool.GetAt(j).x, tool.GetAt(j).y);
    return points;
}

TEST(FileEntries, StandBeforeTheAboutEntryOffAndGrayedUntilAFileIsLoaded)
{
    ForgetReading();
    CWindowTest t;
    std::vector<MenuEntry> entries = MenuEntries(t.Window());
    ASSERT_GE(entries.size(), 6u);
    const size_t n = entries.size();
    EXPECT_EQ(entries[n - 5].strText, "-");
    EXPECT_EQ(entries[n - 4].strText, "Read as the file states");
    EXPECT_EQ(entries[n - 4].nID, UINT(IDM_READ_AS_FILE_STATES));
    EXPECT_EQ(entries[n - 3].strText, "Save optimized as...\tCtrl+S");
    EXPECT_EQ(entries[n - 3].nID, UINT(IDM_SAVE_OPTIMIZED));
    EXPECT_EQ(entries[n - 2].strText, "-");
    EXPECT_EQ(entries[n - 1].nID, UINT(IDM_ABOUTBOX));
    EXPECT_FALSE(entries[n - 4].fState & MFS_CHECKED);
    EXPECT_TRUE(entries[n - 3].fState & MFS_GRAYED);

    t.m_answerer.ExpectMessageBox(IDOK);
    t.Browse(t.MissingFile());
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    EXPECT_TRUE(Find(MenuEntries(t.Window()), IDM_SAVE_OPTIMIZED)->fState & MFS_GRAYED);
    t.Browse(t.WriteFile("three.drl", kThreeTools));
    EXPECT_FALSE(Find(MenuEntries(t.Window()), IDM_SAVE_OPTIMIZED)->fState & MFS_GRAYED);
}

// The choice outlives the window in the registry: the next one starts with
// it and lists the file in millimetres.
TEST(ReadAsFileStates, IsRememberedInTheRegistry)
{
    ForgetReading();
    const char kKiCadDecimal[] = "M48\nMETRIC\nT1C0.400\n%\nG90\nG05\nT1\nX200.0Y-148.0\nX201.0Y-147.0\nM30\n";
    {
        CWindowTest t;
        EXPECT_EQ(StoredReading(), -1);
        t.Browse(t.WriteFile("board.drl", kKiCadDecimal));
        ClickRow(t.Item(IDC_TOOLS), 0);
        EXPECT_EQ(RowTexts(t.Item(IDC_POINTS)), (std::vector<std::string>{"0.200|-0.148", "0.201|-0.147"}));
        Choose(t, IDM_READ_AS_FILE_STATES);
        EXPECT_TRUE(Find(MenuEntries(t.Window()), IDM_READ_AS_FILE_STATES)->fState & MFS_CHECKED);
    }
    EXPECT_EQ(StoredReading(), 1);
    {
        CWindowTest t;
        EXPECT_TRUE(Find(MenuEntries(t.Window()), IDM_READ_AS_FILE_STATES)->fState & MFS_CHECKED);
        t.Browse(t.WriteFile("board.drl", kKiCadDecimal));
        ClickRow(t.Item(IDC_TOOLS), 0);
        EXPECT_EQ(RowTexts(t.Item(IDC_POINTS)), (std::vector<std::string>{"200.000|-148.000", "201.000|-147.000"}));
        Choose(t, IDM_READ_AS_FILE_STATES);
        EXPECT_FALSE(Find(MenuEntries(t.Window()), IDM_READ_AS_FILE_STATES)->fState & MFS_CHECKED);
    }
    EXPECT_EQ(StoredReading(), 0);
    ForgetReading();
}

struct SaveCase : NamedCase {
    const char* szCorpusFile;
    bool bReadAsStated;
    std::vector<int> keptTools; // tools with a block that keeps the file's order, which the window says
};

// clang-format off
const SaveCase kSaveCases[] = {
    {{"KiCadDecimalAsTheWindow"}, "kicadqa__basic_test_excellon_default.drl", false, {}},
    {{"ArduinoAsStated"},         "tracespace__arduino-uno.drd",               true,  {2, 3}},
};
// clang-format on

class SaveOptimized : public testing::TestWithParam<SaveCase>
{};

// Ctrl+S after Optimize writes what the command line writes for the greedy
// order (whose holes gerbv judges on Linux, and which the Windows command
// line writes as the Linux one does); read back as the window read the
// input, its job is the one the window shows.
TEST_P(SaveOptimized, CtrlSWritesTheWindowsOrder)
{
    const SaveCase& c = GetParam();
    CStoredReading stored(c.bReadAsStated);
    CWindowTest t;
    AfxGetApp()->LoadAccelTable(IDR_MAINFRAME);
    const std::string in = Corpus(c.szCorpusFile);
    const std::string out = t.m_folder.Path("saved.drl");
    t.Browse(in);
    ClickButton(t.Window(), IDC_OPTIMIZE);
    AnswerSave(t, out);
    if (!c.keptTools.empty())
        t.m_answerer.ExpectMessageBox(IDOK);
    PressCtrlS(t.Item(IDC_TOOLS));
    AfxGetApp()->LoadAccelTable(0);
    if (!c.keptTools.empty()) {
        ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
        ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
        std::string said = t.m_answerer.m_answered[0].strText;
        for (int nTool : c.keptTools)
            EXPECT_NE(said.find("\nT" + std::to_string(nTool) + " keeps the file's order in lines "), std::string::npos)
                << said;
    }
    const std::string saved = ReadWhole(out);
    ASSERT_FALSE(saved.empty()) << "Ctrl+S saved nothing";

    const std::string cli = t.m_folder.Path("cli.drl");
    std::string err;
    EXPECT_EQ(RunProgram(L"\"" CLI_PATH L"\" optimize \"" + Wide(in) + L"\" -o \"" + Wide(cli) + L"\" --greedy" +
                             (c.bReadAsStated ? L"" : L" --as-window"),
                         nullptr, &err),
              0)
        << err;
    EXPECT_EQ(saved, ReadWhole(cli));

    CDrillData readBack;
    if (c.bReadAsStated) {
        CReadOptions options;
        options.m_bFindCompanions = true;
        CExcellonReading reading;
        ASSERT_EQ(ReadExcellonFile(out, options, reading), EExcellonResult::Read);
        ToDrillData(reading, readBack);
    } else {
        ASSERT_EQ(ReadDrillFile(readBack, out), ReadResult::Read);
    }
    const CDrillData& shown = t.m_pDlg->m_job;
    ASSERT_EQ(readBack.GetSize(), shown.GetSize());
    for (int i = 0; i < shown.GetSize(); ++i)
        if (std::count(c.keptTools.begin(), c.keptTools.end(), shown.GetTool(i)->m_nNumber) == 0)
            EXPECT_EQ(PointsOf(*readBack.GetTool(i)), PointsOf(*shown.GetTool(i))) << shown.GetTool(i)->m_nNumber;
}

INSTANTIATE_TEST_SUITE_P(Window, SaveOptimized, testing::ValuesIn(kSaveCases), CaseName());

// Never over the input: said in the error box, the input as it was.
TEST(SaveOptimized, NeverOverTheInput)
{
    ForgetReading();
    CWindowTest t;
    const std::string in = t.WriteFile("three.drl", kThreeTools);
    t.Browse(in);
    ClickButton(t.Window(), IDC_OPTIMIZE);
    AnswerSave(t, in);
    t.m_answerer.ExpectMessageBox(IDOK);
    Choose(t, IDM_SAVE_OPTIMIZED);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    EXPECT_EQ(t.m_answerer.m_answered[0].strCaption, "ERROR:");
    EXPECT_EQ(t.m_answerer.m_answered[0].strText, in + ": is the input file; it is never replaced");
    EXPECT_EQ(ReadWhole(in), kThreeTools);
}

// The system's own save chooser asks before it replaces a file; Yes saves.
TEST(SaveOptimized, SystemChooserAsksBeforeReplacing)
{
    ForgetReading();
    CWindowTest t;
    const std::string in = t.WriteFile("three.drl", kThreeTools);
    const std::string out = t.WriteFile("three-optimized.drl", "old\n");
    t.Browse(in);
    ClickButton(t.Window(), IDC_OPTIMIZE);
    t.m_pDlg->m_dlgSave.SetRunner(RunFileChooser);
    std::string strOffered;
    t.m_answerer.ExpectModal([&](HWND hChooser) {
        // The name field: a combo box in the Explorer style, an edit before.
        const HWND hName = GetDlgItem(hChooser, cmb13) ? GetDlgItem(hChooser, cmb13) : GetDlgItem(hChooser, edt1);
        strOffered = WindowText(hName);
        PostMessageW(hChooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    t.m_answerer.ExpectMessageBox(IDYES);
    Choose(t, IDM_SAVE_OPTIMIZED);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    // The system's question, in the system's language: replace, yes or no.
    EXPECT_EQ(t.m_answerer.m_answered[0].buttons, (std::vector<int>{IDYES, IDNO}))
        << t.m_answerer.m_answered[0].strText;
    EXPECT_NE(strOffered.find("three-optimized.drl"), std::string::npos) << strOffered;
    EXPECT_EQ(ReadWhole(out), "M48\nMETRIC,TZ\nT7C0.800\nT12C1.000\nT123C0.350\n%\n"
                              "T7\nX1000Y1000\nX3000Y3000\nX5000Y5000\n"
                              "T12\nX-3500Y500\n"
                              "T123\nX100Y200\nX200Y100\nM30\n");
}

TEST(OptimizeTooltip, ShowsTheTravelBeforeAndAfter)
{
    CStoredReading stored(true);
    CWindowTest t;
    t.Browse(Corpus("tracespace__arduino-uno.drd"));
    EXPECT_EQ(ToolTipText(t.Item(IDC_OPTIMIZE)), "");
    ClickButton(t.Window(), IDC_OPTIMIZE);
    EXPECT_EQ(ToolTipText(t.Item(IDC_OPTIMIZE)), "1086.97 mm -> 1042.12 mm, -4.1 %");
}

} // namespace
