// Reading a whole file into memory: the same opening rules as the line
// reader, "cannot open" kept apart from "cannot read", every byte kept.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir.Write("a.drl", "X1\n");
    CFileBytes bytes;
    // A FIFO without a writer would block an ordinary open.
    EXPECT_EQ(ReadFileBytes(fifo, bytes), FileBytesResult::CannotOpen);
    EXPECT_EQ(ReadFileBytes(dir.Path(), bytes), FileBytesResult::CannotOpen);
    EXPECT_EQ(ReadFileBytes(dir.Path() + "/missing.drl", bytes), FileBytesResult::CannotOpen);
    // The system would stop at the NUL and open a.drl.
    EXPECT_EQ(ReadFileBytes(file + std::string("\0.x", 3), bytes), FileBytesResult::CannotOpen);
    EXPECT_EQ(bytes.Size(), 0u);
    if (geteuid() != 0) {
        chmod(file.c_str(), 0);
        EXPECT_EQ(ReadFileBytes(file, bytes), FileBytesResult::CannotOpen);
    }
}

TEST(FileBytes, AReadErrorIsNotAnOpenError)
{
    // /proc/self/mem opens as a regular file, but its first page is not
    // mapped, so read() fails there.
    CFileBytes bytes;
    EXPECT_EQ(ReadFileBytes("/proc/self/mem", bytes), FileBytesResult::ReadFailed);
    EXPECT_EQ(bytes.Size(), 0u);
}
