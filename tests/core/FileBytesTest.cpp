// Reading a whole file into memory: the same opening rules as the line
// reader, "cannot open" kept apart from "cannot read", every byte kept, and
// a file that changes while it is read refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "TestSupport.h"
#include "platform/FileBytes.h"

TEST(FileBytes, KeepsEveryByteAndPadsWithZeros)
{
    CScratchDir dir;
    // Larger than a first guess of a few pages, with NUL, CR and Ctrl-Z.
    std::string content;
    for (int i = 0; content.size() < 200000; ++i)
        content += "X" + std::to_string(i) + (i % 3 ? "\r\n" : std::string("\0\x1A\n", 3));
    CFileBytes bytes;
    ASSERT_EQ(ReadFileBytes(dir.Write("a.drl", content), bytes), FileBytesResult::Read);
    ASSERT_EQ(bytes.Size(), content.size());
    EXPECT_EQ(std::string(bytes.Data(), bytes.Size()), content);
    for (size_t i = 0; i < CFileBytes::kPadding; ++i)
        EXPECT_EQ(bytes.Data()[bytes.Size() + i], '\0');
}

TEST(FileBytes, EmptyFile)
{
    CScratchDir dir;
    CFileBytes bytes;
    ASSERT_EQ(ReadFileBytes(dir.Write("empty.drl", ""), bytes), FileBytesResult::Read);
    EXPECT_EQ(bytes.Size(), 0u);
    EXPECT_EQ(bytes.Data()[0], '\0');
}

TEST(FileBytes, RefusesWhatIsNotARegularFile)
{
    CScratchDir dir;
#ifdef _WIN32
    const std::string special = dir.Path() + "/NUL"; // the null device, in every folder
#else
    // A FIFO without a writer would block an ordinary open.
    const std::string special = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
#endif
    const std::string file = dir.Write("a.drl", "X1\n");
    CFileBytes bytes;
    EXPECT_EQ(ReadFileBytes(special, bytes), FileBytesResult::CannotOpen);
    EXPECT_EQ(ReadFileBytes(dir.Path(), bytes), FileBytesResult::CannotOpen);
    EXPECT_EQ(ReadFileBytes(dir.Path() + "/missing.drl", bytes), FileBytesResult::CannotOpen);
    // The system would stop at the NUL and open a.drl.
    EXPECT_EQ(ReadFileBytes(file + std::string("\0.x", 3), bytes), FileBytesResult::CannotOpen);
    EXPECT_EQ(bytes.Size(), 0u);
#ifndef _WIN32
    if (geteuid() != 0) {
        chmod(file.c_str(), 0);
        EXPECT_EQ(ReadFileBytes(file, bytes), FileBytesResult::CannotOpen);
    }
#endif
}

TEST(FileBytes, AReadErrorIsNotAnOpenError)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a regular file whose reads fail is /proc/self/mem");
#else
    // /proc/self/mem opens as a regular file, but its first page is not
    // mapped, so read() fails there.
    CFileBytes bytes;
    EXPECT_EQ(ReadFileBytes("/proc/self/mem", bytes), FileBytesResult::ReadFailed);
    EXPECT_EQ(bytes.Size(), 0u);
#endif
}

// A 4 MB file read 16 bytes at a time is cut, grown or rewritten once the
// read is part-way: ReadFailed with nothing kept. Left alone, it reads whole.
TEST(FileBytes, FileChangedWhileReadFails)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY(
        "on Windows nobody can change the file while it is read (InputFile.FileBeingReadIsSharedWithNobody)");
#else
    std::string content = "T1\n";
    for (int i = 0; i < 250000; ++i)
        content += "X1000Y2000     \n";
    struct Change {
        const char* name;
        std::function<bool(const std::string&)> apply;
    };
    const std::vector<Change> changes = {
        {"cut", [&](const std::string& path) { return TruncateFile(path, (long long)content.size() / 4); }},
        {"grown", [](const std::string& path) { return AppendToFile(path, "X1Y1\n"); }},
        {"rewritten in place", RewriteInPlace},
    };
    CScratchDir dir;
    for (const Change& change : changes) {
        const std::string path = dir.Write("changing.drl", content);
        CFileBytes bytes;
        FileBytesResult result = FileBytesResult::Read;
        std::thread reader([&] { result = ReadFileBytes(path, bytes, 16); });
        bool applied = false;
        const bool changed = ChangeWhileRead(getpid(), path, [&] { applied = change.apply(path); });
        reader.join();
        ASSERT_TRUE(changed) << change.name << ": the read was not seen part-way";
        ASSERT_TRUE(applied) << change.name;
        EXPECT_EQ(result, FileBytesResult::ReadFailed) << change.name;
        EXPECT_EQ(bytes.Size(), 0u) << change.name;
    }
    CFileBytes bytes;
    ASSERT_EQ(ReadFileBytes(dir.Write("same.drl", content), bytes, 16), FileBytesResult::Read);
    EXPECT_EQ(std::string(bytes.Data(), bytes.Size()), content);
#endif
}
