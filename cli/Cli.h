// Shared pieces of pertolan-cli's commands.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "model/DrillData.h"
#include "model/ExcellonReader.h"

// Exit statuses, as any Unix tool: 0 done, 1 failed, 2 wrong usage.
enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Each command declares its arguments and options on its own subcommand and
// returns what runs it once the command line has been parsed into them.
using CommandRun = std::function<int()>;
using CommandDeclaration = CommandRun (*)(CLI::App& command);

struct CliCommand {
    const char* name;
    const char* summary; // one line of what it does
    CommandDeclaration declare;
};

CommandRun DeclareDump(CLI::App& command);
CommandRun DeclareInfo(CLI::App& command);
CommandRun DeclareRender(CLI::App& command);
CommandRun DeclareOptimize(CLI::App& command);

// Prints "pertolan-cli: <message>" on standard error.
void ReportError(const std::string& message);

// A usage error found after parsing (a value of the wrong form): reported as
// the parser reports its own, with a pointer to the command's help, and
// kExitUsage returned.
int UsageError(const std::string& command, const std::string& message);

// Reads a drill file into the job; on failure reports it, naming the file.
// A job read without a hole is warned about (WarnIfNothingWasRead).
bool LoadJob(const std::string& path, CDrillData& job);

// Warns on standard error when the file gave no holes, or holes only at the
// origin from a file with NUL bytes (UTF-16 text reads so), saying what the
// bytes show: line ends of a carriage return alone (the whole file is then
// one line), NUL bytes. Standard output is not touched.
void WarnIfNothingWasRead(const std::string& path, const CDrillData& job);

// How a command reads its drill file: as the file itself says (the
// default), or as the window does (--as-window). The file's reading takes
// --units, --zeros and --format for a file that states nothing, or states
// it wrongly.
struct CReadingChoice {
    bool m_bAsWindow = false;
    std::string m_strUnits;  // "mm", "inch" or "" for the file's
    std::string m_strZeros;  // "LZ", "TZ" or ""
    std::string m_strFormat; // "I:D" or ""
};

// The file's reading as --units, --zeros and --format chose it.
CReadOptions ReadOptionsOf(const CReadingChoice& choice);

// Declares --as-window, --units, --zeros and --format on a command.
void DeclareReadingOptions(CLI::App& command, CReadingChoice& choice);

// Reads the file as chosen into the job (CDrillData: holes by tool, slots
// and routes left out); the file's reading, when used, stays in `reading`.
// On failure reports it, naming the file (and, for a refusal, the line).
bool LoadChosen(const std::string& path, const CReadingChoice& choice, CDrillData& job,
                CExcellonReading& reading);

// Whether a command may write OUT, checked before any work (the write
// itself checks again): never anything but a regular file, never the input
// unless `force` and `inputReplaceable`, never an existing OUT without
// `force`. A refusal is reported.
bool OutputAllowed(const std::string& in, const std::string& out, bool force, bool inputReplaceable);

// The line "saving ... %" of `info` and `optimize`: the travel saved by the
// final order (`last`) against the file's, in per cent (negative when the
// greedy order is longer). Empty when either travel overflowed to infinity,
// where no saving can be said.
std::string FormatSaving(double fileOrder, double last);

// Standard output with every write checked. A write that fails (a full
// disk, /dev/full) is remembered, and Close, which flushes and closes the
// stream, reports it: output that was lost never ends in success.
class CStandardOutput
{
public:
    void Write(std::string_view text);
    // Flushes and closes standard output. False, after reporting the error
    // on standard error, when any write or the close failed; `done`, when
    // given, says first what was done all the same ("OUT was written").
    bool Close(const std::string& done = "");

private:
    int m_nError = 0; // errno of the first failed write; 0 while all went well
};
