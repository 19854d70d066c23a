// Line-by-line reading of a text file in one pass, never holding it whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CTextFileReader
{
public:
    enum class Status { Line, End, Error };
    static const size_t kLinePadding = 16;

    CTextFileReader();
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
    // (0x1A) ends the file. Other bytes, NUL among them, are ordinary. The
    // view stays valid until the next call, and is followed by at least
    // kLinePadding readable bytes, so that scanners may read whole words.
    Status ReadLine(std::string_view& line);

private:
    bool Fill();
    std::string_view PadLong();

    int m_nFd;
    std::vector<char> m_buffer;
    size_t m_nBegin;      // first unread byte in m_buffer
    size_t m_nEnd;        // one past the last valid byte in m_buffer
    bool m_bEof;          // nothing more comes from the file
    bool m_bError;
    std::string m_strLong; // a line longer than what the buffer holds
};
