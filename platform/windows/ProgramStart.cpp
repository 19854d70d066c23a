#include "platform/ProgramStart.h"

// <windows.h> first, in a block of its own: <shellapi.h> needs its definitions.
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/windows/WidePath.h"

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(ToUtf8(wide[i]));
    LocalFree(wide);
    return args;
}

namespace {

// Whether the handle leads somewhere: a file, a pipe, a console.
bool IsGiven(DWORD nStream)
{
    const HANDLE handle = GetStdHandle(nStream);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void UseStartingConsole()
{
    const bool bOut = IsGiven(STD_OUTPUT_HANDLE), bErr = IsGiven(STD_ERROR_HANDLE);
    if ((bOut && bErr) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!bOut)
        std::freopen("CONOUT$", "w", stdout);
    if (!bErr)
        std::freopen("CONOUT$", "w", stderr);
}

void ReturnFreedMemory() {}

void WriteStandardStreamsAsBytes()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}
