// The commands that write a file (optimize, render, gcode), on a file system
// that runs out of room: a small tmpfs mounted in a private mount namespace
// (as root, `unshare -m`), so that the write fails for real with ENOSPC,
// half way or at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "tests/support/DrillWriter.h"
#include "tests/support/PngDecode.h"
#include "tests/support/TestCases.h"

namespace {

// Mounts a tmpfs of $2 KiB at $1, puts a copy of $3 there as "out" (unless
// $3 is empty), runs the rest of the arguments with "-o $1/out" and standard
// error into $4, and prints the exit status and the names in the tmpfs; a
// file "out" left there is copied to $5. Exit status 77 when mounting is
// not allowed here.
const char kScript[] = R"(mnt=$1 kib=$2 old=$3 err=$4 result=$5
shift 5
mount -t tmpfs -o size="$kib"k tmpfs "$mnt" 2>/dev/null || exit 77
[ -z "$old" ] || cp "$old" "$mnt/out" || exit 78
"$@" -o "$mnt/out" >/dev/null 2>"$err"
echo "status $?"
ls -A "$mnt"
[ ! -e "$mnt/out" ] || cp "$mnt/out" "$result"
)";

struct SmallDiskRun {
    bool mounted = false;
    std::string listing; // "status N" and the names in the tmpfs, a line each
    std::string err;     // the command's standard error
    bool outLeft = false;
    std::string out; // what "out" held afterwards
};

#ifndef _WIN32
SmallDiskRun RunOnSmallDisk(const CScratchDir& dir, int kib, const std::string& old,
                            const std::vector<std::string>& command)
{
    SmallDiskRun small;
    // Inside a chroot, or without the right to unshare, no private mount
    // namespace can be made at all: the tests are skipped, not failed.
    if (RunProgram({"/usr/bin/unshare", "-m", "/bin/true"}).status != 0)
        return small;
    const std::string mnt = dir.Path() + "/mnt", err = dir.Path() + "/err", result = dir.Path() + "/result";
    EXPECT_TRUE(std::filesystem::create_directory(FsPath(mnt)));
    std::vector<std::string> argv = {"/usr/bin/unshare",  "-m", "/bin/sh", "-c",  kScript, "sh", mnt,
                                     std::to_string(kib), old,  err,       result};
    argv.insert(argv.end(), command.begin(), command.end());
    const ProcessResult run = RunProgram(argv);
    small.mounted = run.status == 0;
    EXPECT_TRUE(run.status == 0 || run.status == 77) << run.status << ": " << run.err;
    small.listing = run.out;
    if (small.mounted)
        small.err = ReadWholeFile(err);
    small.outLeft = std::ifstream(result).good();
    if (small.outLeft)
        small.out = ReadWholeFile(result);
    return small;
}

// A job of 3 x 2000 holes, about 90 KB as a drill file.
std::string WriteInput(const CScratchDir& dir)
{
    CDrillData job;
    for (int t = 0; t < 3; ++t) {
        CDrillTool tool(t + 1, 0.5 + 0.25 * t);
        for (int j = 0; j < 2000; ++j)
            tool.Add(CDrillPoint(double((j * 7919 + t) % 200000) * 0.001, double((j * 104729) % 150000) * 0.001));
        job.AddTool(tool);
    }
    std::string problem;
    const std::string path = dir.Path() + "/in.drl";
    EXPECT_EQ(WriteDrillFile(job, path, false, problem), WriteResult::Written) << problem;
    return path;
}

// True when `bytes` are what the command makes of the input: a PNG picture
// of 1000 x 1000 pixels, a whole G-code program for its 6000 holes, or a
// drill file with its holes.
bool IsNewOutput(const std::string& command, const std::string& bytes, const CScratchDir& dir)
{
    if (command == "render") {
        const DecodedPng png = DecodePng(bytes);
        return png.ok && png.width == 1000 && png.height == 1000;
    }
    if (command == "gcode") {
        const std::string end = "\nM2\n";
        return bytes.find("(3 tools, 6000 holes)\n") != std::string::npos && bytes.size() > end.size() &&
               bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
    }
    CDrillData job;
    return ReadDrillFile(job, dir.Write("written.drl", bytes)) == ReadResult::Read && job.GetSize() == 3 &&
           job.GetTool(0)->GetSize() == 2000;
}

#endif

struct SmallDiskCase : NamedCase {
    const char* command;
    int kib;  // the tmpfs's size
    bool old; // an older "out" is there before
    int status;
    bool replaced; // "out" holds the new output afterwards
};

class SmallDisk : public testing::TestWithParam<SmallDiskCase>
{};

TEST_P(SmallDisk, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a small disk is a tmpfs mounted in a private mount namespace (unshare -m)");
#else
    const SmallDiskCase& c = GetParam();
    CScratchDir dir;
    const std::string in = WriteInput(dir);
    const std::string oldBytes = "an older file of a few bytes\n";
    const std::string old = c.old ? dir.Write("old", oldBytes) : "";
    std::vector<std::string> command = {CLI_PATH, c.command, in, "--force"};
    if (std::string(c.command) == "render")
        command.insert(command.end(), {"--size", "1000x1000"});
    const SmallDiskRun run = RunOnSmallDisk(dir, c.kib, old, command);
    if (!run.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here (needs root and unshare)";
    const bool outThere = c.old || c.replaced;
    EXPECT_EQ(run.listing, "status " + std::to_string(c.status) + (outThere ? "\nout\n" : "\n"))
        << "only the old or the new out may be there\n"
        << run.err;
    if (c.replaced) {
        EXPECT_TRUE(IsNewOutput(c.command, run.out, dir));
    } else {
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(run.outLeft, c.old);
        if (c.old) {
            EXPECT_EQ(run.out, oldBytes);
        }
    }
#endif
}

// A tmpfs of 4 KiB holds one page: the older file fills it, and without one
// the new output does not fit. 1 MiB leaves room, to show that the same
// command succeeds there.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cli, SmallDisk, testing::Values(
    SmallDiskCase{"optimize_full_replacing", "optimize", 4,    true,  1, false},
    SmallDiskCase{"optimize_full_new",       "optimize", 4,    false, 1, false},
    SmallDiskCase{"optimize_room",           "optimize", 1024, true,  0, true},
    SmallDiskCase{"render_full_replacing",   "render",   4,    true,  1, false},
    SmallDiskCase{"render_full_new",         "render",   4,    false, 1, false},
    SmallDiskCase{"render_room",             "render",   1024, true,  0, true},
    SmallDiskCase{"gcode_full_replacing",    "gcode",    4,    true,  1, false},
    SmallDiskCase{"gcode_full_new",          "gcode",    4,    false, 1, false},
    SmallDiskCase{"gcode_room",              "gcode",    1024, true,  0, true}),
    CaseName());
// clang-format on

} // namespace
