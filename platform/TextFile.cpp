#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>

namespace {
// Small enough that a chunk stays in the core's cache between the copy out of
// the kernel and the scan of its lines.
const size_t kChunk = 32 << 10;
const size_t kSmallChunk = 4096;
// A part of a long line may hold back a final CR, so a part needs room for
// one byte more.
const size_t kSmallestChunk = 2;
const char kCtrlZ = 0x1A;

// Bytes read at a time: a small file gets a buffer just larger than itself
// (one read sees its end), a large one reads in chunks of kChunk. Only the
// number of reads depends on it, and where a long line is cut into parts.
size_t ChunkFor(int64_t fileSize)
{
    if (fileSize < 0 || uint64_t(fileSize) >= kChunk)
        return kChunk;
    return std::max(kSmallChunk, size_t(fileSize) + 1);
}
} // namespace

CTextFileReader::CTextFileReader(size_t nChunkBytes)
    : m_nChunkBytes(nChunkBytes), m_nBegin(0), m_nEnd(0), m_bEof(false), m_bError(false), m_bInLine(false),
      m_nBytesRead(0)
{}

CTextFileReader::~CTextFileReader()
{
    Close();
}

bool CTextFileReader::Open(const std::string& path)
{
    Close();
    if (!m_file.Open(path))
        return false;
    if (!m_file.GetState(m_stateAtOpen)) {
        m_file.Close();
        return false;
    }
    const size_t chunk = m_nChunkBytes ? std::max(kSmallestChunk, m_nChunkBytes) : ChunkFor(m_stateAtOpen.m_nSize);
    m_buffer.resize(chunk + kLinePadding);
    m_nBegin = m_nEnd = 0;
    m_bEof = m_bError = m_bInLine = false;
    m_nBytesRead = 0;
    return true;
}

void CTextFileReader::Close()
{
    m_file.Close();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

// Called when the reading stops: at the end of the file, or at a Ctrl-Z
// with `bWholeFileRead` false. A file that was cut, grown or rewritten since
// Open is an error.
void CTextFileReader::CheckUnchanged(bool bWholeFileRead)
{
    CFileState now;
    if (!m_file.GetState(now) || now != m_stateAtOpen ||
        (bWholeFileRead && m_nBytesRead != uint64_t(m_stateAtOpen.m_nSize)))
        m_bError = true;
}

// Moves the unread bytes to the front of the buffer and reads more after
// them; the buffer must have room. A Ctrl-Z among the new bytes cuts them
// there and ends the file.
void CTextFileReader::Refill()
{
    const size_t kept = m_nEnd - m_nBegin;
    std::memmove(m_buffer.data(), m_buffer.data() + m_nBegin, kept);
    m_nBegin = 0;
    m_nEnd = kept;
    const int64_t got = m_file.Read(m_buffer.data() + kept, Capacity() - kept);
    if (got <= 0) {
        m_bEof = true;
        if (got < 0)
            m_bError = true;
        else
            CheckUnchanged(true);
        return;
    }
    m_nBytesRead += uint64_t(got);
    if (m_pBytesRead)
        m_pBytesRead->store(m_nBytesRead, std::memory_order_relaxed);
    if (m_nBytesRead > uint64_t(m_stateAtOpen.m_nSize)) {
        m_bEof = m_bError = true; // the file grew
        return;
    }
    m_nEnd = kept + size_t(got);
    if (const void* z = std::memchr(m_buffer.data() + kept, kCtrlZ, size_t(got))) {
        m_nEnd = size_t(static_cast<const char*>(z) - m_buffer.data());
        m_bEof = true;
        CheckUnchanged(false);
    }
}

CTextFileReader::Status CTextFileReader::ReadLine(std::string_view& line)
{
    if (!m_file.IsOpen() || m_bError)
        return Status::Error;
    char* const base = m_buffer.data();
    size_t scanned = m_nBegin; // bytes before it hold no LF of this line
    for (;;) {
        if (const void* found = std::memchr(base + scanned, '\n', m_nEnd - scanned)) {
            const size_t lf = size_t(static_cast<const char*>(found) - base);
            line = std::string_view(base + m_nBegin, lf - m_nBegin);
            m_nBegin = lf + 1;
            m_bInLine = false;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return Status::Line;
        }
        if (m_bEof) {
            if (m_nBegin == m_nEnd && !m_bInLine)
                return Status::End;
            line = std::string_view(base + m_nBegin, m_nEnd - m_nBegin); // no line ending
            m_nBegin = m_nEnd;
            m_bInLine = false;
            return Status::Line;
        }
        if (m_nBegin == 0 && m_nEnd == Capacity()) {
            // The buffer is full of one line. A CR at its end may be the
            // start of the line ending, so it waits for the next part.
            size_t length = m_nEnd;
            if (base[length - 1] == '\r')
                --length;
            line = std::string_view(base, length);
            m_nBegin = length;
            m_bInLine = true;
            return Status::Part;
        }
        scanned = m_nEnd - m_nBegin;
        Refill();
        if (m_bError)
            return Status::Error;
    }
}
