// Line-by-line reading of a text file in one pass, never holding it whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InputFile.h"

class CTextFileReader
{
public:
    enum class Status {
        Line,  // a whole line, or the last part of a line handed out in parts
        Part,  // a part of a line longer than the buffer; more of it follows
        End,   // no further line
        Error, // the file could not be read, or changed while it was read
    };
    static const size_t kLinePadding = 16;

    // `nChunkBytes`: bytes read at a time, which is also the longest line
    // handed out whole. 0 lets the reader choose from the file's size.
    explicit CTextFileReader(size_t nChunkBytes = 0);
    ~CTextFileReader();
    CTextFileReader(const CTextFileReader&) = delete;
    CTextFileReader& operator=(const CTextFileReader&) = delete;

    // Opens an existing regular file read-only. Directories, FIFOs, devices
    // and files without read permission are refused, without blocking, and
    // so is a path holding a NUL byte, which names no file.
    bool Open(const std::string& path);
    void Close();

    // The next line without its ending: a line ends at LF, and a CR right
    // before the LF is removed. The last line may lack an ending. A Ctrl-Z
    // (0x1A) ends the file. Other bytes, NUL among them, are ordinary. A
    // line longer than the buffer comes as Parts and a final Line, which
    // joined make the line. The view stays valid until the next call, and is
    // followed by at least kLinePadding readable bytes, so that scanners may
    // read whole words.
    //
    // A file whose size or modification time differs, when its end is
    // reached, from what it was at Open gives Error: its lines may be a mix
    // of two versions, or cut short.
    Status ReadLine(std::string_view& line);

    // When set, receives the bytes read from the file so far, stored
    // (relaxed) at each read of a chunk, for another thread to show progress.
    void CountBytesRead(std::atomic<uint64_t>* counter) { m_pBytesRead = counter; }

private:
    size_t Capacity() const { return m_buffer.size() - kLinePadding; }
    void Refill();
    void CheckUnchanged(bool bWholeFileRead);

    size_t m_nChunkBytes; // 0: chosen at Open
    CInputFile m_file;
    std::vector<char> m_buffer;
    size_t m_nBegin; // first unread byte in m_buffer
    size_t m_nEnd;   // one past the last valid byte in m_buffer
    bool m_bEof;     // nothing more comes from the file
    bool m_bError;
    bool m_bInLine; // a Part of the current line has been handed out
    uint64_t m_nBytesRead;
    std::atomic<uint64_t>* m_pBytesRead = nullptr;
    CFileState m_stateAtOpen;
};
