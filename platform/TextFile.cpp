#include "platform/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Small enough that a chunk stays in the core's cache between the copy out of
// the kernel and the scan of its lines.
const size_t kChunk = 32 << 10;
const size_t kSmallChunk = 4096;
const char kCtrlZ = 0x1A;

// Bytes read at a time: a small file gets a buffer just larger than itself
// (one read sees its end), a large one reads in chunks of kChunk. Only the
// number of reads depends on it, never the lines.
size_t ChunkFor(off_t fileSize)
{
    if (fileSize < 0 || size_t(fileSize) >= kChunk)
        return kChunk;
    return std::max(kSmallChunk, size_t(fileSize) + 1);
}
}

CTextFileReader::CTextFileReader()
    : m_nFd(-1), m_nBegin(0), m_nEnd(0), m_bEof(false), m_bError(false)
{
}

CTextFileReader::~CTextFileReader()
{
    Close();
}

bool CTextFileReader::Open(const std::string& path)
{
    Close();
    // The system would read the name only up to a NUL and open another file.
    if (path.find('\0') != std::string::npos)
        return false;
    // O_NONBLOCK keeps a FIFO from blocking the open; anything that is not
    // a regular file is refused right after.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_nFd = fd;
    m_buffer.resize(ChunkFor(st.st_size) + kLinePadding);
    m_nBegin = m_nEnd = 0;
    m_bEof = m_bError = false;
    m_strLong.clear();
    return true;
}

void CTextFileReader::Close()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_strLong.clear();
    m_strLong.shrink_to_fit();
}

// Replaces the buffer's content with the next chunk of the file. A Ctrl-Z
// in the chunk cuts it there and ends the file.
bool CTextFileReader::Fill()
{
    m_nBegin = m_nEnd = 0;
    if (m_bEof || m_nFd < 0)
        return false;
    ssize_t got;
    do
        got = ::read(m_nFd, m_buffer.data(), m_buffer.size() - kLinePadding);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_bError = true;
        m_bEof = true;
        return false;
    }
    if (got == 0) {
        m_bEof = true;
        return false;
    }
    m_nEnd = size_t(got);
    if (const void* z = std::memchr(m_buffer.data(), kCtrlZ, m_nEnd)) {
        m_nEnd = size_t(static_cast<const char*>(z) - m_buffer.data());
        m_bEof = true;
    }
    return m_nEnd > 0; // a Ctrl-Z first in the chunk leaves nothing to read
}

// The long line, followed by padding that is not part of it.
std::string_view CTextFileReader::PadLong()
{
    const size_t length = m_strLong.size();
    m_strLong.append(kLinePadding, '\0');
    return std::string_view(m_strLong.data(), length);
}

CTextFileReader::Status CTextFileReader::ReadLine(std::string_view& line)
{
    if (m_nFd < 0)
        return Status::Error;
    m_strLong.clear();
    bool partial = false; // m_strLong holds the start of the line
    for (;;) {
        if (m_nBegin == m_nEnd && !Fill()) {
            if (m_bError)
                return Status::Error;
            if (!partial)
                return Status::End;
            line = PadLong(); // last line without an ending
            return Status::Line;
        }
        const char* begin = m_buffer.data() + m_nBegin;
        const size_t avail = m_nEnd - m_nBegin;
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', avail));
        if (!lf) {
            m_strLong.append(begin, avail);
            partial = true;
            m_nBegin = m_nEnd;
            continue;
        }
        const size_t len = size_t(lf - begin);
        m_nBegin += len + 1;
        if (partial) {
            m_strLong.append(begin, len);
            line = PadLong();
        } else {
            line = std::string_view(begin, len);
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return Status::Line;
    }
}
