// The whole content of a file in memory, for readers that keep the bytes
// they read (the file's own reading of a drill file keeps them for the
// write-back, which copies every line it does not move).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CFileBytes
{
public:
    // Zero bytes after the content, readable but not part of it, so that
    // scanners may read whole words past the end.
    static const size_t kPadding = 16;

    CFileBytes() = default;
    CFileBytes(const CFileBytes&) = delete;
    CFileBytes& operator=(const CFileBytes&) = delete;
    CFileBytes(CFileBytes&&) = default;
    CFileBytes& operator=(CFileBytes&&) = default;

    const char* Data() const { return m_pData ? m_pData.get() : kEmpty; }
    size_t Size() const { return m_nSize; }

    // Replaces the content with a copy of the bytes (tests, fuzz targets).
    void Assign(const char* data, size_t size);

    // Makes room for `size` bytes of content, whose values are left
    // unspecified until written, and the padding after them.
    char* Reserve(size_t size);
    // Sets the content's length, at most what was reserved, and zeroes the
    // padding after it.
    void SetSize(size_t size);

private:
    static const char kEmpty[kPadding];
    std::unique_ptr<char[]> m_pData;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0; // content bytes that fit before the padding
};

enum class FileBytesResult {
    Read,        // `bytes` holds the whole file
    CannotOpen,  // missing, not a regular file, no permission, NUL in the path
    ReadFailed,  // an error while reading
    OutOfMemory, // no memory for the file's bytes
};

// Reads a whole file with read(), never through a mapping (a file truncated
// under a mapping kills the process). The opening rules are those of
// CTextFileReader::Open: regular files only, without blocking on a FIFO, and
// no NUL byte in the path. A file whose size or modification time changes
// while it is read gives ReadFailed. On failure `bytes` is left empty.
// `nChunkBytes` caps each read (tests make it small so that a change can
// come between reads); 0 reads as much as fits. `pBytesRead`, when given,
// receives the bytes read so far after each read (stored relaxed, for
// another thread to show progress).
FileBytesResult ReadFileBytes(const std::string& path, CFileBytes& bytes, size_t nChunkBytes = 0,
                              std::atomic<uint64_t>* pBytesRead = nullptr);
