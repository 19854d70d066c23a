#include "platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/Interrupt.h"

namespace {

// Symbolic links followed before giving up, as the kernel does (ELOOP).
const int kMaxLinks = 40;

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

// Whether this process may follow the symbolic link `link` that stands in
// `folder`, by the kernel's rule for shared folders (fs.protected_symlinks),
// applied whether or not the system enforces it: in a sticky world-writable
// folder such as /tmp, where anyone can plant a link, a link is followed
// only when its owner is the process's user or the folder's owner.
bool MayFollow(const std::string& folder, const struct stat& link)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

// The names of `path` between its slashes, last first, without the empty
// ones and ".".
std::vector<std::string> NamesLastFirst(const std::string& path)
{
    std::vector<std::string> names;
    size_t end = path.size();
    while (end > 0) {
        const size_t slash = path.rfind('/', end - 1);
        const size_t begin = slash == std::string::npos ? 0 : slash + 1;
        const std::string name = path.substr(begin, end - begin);
        if (!name.empty() && name != ".")
            names.push_back(name);
        if (slash == std::string::npos)
            break;
        end = slash;
    }
    return names;
}

// Where a write to `path` goes: its symbolic links followed as the system
// follows them, each by the rule of MayFollow, the last one only with
// `followLast` (a write that may not replace must not go through a link at
// all). Where no link is met `target` is `path` as it stands; where a name
// on the way is missing, the rest is left to the system, which fails then.
bool FollowLinks(const std::string& path, bool followLast, std::string& target, std::string& error)
{
    target = path;
    if (path.empty())
        return true;
    std::vector<std::string> left = NamesLastFirst(path);
    std::string walked = path[0] == '/' ? "" : "."; // free of links; "" is the root
    bool followed = false;
    int hops = 0;
    while (!left.empty()) {
        const std::string name = left.back();
        left.pop_back();
        if (name == "..") {
            const size_t slash = walked.rfind('/');
            const bool above = walked == "." || walked.compare(slash + 1, std::string::npos, "..") == 0;
            walked = above ? walked + "/.." : walked.substr(0, slash == std::string::npos ? 0 : slash);
            continue;
        }
        const std::string next = walked + "/" + name;
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) {
            walked = next;
            break; // missing: the system says so when the file is named
        }
        if (!S_ISLNK(st.st_mode) || (left.empty() && !followLast)) {
            walked = next;
            continue;
        }
        if (!MayFollow(walked.empty() ? "/" : walked, st)) {
            error = "is a symbolic link of another user in a shared folder (sticky and writable by all), which "
                    "is never followed";
            if (!left.empty())
                error = "goes through " + next + ", which " + error;
            else if (next != path && next != "./" + path)
                error = "leads to " + next + ", which " + error;
            return false;
        }
        if (++hops > kMaxLinks) {
            error = Describe("cannot follow the symbolic link", ELOOP);
            return false;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(next.c_str(), &link[0], link.size());
        if (n <= 0) {
            error = Describe("cannot read the symbolic link", n < 0 ? errno : ENOENT);
            return false;
        }
        link.resize(size_t(n));
        for (std::string& linked : NamesLastFirst(link))
            left.push_back(std::move(linked)); // walked before what followed the link
        if (link[0] == '/')
            walked = "";
        followed = true;
    }
    if (!followed)
        return true;
    for (auto name = left.rbegin(); name != left.rend(); ++name)
        walked += "/" + *name;
    target = walked.empty() ? "/" : walked;
    if (path.back() == '/')
        target += "/";
    return true;
}

// Only a regular file, or nothing, may be replaced.
bool MayReplace(const std::string& target, std::string& error)
{
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return true; // nothing there, or what is wrong shows when it is named
    error = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    return false;
}

// Permissions for the new file: those of the regular file it replaces, or
// what the umask leaves of rw-rw-rw-.
mode_t ModeFor(const std::string& target)
{
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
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

// Gives the new file its permissions and content, on the disk. Null when
// done, else the step that failed, with its errno in `failedErrno`.
// kAbandoned when the producer gave up on its own.
const char kAbandoned[] = "";

const char* FillFile(int fd, mode_t mode, const FilePieces& produce, int& failedErrno)
{
    const char* failedStep = nullptr;
    bool written = true;
    if (fchmod(fd, mode) != 0) {
        failedStep = "cannot set permissions";
    } else {
        const bool produced = produce([&](std::string_view piece) { return written = written && WriteAll(fd, piece); });
        if (!written)
            failedStep = "cannot write";
        else if (!produced)
            failedStep = kAbandoned;
        else if (fsync(fd) != 0)
            failedStep = "cannot flush to disk";
    }
    failedErrno = errno;
    return failedStep;
}

// The error text of a failed step: none for a file its producer abandoned.
std::string DescribeStep(const char* step, int error)
{
    return step == kAbandoned ? std::string() : Describe(step, error);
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

// Makes the naming itself durable. Some file systems cannot sync a folder;
// the file's content is on the disk already, so that is not an error.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Gives the unnamed file open as `fd` the name `name`, which must be free.
int LinkUnnamed(int fd, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0)
        return -1;
    // Without /proc: the same through the descriptor, which needs a privilege.
    return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
}

// A name in the folder that no file has, for the moment between the
// unnamed file's linking and its renaming over the target.
std::string HiddenName(const std::string& folder, int attempt)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return folder + "/.pertolan-" + std::to_string(getpid()) + "-" + std::to_string(now.tv_nsec) + "-" +
           std::to_string(attempt);
}

// Gives the new file its name through `name`, which returns 0, or -1 with
// errno set, as the system's calls do. Catchable signals wait meanwhile, so
// that none ends the process between the steps of a naming, and the
// handling of interrupts learns whether the output has its name
// (platform/Interrupt.h). -1 with EINTR when an interrupt is already ending
// the process.
template <class Naming> int NameFile(const Naming& name)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    int result = -1;
    int savedErrno = EINTR;
    if (BeginOutputNaming()) {
        result = name();
        savedErrno = errno;
        EndOutputNaming(result == 0);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = savedErrno;
    return result;
}

// Names the unnamed file `target`, over an existing file. Linking straight
// over a name is not possible, so the file gets a hidden name first and is
// renamed from it; called through NameFile, so that a signal ending the
// process does not leave the hidden name behind (SIGKILL cannot wait: it
// would, in the microseconds between the two calls).
int LinkUnnamedOver(int fd, const std::string& folder, const std::string& target)
{
    std::string hidden;
    int linked = -1;
    for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
        hidden = HiddenName(folder, attempt);
        linked = LinkUnnamed(fd, hidden);
        if (linked != 0 && errno != EEXIST)
            break;
    }
    if (linked != 0)
        return -1;
    if (std::rename(hidden.c_str(), target.c_str()) == 0)
        return 0;
    const int renameErrno = errno;
    unlink(hidden.c_str());
    errno = renameErrno;
    return -1;
}

