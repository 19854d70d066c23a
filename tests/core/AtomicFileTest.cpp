// Whole-file writes: the old file survives every failure, and no temporary
// file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/AtomicFile.h"

namespace {

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

TEST(AtomicFile, NewFileGetsContentAndUmaskPermissions)
{
    CScratchDir dir;
    const std::string path = dir.Path() + "/new.drl";
    const mode_t mask = umask(022);
    std::string error;
    const FileWriteResult result = WriteFileAtomically(path, "M48\nM30\n", false, error);
    umask(mask);
    ASSERT_EQ(result, FileWriteResult::Written) << error;
    EXPECT_EQ(ReadWholeFile(path), "M48\nM30\n");
    EXPECT_EQ(ModeOf(path), mode_t(0644));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"new.drl"});
}

TEST(AtomicFile, ExistingFileIsKeptUnlessReplacing)
{
    CScratchDir dir;
    const std::string path = dir.Write("out.drl", "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(WriteFileAtomically(path, "new\n", false, error), FileWriteResult::Exists);
    EXPECT_EQ(ReadWholeFile(path), "old\n");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.drl"});

    ASSERT_EQ(WriteFileAtomically(path, "new\n", true, error), FileWriteResult::Written) << error;
    EXPECT_EQ(ReadWholeFile(path), "new\n");
    EXPECT_EQ(ModeOf(path), mode_t(0600)); // the replaced file's permissions stay
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.drl"});
}

TEST(AtomicFile, UnusableFolderFailsWithAReason)
{
    CScratchDir dir;
    const std::string file = dir.Write("plain", "x");
    for (const std::string& path : {dir.Path() + "/missing/out.drl", file + "/out.drl"}) {
        std::string error;
        EXPECT_EQ(WriteFileAtomically(path, "data", true, error), FileWriteResult::Failed) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"plain"});
    EXPECT_EQ(ReadWholeFile(file), "x");
}

TEST(AtomicFile, ReplacingADirectoryFails)
{
    CScratchDir dir;
    const std::string sub = dir.Path() + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    std::string error;
    EXPECT_EQ(WriteFileAtomically(sub, "data", true, error), FileWriteResult::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"sub"});
}

// A write that fails half way (here: the file size limit, which even root
// meets) keeps the old file whole and removes the partial one. Run in a
// child process so that the limit stays there.
TEST(AtomicFile, FailedWriteKeepsTheOldFile)
{
    CScratchDir dir;
    const std::string path = dir.Write("out.drl", "old content\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const FileWriteResult result =
            WriteFileAtomically(path, std::string(100000, 'x'), true, error);
        _exit(result == FileWriteResult::Failed && !error.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report its failure";
    EXPECT_EQ(ReadWholeFile(path), "old content\n");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.drl"});
}

TEST(AtomicFile, LinkIsReplacedNotItsTarget)
{
    CScratchDir dir;
    const std::string target = dir.Write("target.drl", "target\n");
    const std::string link = dir.Path() + "/link.drl";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    EXPECT_EQ(WriteFileAtomically(link, "new\n", false, error), FileWriteResult::Exists);
    ASSERT_EQ(WriteFileAtomically(link, "new\n", true, error), FileWriteResult::Written) << error;
    EXPECT_EQ(ReadWholeFile(target), "target\n");
    EXPECT_EQ(ReadWholeFile(link), "new\n");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

} // namespace
