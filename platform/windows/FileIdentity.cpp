#include "platform/FileIdentity.h"

#include <windows.h>

#include "platform/windows/WidePath.h"

namespace {

// A handle for asking what a path names, links followed: no access to the
// content, so no other opener's share mode stands in the way, and folders
// open too.
HANDLE OpenToQuery(const std::string& path)
{
    std::wstring wide;
    if (!ToWide(path, wide))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

bool IsSameFile(const std::string& a, const std::string& b)
{
    const HANDLE fa = OpenToQuery(a);
    if (fa == INVALID_HANDLE_VALUE)
        return false;
    const HANDLE fb = OpenToQuery(b);
    BY_HANDLE_FILE_INFORMATION ia, ib;
    const bool same = fb != INVALID_HANDLE_VALUE && GetFileInformationByHandle(fa, &ia) &&
                      GetFileInformationByHandle(fb, &ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                      ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    CloseHandle(fa);
    if (fb != INVALID_HANDLE_VALUE)
        CloseHandle(fb);
    return same;
}

bool PathExists(const std::string& path)
{
    std::wstring wide;
    return ToWide(path, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool NamesNonRegularFile(const std::string& path)
{
    const HANDLE file = OpenToQuery(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool special = GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(file);
    return special;
}

std::string WhyCannotOpen(const std::string& path)
{
    std::wstring wide;
    if (!ToWide(path, wide))
        return "cannot open file";
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "no such file" : "cannot open file";
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "is a directory";
    if (NamesNonRegularFile(path))
        return "is not a regular file";
    // Most often it is open in another program, which shares it with no one.
    return "cannot open file";
}
