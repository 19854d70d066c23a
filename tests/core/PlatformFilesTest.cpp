// What the file layer means on each system: a file being read is shared with
// no other opener where the system can refuse others (Windows), so a file
// open elsewhere cannot be opened; names are UTF-8 on their way to the
// system, Cyrillic ones among them; and a process ended during a write
// leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/JobText.h"
#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/FileIdentity.h"
#include "platform/InputFile.h"

namespace {

const char kDrill[] = "M48\nT1C0.8\n%\nT1\nX1000Y2000\nX3000Y1000\nT2C1.0\nX500Y500\nM30\n";

} // namespace

// While a reader holds the file, nobody can change it or open it on Windows.
// POSIX has no way to refuse other openers; there the readers see a change
// instead (TextFile.FileChangedWhileReadIsAnError).
TEST(InputFile, FileBeingReadIsSharedWithNobody)
{
    CScratchDir dir;
    const std::string path = dir.Write("held.drl", kDrill);
    CInputFile file;
    ASSERT_TRUE(file.Open(path));
    CInputFile second;
#ifdef _WIN32
    EXPECT_FALSE(AppendToFile(path, "X2Y2\n"));
    EXPECT_FALSE(TruncateFile(path, 0));
    EXPECT_FALSE(second.Open(path));
#else
    EXPECT_TRUE(second.Open(path));
    second.Close();
#endif
    file.Close();
    EXPECT_TRUE(second.Open(path));
}

// A file that another program has open cannot be opened: the window says
// "Cannot open file" and keeps its job, the command line exits 1. Once the
// other program closes it, it reads.
TEST(InputFile, FileOpenElsewhereCannotBeOpened)
{
#ifndef _WIN32
    GTEST_SKIP() << "Windows only: POSIX has no way to refuse other openers";
#else
    CScratchDir dir;
    const std::string path = dir.Write("open.drl", kDrill);
    // Held without sharing (as a program that locks its file), and held
    // sharing everything (as most programs that read or write it).
    const HANDLE locked = CreateFileW(FsPath(path).wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    CDrillData job;
    FillKnownJob(job);
    const std::string before = FormatJobDump(job);
    EXPECT_EQ(ReadDrillFile(job, path), ReadResult::CannotOpen);
    EXPECT_EQ(FormatJobDump(job), before);
    CloseHandle(locked);

    std::ifstream shared(FsPath(path), std::ios::binary);
    ASSERT_TRUE(shared.is_open());
    EXPECT_EQ(ReadDrillFile(job, path), ReadResult::CannotOpen);
    EXPECT_EQ(FormatJobDump(job), before);
    CFileBytes bytes;
    EXPECT_EQ(ReadFileBytes(path, bytes), FileBytesResult::CannotOpen);
    const ProcessResult run = RunProgram({CLI_PATH, "dump", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot open file"), std::string::npos) << run.err;
    shared.close();

    EXPECT_EQ(ReadDrillFile(job, path), ReadResult::Read);
    EXPECT_EQ(ReadFileBytes(path, bytes), FileBytesResult::Read);
#endif
}

// Names with Cyrillic letters, in a Cyrillic folder: read, written,
// compared, and given to the command line, which takes its arguments as
// UTF-8 on every system.
TEST(FileNames, CyrillicNamesWork)
{
    CScratchDir dir;
    const std::string folder = dir.Path() + "/Платы";
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(folder)));
    const std::string in = dir.Write("Платы/сверловка-№1.drl", kDrill);
    CDrillData job;
    ASSERT_EQ(ReadDrillFile(job, in), ReadResult::Read);
    EXPECT_EQ(job.GetSize(), 2);
    CFileBytes bytes;
    ASSERT_EQ(ReadFileBytes(in, bytes), FileBytesResult::Read);
    EXPECT_EQ(std::string(bytes.Data(), bytes.Size()), kDrill);

    const std::string written = folder + "/копия.drl";
    std::string error;
    ASSERT_EQ(WriteFileAtomically(written, kDrill, false, error), FileWriteResult::Written) << error;
    EXPECT_EQ(ReadWholeFile(written), kDrill);
    EXPECT_TRUE(PathExists(written));
    EXPECT_FALSE(IsSameFile(in, written));
    EXPECT_TRUE(IsSameFile(in, folder + "/./сверловка-№1.drl"));
    EXPECT_EQ(WriteFileAtomically(written, "other", false, error), FileWriteResult::Exists);

    const std::string optimised = folder + "/оптимизировано.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", optimised});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProcessResult refused = RunProgram({CLI_PATH, "optimize", in, "-o", optimised});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(optimised + ": exists"), std::string::npos) << refused.err;
    const ProcessResult dump = RunProgram({CLI_PATH, "dump", "--as-window", in});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, FormatJobDump(job));
    // The warning about NUL bytes re-reads the file by its name.
    const std::string utf16 = folder + "/юникод.drl";
    ASSERT_TRUE(std::filesystem::copy_file(FsPath(std::string(TEST_DATA_DIR) + "/hostile/utf16le.drl"), FsPath(utf16)));
    const ProcessResult warned = RunProgram({CLI_PATH, "dump", "--as-window", utf16});
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_NE(warned.err.find(utf16 + ": warning: "), std::string::npos) << warned.err;
    EXPECT_EQ(FolderNames(folder),
              (std::vector<std::string>{"копия.drl", "оптимизировано.drl", "сверловка-№1.drl", "юникод.drl"}));
}

// A process ended from outside while it writes a large file: on Windows the
// new file has a hidden name while it is written, marked to go when its
// handle closes, so nothing stays. (On POSIX: AtomicFile.SignalDuringTheWrite
// LeavesNothingBehind.)
TEST(AtomicFile, ProcessEndedDuringTheWriteLeavesNothing)
{
#ifndef _WIN32
    GTEST_SKIP() << "Windows only: POSIX has AtomicFile.SignalDuringTheWriteLeavesNothingBehind";
#else
    std::string text = "M48\nT1C0.8\n%\nT1\n";
    for (int i = 0; i < 1500000; ++i)
        text += "X" + std::to_string(100000 + (i * 7919LL) % 900000) + "Y" + std::to_string(i % 50000) + "\n";
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", text);
    text.clear();
    const std::string out = dir.Path() + "/out.drl";
    bool partWay = false;
    // The greedy order: the search's time before the write is not what is tested.
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", "--greedy", in, "-o", out}, [&](pid_t child) {
        const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(child));
        ASSERT_NE(process, nullptr);
        while (!partWay) {
            if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
                break; // ended by itself: the write was not seen
            for (const std::string& name : FolderNames(dir.Path())) {
                std::error_code error;
                if (name.rfind(".pertolan-", 0) == 0 &&
                    std::filesystem::file_size(FsPath(dir.Path() + "/" + name), error) > 0 && !error)
                    partWay = true;
            }
        }
        TerminateProcess(process, 9);
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    });
    ASSERT_TRUE(partWay) << "the write was not seen part-way";
    EXPECT_EQ(run.status, 9);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"});
#endif
}
