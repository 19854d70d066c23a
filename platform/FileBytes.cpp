#include "platform/FileBytes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/InputFile.h"

const char CFileBytes::kEmpty[CFileBytes::kPadding] = {};

void CFileBytes::Assign(const char* data, size_t size)
{
    if (size)
        std::memcpy(Reserve(size), data, size);
    SetSize(size);
}

char* CFileBytes::Reserve(size_t size)
{
    if (!m_pData || size > m_nCapacity) {
        // Not value-initialised: a large file would be written twice.
        std::unique_ptr<char[]> grown(new char[size + kPadding]);
        if (m_nSize)
            std::memcpy(grown.get(), m_pData.get(), m_nSize);
        m_pData = std::move(grown);
        m_nCapacity = size;
    }
    return m_pData.get();
}

void CFileBytes::SetSize(size_t size)
{
    Reserve(size);
    m_nSize = size;
    std::memset(m_pData.get() + size, 0, kPadding);
}

namespace {

// Reads until the end of the file into room for its size at open and one
// byte more, which shows the end in the last read. Reads of at most
// `nChunkBytes` (0: as many as fit). False on a read error, and for a file
// whose size or modification time changed meanwhile: its bytes may be a mix
// of two versions, or cut short.
bool ReadAll(CInputFile& file, const CFileState& atOpen, size_t nChunkBytes, CFileBytes& bytes,
             std::atomic<uint64_t>* pBytesRead)
{
    const size_t capacity = size_t(atOpen.m_nSize) + 1;
    char* const data = bytes.Reserve(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity)
            return false; // more than the file held at open
        size_t room = capacity - size;
        if (nChunkBytes)
            room = std::min(room, nChunkBytes);
        const int64_t got = file.Read(data + size, room);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        size += size_t(got);
        if (pBytesRead)
            pBytesRead->store(size, std::memory_order_relaxed);
    }
    bytes.SetSize(size);
    CFileState now;
    return size == size_t(atOpen.m_nSize) && file.GetState(now) && now == atOpen;
}

} // namespace

FileBytesResult ReadFileBytes(const std::string& path, CFileBytes& bytes, size_t nChunkBytes,
                              std::atomic<uint64_t>* pBytesRead)
{
    bytes = CFileBytes();
    CInputFile file;
    CFileState atOpen;
    if (!file.Open(path) || !file.GetState(atOpen) || atOpen.m_nSize < 0)
        return FileBytesResult::CannotOpen;
    FileBytesResult result = FileBytesResult::ReadFailed;
    try {
        if (ReadAll(file, atOpen, nChunkBytes, bytes, pBytesRead))
            result = FileBytesResult::Read;
    } catch (const std::bad_alloc&) {
        result = FileBytesResult::OutOfMemory;
    }
    if (result != FileBytesResult::Read)
        bytes = CFileBytes();
    return result;
}