enum class Outcome { Written, Exists, Failed, Unsupported };

// The way through an unnamed file (O_TMPFILE), which is never seen in the
// folder until it is complete. Unsupported when the file system or the
// system has no unnamed files, or they cannot be linked.
Outcome WriteUnnamed(const std::string& target, const std::string& folder, const FilePieces& content, bool replace,
                     std::string& error)
{
#ifdef O_TMPFILE
    const mode_t mode = ModeFor(target);
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return Outcome::Unsupported;
    int failedErrno = 0;
    const char* failedStep;
    try {
        failedStep = FillFile(fd, mode, content, failedErrno);
    } catch (...) { // the producer's, a lack of memory: the file never had a name
        close(fd);
        throw;
    }
    if (failedStep) {
        close(fd);
        error = DescribeStep(failedStep, failedErrno);
        return Outcome::Failed;
    }
    const int named = NameFile([&] { return replace ? LinkUnnamedOver(fd, folder, target) : LinkUnnamed(fd, target); });
    const int namedErrno = errno;
    close(fd); // the content is on the disk already
    if (named != 0) {
        if (!replace && namedErrno == EEXIST)
            return Outcome::Exists;
        return Outcome::Unsupported; // the other way tries again and names what fails
    }
    SyncFolder(folder);
    return Outcome::Written;
#else
    (void)target, (void)folder, (void)content, (void)replace, (void)error;
    return Outcome::Unsupported;
#endif
}

// The way through a file with a hidden name, renamed when complete.
Outcome WriteNamed(const std::string& target, const std::string& folder, const FilePieces& content, bool replace,
                   std::string& error)
{
    std::string temp = folder + "/.pertolan-XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        error = Describe("cannot create a file in the folder", errno);
        return Outcome::Failed;
    }
    int failedErrno = 0;
    const char* failedStep;
    try {
        failedStep = FillFile(fd, ModeFor(target), content, failedErrno);
    } catch (...) { // the producer's, a lack of memory: the hidden file goes
        close(fd);
        unlink(temp.c_str());
        throw;
    }
    if (close(fd) != 0 && !failedStep) {
        failedStep = "cannot write";
        failedErrno = errno;
    }
    if (!failedStep) {
        const int renamed = NameFile([&] {
            return replace ? std::rename(temp.c_str(), target.c_str()) : RenameNoReplace(temp.c_str(), target.c_str());
        });
        if (renamed == 0) {
            SyncFolder(folder);
            return Outcome::Written;
        }
        failedErrno = errno;
        if (!replace && failedErrno == EEXIST) {
            unlink(temp.c_str());
            return Outcome::Exists;
        }
        failedStep = "cannot replace the file";
    }
    unlink(temp.c_str());
    error = DescribeStep(failedStep, failedErrno);
    return Outcome::Failed;
}

FileWriteResult Write(const std::string& path, const FilePieces& content, bool replace, bool unnamed,
                      std::string& error)
{
    if (path.find('\0') != std::string::npos) { // the system would name another file
        error = "the name holds a NUL byte";
        return FileWriteResult::Failed;
    }
    std::string target;
    if (!FollowLinks(path, replace, target, error) || (replace && !MayReplace(target, error)))
        return FileWriteResult::Failed;
    const std::string folder = FolderOf(target);
    Outcome outcome = Outcome::Unsupported;
    if (unnamed)
        outcome = WriteUnnamed(target, folder, content, replace, error);
    if (outcome == Outcome::Unsupported)
        outcome = WriteNamed(target, folder, content, replace, error);
    switch (outcome) {
    case Outcome::Written:
        return FileWriteResult::Written;
    case Outcome::Exists:
        return FileWriteResult::Exists;
    default:
        return FileWriteResult::Failed;
    }
}

FilePieces WholeContent(std::string_view content)
{
    return [content](const std::function<bool(std::string_view)>& append) { return append(content); };
}

} // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view content, bool replace, std::string& error)
{
    return Write(path, WholeContent(content), replace, true, error);
}

FileWriteResult WriteFileAtomically(const std::string& path, const FilePieces& produce, bool replace,
                                    std::string& error)
{
    return Write(path, produce, replace, true, error);
}

FileWriteResult WriteFileAtomicallyNamed(const std::string& path, std::string_view content, bool replace,
                                         std::string& error)
{
    return Write(path, WholeContent(content), replace, false, error);
}
