// Shared pieces of pertolan-cli's commands.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "model/DrillData.h"
#include "path/Improve.h"
#include "platform/AtomicFile.h"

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
    bool m_bNoCompanions = false; // --no-companions: the drill file alone
    bool m_bWindowOffered = true; // --as-window is an option of the command
};

// The file's reading as --units, --zeros and --format chose it.
CReadOptions ReadOptionsOf(const CReadingChoice& choice);

// Declares --units, --zeros and --format on a command, and --as-window
// where the window's reading makes sense for it.
void DeclareReadingOptions(CLI::App& command, CReadingChoice& choice, bool windowOffered = true);

// Reads the file as it says itself (in parts of 1 MiB, so that a file cut
// or changed while it is read shows in its offset too; the reading's check
// of its size and time catches it), with the companions of its export
// where the options ask for them. On failure reports it, naming the file
// and, for a refusal, the line.
bool ReadAsItSays(const std::string& path, const CReadOptions& options, CExcellonReading& reading);

// The file's own reading with the choice's options, its progress shown and
// any warning given; on failure reports it, naming the file (and, for a
// refusal, the line).
bool ReadChosen(const std::string& path, const CReadingChoice& choice, CExcellonReading& reading);

// Reads the file as chosen into the job (CDrillData: holes by tool, slots
// and routes left out), with its progress shown; the file's reading, when
// used, stays in `reading` without its text (CExcellonReading::DropText),
// which only the write-back and what plans it need.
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

// The line "saving ... %" of `info` and `optimize`: the travel saved by the
// final order (`last`) against the file's, in per cent (negative when the
// greedy order is longer). Empty when either travel overflowed to infinity,
// where no saving can be said.
std::string FormatSaving(double fileOrder, double last);

// How optimize, gcode and info order the holes: the greedy pass, then the
// local search, which with no time limit gives the same order on any
// machine. --greedy stops after the greedy pass (the window's order);
// --improve=SECONDS stops the search after that many seconds (a bare
// --improve is the default: no limit).
struct COrderChoice {
    bool m_bGreedy = false;
    std::string m_strImprove; // as given, or kNoTimeLimit for the bare flag
    CLI::Option* m_pImprove = nullptr;
    double m_dSeconds = 0.0; // the search's limit once checked, 0 for none
    int m_nThreads = 0;      // --threads N, 0 (not given) for as many as the process may use
};
extern const char kNoTimeLimit[];
void DeclareOrderOptions(CLI::App& command, COrderChoice& choice);
// Reads the time limit into m_dSeconds. False, after reporting the usage
// error, for anything but a positive plain decimal.
bool CheckOrderChoice(const std::string& command, COrderChoice& choice);

// The travels of one ordering, in millimetres of the optimiser's measure.
struct CTravelFigures {
    double m_dFileOrder = 0.0;
    double m_dGreedy = 0.0;
    double m_dOptimized = 0.0; // after the search; the greedy travel under --greedy
    bool m_bSearched = false;
    const char* m_pStopped = nullptr; // why the search ended early ("when the time was up"), or null
};

// Orders the job's tools, or the plan's blocks, as chosen (the search on
// the threads chosen), with the
// progress shown. The search ends early at its time limit or at the first
// Ctrl-C (a second one ends the process); `then` says, in the message of
// the interrupt, what the command goes on to do with the best order found.
CTravelFigures OrderAsChosen(CDrillData& job, const COrderChoice& choice, const char* then);
// A block whose new order is longer keeps the file's (KeepFileOrderWhereShorter).
CTravelFigures OrderAsChosen(const CExcellonReading& reading, CWriteBack& plan, const COrderChoice& choice,
                             const char* then);
// The local search `search` (run under the control it is given, saying
// whether it ran to its end) with the time limit (0: none), on `threads`
// threads (0: as many as the process may use), the first
// Ctrl-C ending it and its progress shown: for what orders a job of its
// own. Returns why it stopped before its end, or null.
const char* SearchUntilInterrupted(const std::function<bool(const CImproveControl&)>& search, double seconds,
                                   int threads, const char* then);

// The travel summary of optimize, gcode and info: the travel in file order,
// after the greedy pass and optimized (when the search ran), the line that
// says why the search stopped early, and the saving of the final order.
std::string FormatTravel(const CTravelFigures& figures);

// Writes OUT whole, atomically (platform/AtomicFile.h), replacing an
// existing file only with `force`; reports a refusal or a failure, naming OUT.
bool WriteOutput(const std::string& out, std::string_view content, bool force);
// The same for content made in pieces (platform/AtomicFile.h): a producer
// that gives up reports why itself. Unless OUT is the `last` of the
// command's files, a Ctrl-C once it is written says the files after it were
// not, and the command fails.
bool WriteOutput(const std::string& out, const FilePieces& produce, bool force, bool last = true);

// Reads the options of `command` from a settings file of "name = value"
// lines (CLI11's INI form: the names without "--", '#' or ';' comments, a
// section named after the command allowed) and sets those the command line
// did not give: the command line wins. Returns kExitOk, or reports and
// returns kExitFailed for a file that cannot be read and kExitUsage for an
// unknown name or a value the option refuses, naming the file and line.
int ApplySettingsFile(CLI::App& command, const std::string& path);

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
