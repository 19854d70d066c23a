#include "platform/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CInputFile::~CInputFile()
{
    Close();
}

bool CInputFile::Open(const std::string& path)
{
    Close();
    // The system would read the name only up to a NUL and open another file.
    if (path.find('\0') != std::string::npos)
        return false;
    // O_NONBLOCK keeps a FIFO from blocking the open; anything that is not
    // a regular file is refused right after. POSIX has no way to refuse
    // other openers.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_nFd = fd;
    return true;
}

void CInputFile::Close()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

int64_t CInputFile::Read(char* data, size_t size)
{
    ssize_t got;
    do
        got = ::read(m_nFd, data, size);
    while (got < 0 && errno == EINTR);
    return int64_t(got);
}

bool CInputFile::GetState(CFileState& state) const
{
    struct stat st;
    if (m_nFd < 0 || ::fstat(m_nFd, &st) != 0)
        return false;
    state.m_nSize = int64_t(st.st_size);
    state.m_nMtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}
