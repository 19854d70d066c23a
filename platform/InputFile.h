// An existing regular file opened for reading, the system's side of the
// readers in this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What tells one version of a file from another while it is read.
struct CFileState {
    int64_t m_nSize = -1; // bytes
    int64_t m_nMtime = 0; // last modification, nanoseconds since the epoch

    bool operator==(const CFileState& other) const { return m_nSize == other.m_nSize && m_nMtime == other.m_nMtime; }
    bool operator!=(const CFileState& other) const { return !(*this == other); }
};

class CInputFile
{
public:
    CInputFile() = default;
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // Opens an existing regular file read-only, without blocking: a FIFO, a
    // device, a directory, a file without read permission and a path holding
    // a NUL byte are refused. Where the system can, the file is shared with
    // no other opener (on Windows: a file open elsewhere is refused). `path`
    // is UTF-8 on Windows, bytes as they are elsewhere.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const
    {
#ifdef _WIN32
        return m_hFile != nullptr;
#else
        return m_nFd >= 0;
#endif
    }

    // Reads up to `size` bytes at the current position: the number read, 0
    // at the end of the file, -1 on an error.
    int64_t Read(char* data, size_t size);

    // The file's size and modification time now; false if they cannot be had.
    bool GetState(CFileState& state) const;

private:
#ifdef _WIN32
    void* m_hFile = nullptr; // a HANDLE; null when closed
#else
    int m_nFd = -1;
#endif
};
