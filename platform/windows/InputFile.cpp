#include "platform/InputFile.h"

#include <windows.h>

#include "platform/windows/WidePath.h"

CInputFile::~CInputFile()
{
    Close();
}

bool CInputFile::Open(const std::string& path)
{
    Close();
    std::wstring wide;
    if (!ToWide(path, wide))
        return false;
    // Share mode 0: the open fails while any other handle has the file open,
    // and nobody else can open it until Close. Opening a pipe or a device
    // does not block; a directory does not open without
    // FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Only a file on a disk: devices (NUL, CON, COM1) and pipes are refused.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        return false;
    }
    m_hFile = file;
    return true;
}

void CInputFile::Close()
{
    if (m_hFile)
        CloseHandle(m_hFile);
    m_hFile = nullptr;
}

int64_t CInputFile::Read(char* data, size_t size)
{
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
    DWORD got = 0;
    if (!ReadFile(m_hFile, data, chunk, &got, nullptr))
        return -1;
    return int64_t(got);
}

bool CInputFile::GetState(CFileState& state) const
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!m_hFile || !GetFileInformationByHandle(m_hFile, &info))
        return false;
    state.m_nSize = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // FILETIME counts 100 ns from 1601; the epoch is 11644473600 s later.
    const uint64_t ticks = (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    state.m_nMtime = (int64_t(ticks) - 116444736000000000LL) * 100;
    return true;
}
