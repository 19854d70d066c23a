// Starts a program's command line, waits until its window is ready for
// input, and prints what its main window shows: the title, the text of the
// file-path label and the rows of the tools list. Then ends the program.
//
//   open_probe COMMAND-LINE
//
// Prints, in UTF-8: "title T", "path P", "tools N"; exits 1 when the program
// ended before showing a window.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "res/resource.h"

namespace {

std::string Utf8(const std::wstring& text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK TakeVisibleWindowOf(HWND window, LPARAM param)
{
    Search& search = *reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.processId || !IsWindowVisible(window))
        return TRUE;
    search.found = window;
    return FALSE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: open_probe COMMAND-LINE\n", stderr);
        return 2;
    }
    std::wstring command = argv[1];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "open_probe: cannot start the program (error %lu)\n", GetLastError());
        return 1;
    }
    // Ready for input: the window is up and what it did on opening is done.
    WaitForInputIdle(process.hProcess, INFINITE);
    Search search{process.dwProcessId, nullptr};
    EnumWindows(TakeVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
    int status = 0;
    if (search.found) {
        std::printf("title %s\n", Utf8(WindowText(search.found)).c_str());
        std::printf("path %s\n", Utf8(WindowText(GetDlgItem(search.found, IDC_SOURCE_PATH))).c_str());
        std::printf("tools %ld\n",
                    static_cast<long>(SendMessageW(GetDlgItem(search.found, IDC_TOOLS), LVM_GETITEMCOUNT, 0, 0)));
    } else {
        std::fputs("open_probe: the program showed no window\n", stderr);
        status = 1;
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}
