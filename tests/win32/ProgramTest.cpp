// pertolan.exe itself, as a user starts it: a file named on its command
// line (a Cyrillic name) is opened, the preview on the screen is
// pertolan-cli's picture of it, Escape asks "Sure?" and Yes ends the
// program. Screenshots of the window, the About box and the question are
// kept for a look (SCREENSHOT_DIR). And the command line's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "res/resource.h"
#include "tests/win32/ScreenCapture.h"
#include "tests/win32/WindowTest.h"

namespace {

struct Search {
    DWORD dwProcess;
    const wchar_t* pszCaption;
    HWND hFound;
};

BOOL CALLBACK FindCaption(HWND hWnd, LPARAM lParam)
{
    auto& search = *reinterpret_cast<Search*>(lParam);
    DWORD dwProcess = 0;
    GetWindowThreadProcessId(hWnd, &dwProcess);
    wchar_t szCaption[64] = L"";
    GetWindowTextW(hWnd, szCaption, 64);
    if (dwProcess == search.dwProcess && IsWindowVisible(hWnd) && lstrcmpW(szCaption, search.pszCaption) == 0) {
        search.hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process with the caption, waited for.
HWND WaitForWindow(DWORD dwProcess, const wchar_t* pszCaption)
{
    Search search = {dwProcess, pszCaption, nullptr};
    PumpUntil(
        [&] {
            EnumWindows(FindCaption, reinterpret_cast<LPARAM>(&search));
            return search.hFound != nullptr;
        },
        20000);
    return search.hFound;
}

// The screen's pixels of a window, once two readings a while apart agree:
// another process's window reaches the screen when it has painted.
Capture SettledScreen(HWND hWnd)
{
    Capture last = CaptureScreen(hWnd);
    for (int i = 0; i < 50; ++i) {
        Sleep(100);
        Capture next = CaptureScreen(hWnd);
        if (next.pixels == last.pixels)
            return next;
        last = std::move(next);
    }
    return last;
}

void SaveScreenshot(HWND hWnd, const wchar_t* pszName)
{
    std::filesystem::create_directories(SCREENSHOT_DIR);
    const std::wstring path = std::wstring(L"" SCREENSHOT_DIR L"/") + pszName;
    EXPECT_TRUE(SavePng(SettledScreen(hWnd), path)) << Utf8(path);
}

// pertolan.exe, started with the arguments and ended by the object.
class CProgram
{
public:
    explicit CProgram(const std::wstring& args)
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        std::wstring command = L"\"" PERTOLAN_PATH L"\" " + args;
        m_bStarted =
            CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process);
    }
    ~CProgram()
    {
        if (!m_bStarted)
            return;
        if (WaitForSingleObject(m_process.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(m_process.hProcess, 99);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    bool Started() const { return m_bStarted; }
    DWORD Id() const { return m_process.dwProcessId; }
    // The exit code once it has ended, waiting a while; -1 while it runs.
    int ExitCode(int nMilliseconds = 10000)
    {
        if (WaitForSingleObject(m_process.hProcess, DWORD(nMilliseconds)) != WAIT_OBJECT_0)
            return -1;
        DWORD dwExit = 0;
        GetExitCodeProcess(m_process.hProcess, &dwExit);
        return int(dwExit);
    }

private:
    PROCESS_INFORMATION m_process = {};
    bool m_bStarted = false;
};

// The screen's pixels of the preview against the command line's picture.
std::string CompareWithScreen(HWND hPreview, const DecodedPng& png)
{
    const Capture shown = SettledScreen(hPreview);
    if (shown.nWidth != png.width || shown.nHeight != png.height)
        return "size " + std::to_string(shown.nWidth) + "x" + std::to_string(shown.nHeight);
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const uint32_t p = shown.At(x, y);
            if (RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) != png.At(x, y))
                return "first at " + std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

TEST(Program, OpensTheFileOfItsCommandLineAndEndsOnYes)
{
    CTempFolder folder;
    std::ifstream board(std::filesystem::path(CORPUS_DIR "/tracespace__clockblock.drl"), std::ios::binary);
    const std::string path = folder.Write("плата.drl", std::string(std::istreambuf_iterator<char>(board), {}));
    CProgram program(L"\"" + Wide(path) + L"\"");
    ASSERT_TRUE(program.Started());
    const HWND hMain = WaitForWindow(program.Id(), L"Pertolan");
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ItemText(hMain, IDC_SOURCE_PATH) == path; }));
    EXPECT_EQ(SendMessageW(GetDlgItem(hMain, IDC_TOOLS), LVM_GETITEMCOUNT, 0, 0), 5);

    const DecodedPng png = RenderWithCli(path, {}, folder);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(CompareWithScreen(GetDlgItem(hMain, IDC_PREVIEW), png), "");

    // A tool and one of its holes chosen by the keyboard (a list's rows
    // are not where another process can ask): Down first takes the first
    // row.
    SetForegroundWindow(hMain);
    const HWND hTools = GetDlgItem(hMain, IDC_TOOLS), hPoints = GetDlgItem(hMain, IDC_POINTS);
    for (int i = 0; i < 2; ++i)
        PressKey(hTools, VK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(hPoints, LVM_GETITEMCOUNT, 0, 0) == 15; }));
    for (int i = 0; i < 3; ++i)
        PressKey(hPoints, VK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(hPoints, LVM_GETSELECTIONMARK, 0, 0) == 2; }));
    // The second row is the file's T2.
    const DecodedPng selected = RenderWithCli(path, {"--tool", "T2", "--point", "2"}, folder);
    ASSERT_TRUE(selected.ok) << selected.error;
    EXPECT_EQ(CompareWithScreen(GetDlgItem(hMain, IDC_PREVIEW), selected), "");
    SaveScreenshot(hMain, L"main-window.png");

    // Escape, as the key reaches the window.
    PostMessageW(GetDlgItem(hMain, IDC_BROWSE), WM_KEYDOWN, VK_ESCAPE, 1);
    const HWND hSure = WaitForWindow(program.Id(), L"Exit confirmation:");
    ASSERT_NE(hSure, nullptr);
    EXPECT_EQ(ItemText(hSure, 0xFFFF), "Sure?");
    SaveScreenshot(hSure, L"exit-confirmation.png");
    SendMessageW(GetDlgItem(hSure, IDYES), BM_CLICK, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
}

