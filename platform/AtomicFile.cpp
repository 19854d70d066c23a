#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string Describe(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Permissions for the new file: those of the regular file it replaces, or
// what the umask leaves of rw-rw-rw-.
mode_t ModeFor(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // umask can only be read by setting it; it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

// Renames without replacing: renameat2 where the file system supports it,
// else a hard link (which fails on an existing name) and an unlink.
int RenameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    if (link(from, to) != 0)
        return -1;
    unlink(from);
    return 0;
}

// Makes the rename itself durable. Some file systems cannot sync a folder;
// the file's content is on the disk already, so that is not an error.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view content, bool replace,
                                    std::string& error)
{
    const std::string folder = FolderOf(path);
    std::string temp = folder + "/.pertolan-XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        error = Describe("cannot create a file in the folder", errno);
        return FileWriteResult::Failed;
    }
    const char* failedStep = nullptr;
    if (fchmod(fd, ModeFor(path)) != 0)
        failedStep = "cannot set permissions";
    else if (!WriteAll(fd, content))
        failedStep = "cannot write";
    else if (fsync(fd) != 0)
        failedStep = "cannot flush to disk";
    int failedErrno = errno;
    if (close(fd) != 0 && !failedStep) {
        failedStep = "cannot write";
        failedErrno = errno;
    }
    if (!failedStep) {
        const int renamed = replace ? std::rename(temp.c_str(), path.c_str())
                                    : RenameNoReplace(temp.c_str(), path.c_str());
        if (renamed == 0) {
            SyncFolder(folder);
            return FileWriteResult::Written;
        }
        failedErrno = errno;
        if (!replace && failedErrno == EEXIST) {
            unlink(temp.c_str());
            return FileWriteResult::Exists;
        }
        failedStep = "cannot replace the file";
    }
    unlink(temp.c_str());
    error = Describe(failedStep, failedErrno);
    return FileWriteResult::Failed;
}
