#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool NamesNonRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string WhyCannotOpen(const std::string& path)
{
    struct stat st;
    if (path.find('\0') != std::string::npos)
        return "cannot open file";
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "no such file";
        return errno == EACCES ? "cannot open file: permission denied" : "cannot open file";
    }
    if (S_ISDIR(st.st_mode))
        return "is a directory";
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    if (access(path.c_str(), R_OK) != 0 && errno == EACCES)
        return "cannot open file: permission denied";
    return "cannot open file";
}
