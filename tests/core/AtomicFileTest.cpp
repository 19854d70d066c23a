// Whole-file writes: the old file survives every failure and every signal,
// and no temporary file is left behind. Most cases run both ways of writing:
// through an unnamed file (the normal way on Linux) and through a file with
// a hidden name (where the file system has no unnamed files).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TestSupport.h"
#include "platform/AtomicFile.h"

namespace {

#ifndef _WIN32
// Permission bits are POSIX; on Windows a file's permissions come from its
// folder, and ReplaceFileW keeps those of the file it replaces.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}
#endif

struct Writer {
    const char* name;
    FileWriteResult (*write)(const std::string&, std::string_view, bool, std::string&);
};
const Writer kWriters[] = {{"unnamed", WriteFileAtomically}, {"named", WriteFileAtomicallyNamed}};

TEST(AtomicFile, NewFileGetsContentAndUmaskPermissions)
{
    for (const Writer& writer : kWriters) {
        CScratchDir dir;
        const std::string path = dir.Path() + "/new.drl";
#ifndef _WIN32
        const mode_t mask = umask(022);
#endif
        std::string error;
        const FileWriteResult result = writer.write(path, "M48\nM30\n", false, error);
#ifndef _WIN32
        umask(mask);
        EXPECT_EQ(ModeOf(path), mode_t(0644)) << writer.name;
#endif
        ASSERT_EQ(result, FileWriteResult::Written) << writer.name << ": " << error;
        EXPECT_EQ(ReadWholeFile(path), "M48\nM30\n") << writer.name;
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"new.drl"}) << writer.name;
    }
}

TEST(AtomicFile, ExistingFileIsKeptUnlessReplacing)
{
    for (const Writer& writer : kWriters) {
        CScratchDir dir;
        const std::string path = dir.Write("out.drl", "old\n");
#ifndef _WIN32
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
#endif
        std::string error;
        EXPECT_EQ(writer.write(path, "new\n", false, error), FileWriteResult::Exists) << writer.name;
        EXPECT_EQ(ReadWholeFile(path), "old\n") << writer.name;
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.drl"}) << writer.name;

        ASSERT_EQ(writer.write(path, "new\n", true, error), FileWriteResult::Written) << writer.name << ": " << error;
        EXPECT_EQ(ReadWholeFile(path), "new\n") << writer.name;
#ifndef _WIN32
        EXPECT_EQ(ModeOf(path), mode_t(0600)) << writer.name; // the replaced file's permissions stay
#endif
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.drl"}) << writer.name;
    }
}

TEST(AtomicFile, UnusableFolderFailsWithAReason)
{
    for (const Writer& writer : kWriters) {
        CScratchDir dir;
        const std::string file = dir.Write("plain", "x");
        for (const std::string& path : {dir.Path() + "/missing/out.drl", file + "/out.drl"}) {
            std::string error;
            EXPECT_EQ(writer.write(path, "data", true, error), FileWriteResult::Failed) << writer.name << " " << path;
            EXPECT_FALSE(error.empty()) << writer.name << " " << path;
        }
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"plain"}) << writer.name;
        EXPECT_EQ(ReadWholeFile(file), "x") << writer.name;
    }
}

// Only a regular file is replaced: a directory, a FIFO (on Windows the
// null device, which every folder names), and links to them, stay as they
// are with or without `replace`.
TEST(AtomicFile, SpecialFilesAreNeverReplaced)
{
    for (const Writer& writer : kWriters) {
        CScratchDir dir;
        const std::string sub = dir.Path() + "/sub";
        std::filesystem::create_directory(FsPath(sub));
        std::vector<std::string> special = {sub};
#ifdef _WIN32
        special.push_back(dir.Path() + "/NUL");
        const std::vector<std::string> expected = {"sub"};
#else
        const std::string fifo = dir.Path() + "/fifo";
        const std::string link = dir.Path() + "/link";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        ASSERT_TRUE(MakeSymlink("fifo", link));
        special.insert(special.end(), {fifo, link});
        const std::vector<std::string> expected = {"fifo", "link", "sub"};
#endif
        for (const std::string& path : special) {
            std::string error;
            EXPECT_EQ(writer.write(path, "data", true, error), FileWriteResult::Failed) << writer.name << " " << path;
            EXPECT_NE(error, "") << writer.name << " " << path;
            EXPECT_NE(writer.write(path, "data", false, error), FileWriteResult::Written) << writer.name << " " << path;
        }
        EXPECT_TRUE(std::filesystem::is_directory(FsPath(sub)));
        EXPECT_EQ(FolderNames(dir.Path()), expected) << writer.name;
    }
}

