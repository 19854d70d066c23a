#include "tests/win32/WindowTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "res/resource.h"
#include "tests/win32/ScreenCapture.h"

namespace fs = std::filesystem;

CTempFolder::CTempFolder()
{
    const fs::path base = fs::temp_directory_path();
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
        const fs::path folder = base / (L"pertolan-test-" + std::to_wstring(n));
        if (fs::create_directory(folder)) {
            m_path = folder.wstring();
            return;
        }
    }
}

CTempFolder::~CTempFolder()
{
    std::error_code error;
    fs::remove_all(m_path, error);
}

std::string CTempFolder::Path(const std::string& strName) const
{
    return Utf8((fs::path(m_path) / Wide(strName)).wstring());
}

std::string CTempFolder::Write(const std::string& strName, const std::string& strText) const
{
    const std::string path = Path(strName);
    std::ofstream file(fs::path(Wide(path)), std::ios::binary);
    file << strText;
    EXPECT_TRUE(file.good()) << path;
    return path;
}

CWindowTest::CWindowTest() : m_pDlg(std::make_unique<CMainDlg>())
{
    m_pDlg->m_dlgOpen.SetRunner([this](const CFileDialog& dlg, CWnd*) -> std::optional<CFileDialog::Choice> {
        m_chooserRuns.push_back({dlg.GetPathName(), dlg.GetFilterIndex(), dlg.GetFilterNames()});
        if (m_choices.empty()) {
            ADD_FAILURE() << "the chooser ran without an answer";
            return std::nullopt;
        }
        const std::string path = m_choices.front().value_or(std::string());
        m_choices.pop_front();
        if (path.empty())
            return std::nullopt; // cancelled
        return CFileDialog::Choice{path, 2};
    });
    EXPECT_TRUE(m_pDlg->Create());
    EXPECT_TRUE(PumpUntil([this] { return m_pDlg->m_wndPreview.IsBufferReady(); }));
}

CWindowTest::~CWindowTest()
{
    std::string unexpected;
    for (const std::string& strCaption : m_answerer.m_unexpected)
        unexpected += " \"" + strCaption + "\"";
    EXPECT_TRUE(unexpected.empty()) << "unexpected windows:" << unexpected;
    EXPECT_EQ(m_answerer.Pending(), 0);
    m_pDlg.reset();
    Pump();
}

void CWindowTest::Browse(const std::optional<std::string>& path)
{
    m_choices.push_back(path);
    ClickButton(Window(), IDC_BROWSE);
}

int CountPixels(const CBitmap& bitmap, COLORREF colour)
{
    int nCount = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            nCount += bitmap.GetPixel(x, y) == colour;
    return nCount;
}

std::string CompareWithWindow(HWND hWnd, int nWidth, int nHeight, const std::vector<COLORREF>& picture)
{
    const Capture shown = CaptureClient(hWnd);
    if (shown.nWidth != nWidth || shown.nHeight != nHeight)
        return "size " + std::to_string(shown.nWidth) + "x" + std::to_string(shown.nHeight) + ", expected " +
               std::to_string(nWidth) + "x" + std::to_string(nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const uint32_t p = shown.At(x, y); // 0x00RRGGBB
            const COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            if (c != picture[size_t(y) * size_t(nWidth) + size_t(x)])
                return "first at " + std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

DecodedPng RenderWithCli(const std::string& strDrill, const std::vector<std::string>& options,
                         const CTempFolder& folder)
{
    const std::string png = folder.Path("render.png");
    DeleteFileW(Wide(png).c_str());
    std::wstring command =
        L"\"" CLI_PATH L"\" render \"" + Wide(strDrill) + L"\" --as-window -o \"" + Wide(png) + L"\"";
    for (const std::string& option : options)
        command += L" " + Wide(option);
    std::string err;
    EXPECT_EQ(RunProgram(command, nullptr, &err), 0) << err;
    std::ifstream file(fs::path(Wide(png)), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodePng(bytes);
}

namespace {

// Reads a pipe's end to the end, on a thread of its own, so that a child
// that writes much to both pipes is never stuck.
struct PipeReader {
    HANDLE hRead = nullptr;
    std::string text;
    HANDLE hThread = nullptr;

    static DWORD WINAPI Run(void* p)
    {
        auto& reader = *static_cast<PipeReader*>(p);
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(reader.hRead, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            reader.text.append(buffer, got);
        return 0;
    }
};

} // namespace

int RunProgram(const std::wstring& commandLine, std::string* pOut, std::string* pErr, int nTimeoutMs)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    PipeReader out, err;
    HANDLE hOutWrite = nullptr, hErrWrite = nullptr;
    CreatePipe(&out.hRead, &hOutWrite, &inherit, 0);
    CreatePipe(&err.hRead, &hErrWrite, &inherit, 0);
    SetHandleInformation(out.hRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err.hRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = hOutWrite;
    startup.hStdError = hErrWrite;
    PROCESS_INFORMATION process = {};
    std::wstring command = commandLine;
    const BOOL bStarted =
        CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(hOutWrite);
    CloseHandle(hErrWrite);
    DWORD dwExit = DWORD(-1);
    if (bStarted) {
        out.hThread = CreateThread(nullptr, 0, PipeReader::Run, &out, 0, nullptr);
        err.hThread = CreateThread(nullptr, 0, PipeReader::Run, &err, 0, nullptr);
        if (WaitForSingleObject(process.hProcess, DWORD(nTimeoutMs)) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &dwExit);
        WaitForSingleObject(out.hThread, 5000);
        WaitForSingleObject(err.hThread, 5000);
        CloseHandle(out.hThread);
        CloseHandle(err.hThread);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out.hRead);
    CloseHandle(err.hRead);
    if (pOut)
        *pOut = out.text;
    if (pErr)
        *pErr = err.text;
    return int(dwExit);
}

std::vector<TemplateRect> TemplateRects(int nIDTemplate)
{
    struct Row {
        int nTemplate, nID, x, y, cx, cy;
    };
    // The resource table itself: the rectangles as the resource script has them.
    static const std::vector<Row> rows = [] {
        std::vector<Row> all;
        int nDialog = 0;
#define PERTOLAN_DIALOG(id, ...) nDialog = id;
#define PERTOLAN_CONTROL(text, id, cls, style, x, y, cx, cy) all.push_back({nDialog, id, x, y, cx, cy});
#define PERTOLAN_ICON(icon, id, style, x, y, cx, cy) all.push_back({nDialog, id, x, y, cx, cy});
#define PERTOLAN_END_DIALOG()
#define PERTOLAN_STRING(id, text)
#define PERTOLAN_ACCELERATOR(key, command, ...)
#include "res/ResourceTable.inc"
        return all;
    }();
    std::vector<TemplateRect> rects;
    for (const Row& row : rows)
        if (row.nTemplate == nIDTemplate)
            rects.push_back({row.nID, RECT{row.x, row.y, row.x + row.cx, row.y + row.cy}});
    return rects;
}

std::string ToolTipText(HWND hControl)
{
    const HWND hRoot = GetAncestor(hControl, GA_ROOT);
    const HWND hTip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
    for (HWND h = hTip; h; h = FindWindowExW(nullptr, h, TOOLTIPS_CLASSW, nullptr)) {
        if (GetWindow(h, GW_OWNER) != hRoot)
            continue;
        wchar_t szText[1024] = L"";
        TOOLINFOW tool = {};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = hRoot;
        tool.uId = reinterpret_cast<UINT_PTR>(hControl);
        tool.lpszText = szText;
        SendMessageW(h, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
        return Utf8(szText);
    }
    return "";
}