TEST(Program, AboutBoxFromTheSystemMenu)
{
    CProgram program(L"\"" CORPUS_DIR L"/tracespace__clockblock.drl\"");
    ASSERT_TRUE(program.Started());
    const HWND hMain = WaitForWindow(program.Id(), L"Pertolan");
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(GetDlgItem(hMain, IDC_TOOLS), LVM_GETITEMCOUNT, 0, 0) == 5; }));
    PostMessageW(hMain, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    const HWND hAbout = WaitForWindow(program.Id(), L"About Pertolan");
    ASSERT_NE(hAbout, nullptr);
    SaveScreenshot(hAbout, L"about-box.png");
    SendMessageW(GetDlgItem(hAbout, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(hMain) != FALSE; }));
    PostMessageW(hMain, WM_SYSCOMMAND, SC_CLOSE, 0);
    const HWND hSure = WaitForWindow(program.Id(), L"Exit confirmation:");
    ASSERT_NE(hSure, nullptr);
    SendMessageW(GetDlgItem(hSure, IDYES), BM_CLICK, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
}

struct RunCase : NamedCase {
    const wchar_t* pszArgs;
    int nExitCode;
    const char* szOut; // what standard output starts with
    const char* szErr; // what standard error starts with
};

// clang-format off
const std::vector<RunCase> kRunCases = {
    {"Help",          L"--help",    0, "Usage: pertolan [FILE]\n", ""},
    {"Version",       L"--version", 0, "pertolan 1.0\n", ""},
    {"UnknownOption", L"-x",        2, "", "pertolan: unknown option '-x'\nTry 'pertolan --help'.\n"},
    {"TwoFiles",      L"a b",       2, "", "pertolan: one FILE at most; 'b' is a second\n"},
};
// clang-format on

class ProgramCommandLine : public testing::TestWithParam<RunCase>
{};

// Standard output and error given to it, the program answers there and
// opens no window.
TEST_P(ProgramCommandLine, AnswersOnTheStreamsItIsGiven)
{
    const RunCase& c = GetParam();
    std::string out, err;
    EXPECT_EQ(RunProgram(L"\"" PERTOLAN_PATH L"\" " + std::wstring(c.pszArgs), &out, &err), c.nExitCode);
    EXPECT_EQ(out.substr(0, std::strlen(c.szOut)), c.szOut);
    EXPECT_EQ(err.substr(0, std::strlen(c.szErr)), c.szErr);
    if (!*c.szOut) {
        EXPECT_EQ(out, "");
    }
    if (!*c.szErr) {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(App, ProgramCommandLine, testing::ValuesIn(kRunCases), CaseName());

} // namespace