// A write that fails half way (here: the file size limit, which even root
// meets) keeps the old file whole and removes the partial one. Run in a
// child process so that the limit stays there.
TEST(AtomicFile, FailedWriteKeepsTheOldFile)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a write made to fail half way needs a file size limit (setrlimit)");
#else
    CScratchDir dir;
    const std::string path = dir.Write("out.drl", "old content\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const FileWriteResult result = WriteFileAtomically(path, std::string(100000, 'x'), true, error);
        _exit(result == FileWriteResult::Failed && !error.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report its failure";
    EXPECT_EQ(ReadWholeFile(path), "old content\n");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.drl"});
#endif
}

// A link is followed to the file it names, through relative links and
// links to links, even where the file is missing; the links stay.
TEST(AtomicFile, LinksAreFollowedAndStay)
{
    for (const Writer& writer : kWriters) {
        CScratchDir dir;
        std::filesystem::create_directory(FsPath(dir.Path() + "/real"));
        const std::string target = dir.Write("real/target.drl", "target\n");
#ifndef _WIN32
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
#endif
        const std::string link = dir.Path() + "/link.drl";
        const std::string chain = dir.Path() + "/chain.drl";
        const std::string dangling = dir.Path() + "/dangling.drl";
        if (!MakeSymlink("real/target.drl", link))
            GTEST_SKIP() << "symbolic links cannot be made here";
        ASSERT_TRUE(MakeSymlink(link, chain));
        ASSERT_TRUE(MakeSymlink("real/new.drl", dangling));
        std::string error;
        EXPECT_EQ(writer.write(link, "new\n", false, error), FileWriteResult::Exists) << writer.name;
        EXPECT_EQ(writer.write(dangling, "new\n", false, error), FileWriteResult::Exists) << writer.name;
        EXPECT_EQ(ReadWholeFile(target), "target\n") << writer.name;

        ASSERT_EQ(writer.write(chain, "new\n", true, error), FileWriteResult::Written) << writer.name << ": " << error;
        EXPECT_EQ(ReadWholeFile(target), "new\n") << writer.name;
#ifndef _WIN32
        EXPECT_EQ(ModeOf(target), mode_t(0640)) << writer.name;
#endif
        ASSERT_EQ(writer.write(dangling, "created\n", true, error), FileWriteResult::Written)
            << writer.name << ": " << error;
        EXPECT_EQ(ReadWholeFile(dir.Path() + "/real/new.drl"), "created\n") << writer.name;
        EXPECT_TRUE(std::filesystem::is_symlink(FsPath(link)) && std::filesystem::is_symlink(FsPath(chain)) &&
                    std::filesystem::is_symlink(FsPath(dangling)))
            << writer.name;
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"chain.drl", "dangling.drl", "link.drl", "real"}));
        EXPECT_EQ(FolderNames(dir.Path() + "/real"), (std::vector<std::string>{"new.drl", "target.drl"}));
    }
}

// A producer that runs out of memory part-way: the lack of memory reaches
// the caller, and the folder holds what it held, the old file whole.
TEST(AtomicFile, ProducerRunningOutOfMemoryLeavesNothing)
{
    for (const bool replace : {false, true}) {
        CScratchDir dir;
        const std::string path = dir.Path() + "/out.ngc";
        if (replace)
            dir.Write("out.ngc", "old\n");
        const std::vector<std::string> before = FolderNames(dir.Path());
        const FilePieces produce = [](const std::function<bool(std::string_view)>& append) -> bool {
            append(std::string(1 << 20, 'x'));
            throw std::bad_alloc();
        };
        std::string error;
        EXPECT_THROW(WriteFileAtomically(path, produce, replace, error), std::bad_alloc);
        EXPECT_EQ(FolderNames(dir.Path()), before);
        if (replace) {
            EXPECT_EQ(ReadWholeFile(path), "old\n");
        }
    }
}

