#include "platform/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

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

int OpenRegularFile(const std::string& path, struct stat& st)
{
    // The system would read the name only up to a NUL and open another file.
    if (path.find('\0') != std::string::npos)
        return -1;
    // O_NONBLOCK keeps a FIFO from blocking the open; anything that is not
    // a regular file is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Reads until the end of the file; the size from fstat is only the first
// guess, so a file that grows or shrinks meanwhile is read as it ends up.
bool ReadAll(int fd, size_t sizeHint, CFileBytes& bytes)
{
    size_t capacity = sizeHint + 1; // one more byte shows the end in one read
    size_t size = 0;
    char* data = bytes.Reserve(capacity);
    for (;;) {
        if (size == capacity) {
            capacity += capacity / 2 + 4096;
            data = bytes.Reserve(capacity);
        }
        const ssize_t got = ::read(fd, data + size, capacity - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        size += size_t(got);
        bytes.SetSize(size); // keeps the bytes read when Reserve moves them
    }
    bytes.SetSize(size);
    return true;
}

} // namespace

FileBytesResult ReadFileBytes(const std::string& path, CFileBytes& bytes)
{
    bytes = CFileBytes();
    struct stat st;
    const int fd = OpenRegularFile(path, st);
    if (fd < 0)
        return FileBytesResult::CannotOpen;
    bool read = false;
    try {
        read = ReadAll(fd, st.st_size > 0 ? size_t(st.st_size) : 0, bytes);
    } catch (const std::bad_alloc&) {
        read = false;
    }
    ::close(fd);
    if (!read) {
        bytes = CFileBytes();
        return FileBytesResult::ReadFailed;
    }
    return FileBytesResult::Read;
}
