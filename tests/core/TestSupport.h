// Helpers shared by the core tests: scratch files, job summaries, child
// processes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "model/DrillData.h"
#include "tests/support/PosixOnly.h"

// A file in a fresh scratch folder, removed with the folder at the end of
// the test.
class CScratchDir
{
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Writes the bytes as they are (NUL, CR and 0x1A included) and returns the path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_strPath;
};

struct ToolSummary {
    int number;
    double diameter;
    std::vector<CDrillPoint> points;
};

// The tools of a job, in order, with their points.
std::vector<ToolSummary> SummarizeTools(const CDrillData& job);

// Equal numbers, diameters and points (exact comparison of doubles).
bool SameTools(const std::vector<ToolSummary>& a, const std::vector<ToolSummary>& b);
std::string DescribeTools(const std::vector<ToolSummary>& tools);

// A job with two tools, a selection and a box, all distinct from what any
// load gives, to show that a failed load leaves everything as it was.
void FillKnownJob(CDrillData& job);

std::string ReadWholeFile(const std::string& path);

// The real drill files of the corpus folder, sorted by path.
std::vector<std::string> CorpusFiles();

struct ProcessResult {
    int status = -1; // exit status, or -1 when the process did not exit normally
    int signal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
};
// In a child process: becomes the program with arguments (no shell), or
// ends with status 127 when it cannot.
[[noreturn]] void ExecProgram(const std::vector<std::string>& argv);

// Runs a program with arguments (no shell) and collects its output.
// `whileRunning`, if given, is called with the child's process id once it
// has started, before its output is read. `inChild`, if given, runs in the
// child just before the program starts, its standard streams in place
// (POSIX only: a limit to set, a pipe to fill).
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::function<void(pid_t)>& whileRunning = {},
                         const std::function<void()>& inChild = {});

#ifndef _WIN32
// Waits until process `pid` is part-way through reading `path` (one of its
// descriptors of the file is at an offset past 0 and before half the file),
// then calls `change`. False, with nothing changed, when no such moment was
// seen: the reader went past half the file first, or did not open it within
// 20 s. With half the file still to read, the change is certain to come
// before the reader's end. (On Windows nobody can change a file while the
// readers have it open: they share it with no other opener.)
bool ChangeWhileRead(pid_t pid, const std::string& path, const std::function<void()>& change);
#endif

// Changes to a file of at least 64 bytes; false when the change could not
// be made.
bool TruncateFile(const std::string& path, long long size);
bool AppendToFile(const std::string& path, const std::string& bytes);
// Other bytes of the same size, and a modification time a second later (set
// outright, since writes within one clock tick may keep the old one).
bool RewriteInPlace(const std::string& path);

// Makes a symbolic link at `link` naming `target` (as written: a relative
// target is found from the link's folder). False where links cannot be made
// (on Windows without the privilege or developer mode, and under wine).
bool MakeSymlink(const std::string& target, const std::string& link);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

// A UTF-8 path as std::filesystem takes it on every system, and back (with
// '/' between names on Windows too).
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8(const std::filesystem::path& path);