TEST(AtomicFile, LinkLoopFailsWithAReason)
{
    CScratchDir dir;
    const std::string a = dir.Path() + "/a", b = dir.Path() + "/b";
    if (!MakeSymlink("b", a))
        GTEST_SKIP() << "symbolic links cannot be made here";
    ASSERT_TRUE(MakeSymlink("a", b));
    std::string error;
    EXPECT_EQ(WriteFileAtomically(a, "data", true, error), FileWriteResult::Failed);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"a", "b"}));
}

#ifndef _WIN32

// A link in a folder that is sticky and writable by all (/tmp) is followed
// only when its owner is the user or the folder's owner, as the kernel's
// fs.protected_symlinks has it, whether or not this system enforces that:
// another user can plant a link there, and a write must never reach the
// file or the folder it names. That holds for a link at OUT, one reached
// through the user's own link, and a link to a folder on the way to OUT
// (where a new file must not appear either). Links of another user need
// root to make.
TEST(AtomicFile, LinksInSharedFoldersAreFollowedOnlyAsTheKernelAllows)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a link owned by another user needs root";
    const uid_t other = 65534, me = geteuid();
    enum class Reach { Link, ThroughOwnLink, FolderOnTheWay };
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        Reach reach;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky folder writable by all", 01777, me, other, Reach::Link, false},
        {"reached through the user's own link", 01777, me, other, Reach::ThroughOwnLink, false},
        {"another user's link to a folder on the way", 01777, me, other, Reach::FolderOnTheWay, false},
        {"the user's own link there", 01777, me, me, Reach::Link, true},
        {"the user's own link to a folder on the way", 01777, me, me, Reach::FolderOnTheWay, true},
        {"the folder owner's link there", 01777, other, other, Reach::Link, true},
        {"another user's link in a folder writable by all, not sticky", 0777, me, other, Reach::Link, true},
        {"another user's link in a sticky folder only its owner writes", 01755, me, other, Reach::Link, true},
    };
    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            const std::string what = std::string(writer.name) + ", " + c.name;
            CScratchDir dir;
            const std::string real = dir.Path() + "/real";
            ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
            const std::string victim = dir.Write("real/out.drl", "secret\n");
            ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
            const std::string shared = dir.Path() + "/shared";
            ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
            ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
            ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
            const bool folder = c.reach == Reach::FolderOnTheWay;
            const std::string link = shared + (folder ? "/sub" : "/out.drl");
            ASSERT_EQ(symlink(folder ? "../real" : "../real/out.drl", link.c_str()), 0);
            ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
            std::string out = folder ? link + "/out.drl" : link;
            if (c.reach == Reach::ThroughOwnLink) {
                out = dir.Path() + "/own.drl";
                ASSERT_EQ(symlink("shared/out.drl", out.c_str()), 0);
            }
            std::string error;
            const FileWriteResult result = writer.write(out, "new\n", true, error);
            if (c.followed) {
                EXPECT_EQ(result, FileWriteResult::Written) << what << ": " << error;
                EXPECT_EQ(ReadWholeFile(victim), "new\n") << what;
            } else {
                EXPECT_EQ(result, FileWriteResult::Failed) << what;
                EXPECT_NE(error.find("of another user in a shared folder"), std::string::npos) << what << ": " << error;
                EXPECT_EQ(ReadWholeFile(victim), "secret\n") << what;
                EXPECT_EQ(ModeOf(victim), mode_t(0600)) << what;
            }
            if (folder) {
                const FileWriteResult made = writer.write(link + "/new.drl", "new\n", false, error);
                EXPECT_EQ(made, c.followed ? FileWriteResult::Written : FileWriteResult::Failed)
                    << what << ": " << error;
            }
            const std::vector<std::string> inReal = folder && c.followed
                                                        ? std::vector<std::string>{"new.drl", "out.drl"}
                                                        : std::vector<std::string>{"out.drl"};
            EXPECT_EQ(FolderNames(real), inReal) << what;
            EXPECT_TRUE(std::filesystem::is_symlink(FsPath(link))) << what;
            EXPECT_EQ(FolderNames(shared), std::vector<std::string>{folder ? "sub" : "out.drl"}) << what;
        }
    }
}

#endif

#ifndef _WIN32

namespace {

// The size of the file that process `pid` has open for writing in
// `folder`, or -1 when it has none.
long long SizeOfFileBeingWritten(pid_t pid, const std::string& folder)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        struct stat st;
        if (target.rfind(folder + "/", 0) == 0 && stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return (long long)st.st_size;
    }
    return -1;
}

