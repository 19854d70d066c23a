// Shared pieces of pertolan-cli's commands.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "model/DrillData.h"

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
CommandRun DeclareGCode(CLI::App& command);

// Whether `text` holds only characters of a plain decimal number (digits,
// sign, point), which the commands check before std::from_chars: libstdc++'s
// from_chars converts each byte it looks at to unsigned char, which the fuzz
// build's conversion check reports for a byte above 127. Such text is no
// number either way.
bool IsNumberText(const std::string& text);

// Prints "pertolan-cli: <message>" on standard error (above any progress
// line).
void ReportError(const std::string& message);

// Prints "pertolan-cli: <message>" as ReportError does, unless warnings
// are silenced (--quiet).
void ReportWarning(const std::string& message);
void SilenceWarnings(bool silenced);

// --progress and --quiet, which every command takes.
struct CProgressChoice {
    bool m_bProgress = false; // plain progress lines where standard error is no terminal
    bool m_bQuiet = false;    // no progress and no warnings
};
void DeclareProgressOptions(CLI::App& command, CProgressChoice& choice);

// A usage error found after parsing (a value of the wrong form): reported as
// the parser reports its own, with a pointer to the command's help, and
// kExitUsage returned.
int UsageError(const std::string& command, const std::string& message);

// Reads a drill file into the job, as the window does, with its progress
// shown; on failure reports it, naming the file. A job read without a hole
// is warned about (WarnIfNothingWasRead).
bool LoadJob(const std::string& path, CDrillData& job);

// Warns on standard error when the file gave no holes, or holes only at the
// origin from a file with NUL bytes (UTF-16 text reads so), saying what the
// bytes show: line ends of a carriage return alone (the whole file is then
// one line), NUL bytes. Standard output is not touched.
void WarnIfNothingWasRead(const std::string& path, const CDrillData& job);
// The same for the file's own reading, which says nothing of a file that
// holds slots or routes: it was read, and the commands show what it holds.
void WarnIfNothingWasRead(const std::string& path, const CExcellonReading& reading);

// How a command reads its drill file: as the file itself says (the
// default), or as the window does (--as-window). The file's reading takes
// --units, --zeros and --format for a file that states nothing, or states
// it wrongly.
struct CReadingChoice {
    bool m_bAsWindow = false;
    std::string m_strUnits;       // "mm", "inch" or "" for the file's
    std::string m_strZeros;       // "LZ", "TZ" or ""
    std::string m_strFormat;      // "I:D" or ""
    bool m_bWindowOffered = true; // --as-window is an option of the command
};

// The file's reading as --units, --zeros and --format chose it.
CReadOptions ReadOptionsOf(const CReadingChoice& choice);

// Declares --units, --zeros and --format on a command, and --as-window
// where the window's reading makes sense for it.
void DeclareReadingOptions(CLI::App& command, CReadingChoice& choice, bool windowOffered = true);

// Reads the file as it says itself (in parts of 1 MiB, so that a file cut
// or changed while it is read shows in its offset too; the reading's check
// of its size and time catches it). On failure reports it, naming the file
// and, for a refusal, the line.
bool ReadAsItSays(const std::string& path, const CReadOptions& options, CExcellonReading& reading);

// Reads the file as chosen into the job (CDrillData: holes by tool, slots
// and routes left out), with its progress shown; the file's reading, when
// used, stays in `reading`.
// On failure reports it, naming the file (and, for a refusal, the line).
bool LoadChosen(const std::string& path, const CReadingChoice& choice, CDrillData& job, CExcellonReading& reading);

// Whether a command may write OUT, checked before any work (the write
// itself checks again): never anything but a regular file, never the input
// unless `force` and `inputReplaceable`, never an existing OUT without
// `force`. A refusal is reported.
bool OutputAllowed(const std::string& in, const std::string& out, bool force, bool inputReplaceable);

// The holes of the job, for the total of a step's count.
int64_t CountHoles(const CDrillData& job);

// The greedy pass over the job (CDrillData::OptimizeOrder), its progress
// shown.
void OptimizeShown(CDrillData& job);
// The same for the blocks of a write-back (OrderBlocksGreedy).
void OptimizeShown(CWriteBack& plan);

// The line "saving ... %" of `info` and `optimize`: the travel saved by the
// final order (`last`) against the file's, in per cent (negative when the
// greedy order is longer). Empty when either travel overflowed to infinity,
// where no saving can be said.
std::string FormatSaving(double fileOrder, double last);

// --improve[=SECONDS] on the command: `text` receives the seconds as given,
// or kNoTimeLimit for the bare flag.
extern const char kNoTimeLimit[];
CLI::Option* DeclareImprove(CLI::App& command, std::string& text);
// The time limit of --improve in seconds, 0 for none. False for anything but
// a positive plain decimal.
bool ImproveSeconds(const std::string& text, double& seconds);

// --threads N on the command: how many threads the local search runs on
// (`threads` stays 0, as many as the process may use, when not given).
CLI::Option* DeclareThreads(CLI::App& command, int& threads);

// The local search of --improve, for `seconds` (0: no limit) or until the
// first Ctrl-C (a second one ends the process), on `threads` threads (0: as
// many as the process may use). Returns why it stopped before its end ("when
// the time was up", "by the interrupt"), or null.
const char* ImproveUntilInterrupted(CDrillData& job, double seconds, int threads);
// The same for the blocks of a write-back (ImproveBlocks).
const char* ImproveUntilInterrupted(CWriteBack& plan, double seconds, int threads);

// The travel summary, in the layout of `info`: label, millimetres, and the
// saving of the final order against the file's. `improved` is null when
// there was no local search; `stopped` says why it stopped early, or is
// null when it ran to its end.
std::string FormatTravel(double fileOrder, double greedy, const double* improved, const char* stopped);

// Writes OUT whole, atomically (platform/AtomicFile.h), replacing an
// existing file only with `force`; reports a refusal or a failure, naming OUT.
bool WriteOutput(const std::string& out, std::string_view content, bool force);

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