struct SignalledWrite {
    bool partWay = false; // the signal came while the file had some bytes but not all
    bool unseen = true;   // the file being written had no name in the folder then
    int status = 0;       // as waitpid gave it
};

// A child writes `size` bytes to `path`; the signal is sent as soon as the
// file being written is seen part-way. When the child is not caught
// part-way (a loaded machine may run the whole write first), it is ended
// all the same and partWay says so.
SignalledWrite WriteAndSignal(const std::string& path, bool replace, size_t size, int signal)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::vector<std::string> before = FolderNames(folder);
    SignalledWrite result;
    const pid_t child = fork();
    if (child == 0) {
        std::string error;
        WriteFileAtomically(path, std::string(size, 'x'), replace, error);
        _exit(0);
    }
    while (!result.partWay && waitpid(child, &result.status, WNOHANG) == 0) {
        const long long written = SizeOfFileBeingWritten(child, folder);
        if (written > 0 && (unsigned long long)written < size) {
            result.partWay = true;
            result.unseen = FolderNames(folder) == before;
        }
    }
    if (result.partWay) {
        kill(child, signal);
        waitpid(child, &result.status, 0);
    }
    return result;
}

} // namespace

// A child writes 64 MB and is ended by a signal part-way: once the new
// file has some bytes but not all (and, written the unnamed way, has no
// name in the folder meanwhile). The folder must then hold exactly what it
// held before, the old file with its content. An attempt that does not
// catch the write part-way proves nothing and is made again, up to 5 times.
TEST(AtomicFile, SignalDuringTheWriteLeavesNothingBehind)
{
    const size_t size = 64u << 20;
    for (const bool replace : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
            const std::string what = std::string(replace ? "replacing, " : "new file, ") + strsignal(signal);
            SignalledWrite run;
            for (int attempt = 0; attempt < 5 && !run.partWay; ++attempt) {
                CScratchDir dir;
                const std::string path = dir.Path() + "/out.drl";
                if (replace)
                    dir.Write("out.drl", "old\n");
                const std::vector<std::string> before = FolderNames(dir.Path());
                run = WriteAndSignal(path, replace, size, signal);
                if (!run.partWay)
                    continue;
                EXPECT_TRUE(run.unseen) << what << ": the file being written had a name in the folder";
                EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << what;
                EXPECT_EQ(FolderNames(dir.Path()), before) << what;
                if (replace) {
                    EXPECT_EQ(ReadWholeFile(path), "old\n") << what;
                }
            }
            EXPECT_TRUE(run.partWay) << what << ": the write was never seen part-way in 5 attempts";
        }
    }
}

#endif

} // namespace

// Content made while it is written: its pieces arrive whole and in order;
// content its maker gives up half way changes nothing and leaves nothing
// behind, as a failed write does, and leaves the saying why to the maker.
TEST(AtomicFile, ContentMadeInPieces)
{
    CScratchDir dir;
    const std::string path = dir.Write("out.drl", "old\n");
    auto piece = [](int i) { return "X" + std::to_string(i) + "Y" + std::string(size_t(i % 7), '0') + "\n"; };
    const FilePieces pieces = [&](const std::function<bool(std::string_view)>& append) {
        for (int i = 0; i < 1000; ++i)
            if (!append(piece(i)))
                return false;
        return true;
    };
    std::string error, expected;
    for (int i = 0; i < 1000; ++i)
        expected += piece(i);
    ASSERT_EQ(WriteFileAtomically(path, pieces, true, error), FileWriteResult::Written) << error;
    EXPECT_EQ(ReadWholeFile(path), expected);

    int made = 0;
    const FilePieces failing = [&](const std::function<bool(std::string_view)>& append) {
        return append("half of it\n") && ++made < 0;
    };
    for (const bool replace : {true, false}) {
        const std::string other = dir.Write("other.drl", "kept\n");
        error.clear();
        EXPECT_EQ(WriteFileAtomically(other, failing, replace, error), FileWriteResult::Failed);
        EXPECT_EQ(error, "");
        EXPECT_EQ(ReadWholeFile(other), "kept\n");
    }
    EXPECT_GE(made, 2);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"other.drl", "out.drl"}));
}
