#include "cli/Cli.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "cli/Progress.h"
#include "excellon/Companions.h"
#include "excellon/ExcellonJob.h"
#include "model/DrillReader.h"
#include "model/Travel.h"
#include "path/Improve.h"
#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/FileIdentity.h"
#include "platform/InputFile.h"
#include "platform/Interrupt.h"
#include "platform/Numbers.h"
#include "platform/Terminal.h"

namespace {

// The message with every byte that a terminal could take for a command
// written as \xHH: C0 and C1 control characters, DEL, and bytes that are
// no part of well-formed UTF-8 (a file name is bytes). Other characters
// stay as they are.
std::string EscapeControls(const std::string& text)
{
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    auto escape = [&](unsigned char b) { out += FormatC("\\x%02x", b); };
    for (size_t i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b >= 0x20 && b < 0x7F) {
            out += char(b);
            ++i;
            continue;
        }
        // A well-formed sequence of 2 to 4 bytes, no C1 control (U+0080 to U+009F).
        const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        bool formed = length > 0 && i + length <= size && !(b == 0xC2 && p[i + 1] < 0xA0);
        for (size_t k = 1; formed && k < length; ++k)
            formed = (p[i + k] & 0xC0) == 0x80;
        if (formed && length >= 3) {
            const uint32_t c = length == 3 ? (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu)
                                           : (b & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 |
                                                 (p[i + 3] & 0x3Fu);
            formed = (length == 3 ? c >= 0x800 && (c < 0xD800 || c > 0xDFFF) : c >= 0x10000 && c <= 0x10FFFF);
        }
        if (!formed) {
            escape(b);
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

} // namespace

void ReportError(const std::string& message)
{
    WriteAboveProgress("pertolan-cli: " + EscapeControls(message) + "\n");
}

namespace {

bool g_bWarningsSilenced = false;

} // namespace

void ReportWarning(const std::string& message)
{
    if (!g_bWarningsSilenced)
        ReportError(message);
}

void SilenceWarnings(bool silenced)
{
    g_bWarningsSilenced = silenced;
}

void DeclareProgressOptions(CLI::App& command, CProgressChoice& choice)
{
    CLI::Option* progress = command.add_flag("--progress", choice.m_bProgress,
                                             "show progress on standard error even when it is no terminal: "
                                             "a plain line a second at most");
    CLI::Option* quiet = command.add_flag("--quiet", choice.m_bQuiet,
                                          "show no progress and no warnings on standard error (errors still)");
    progress->excludes(quiet);
}

int UsageError(const std::string& command, const std::string& message)
{
    ReportError(command + ": " + message);
    WriteAboveProgress("Try 'pertolan-cli " + command + " --help'.\n");
    return kExitUsage;
}

namespace {

// What the bytes of a file hold that the reader gives no sign of.
struct ByteSigns {
    bool nul = false, cr = false, lf = false;
};

// Opened as the readers open files (UTF-8 names on Windows too).
ByteSigns ScanBytes(const std::string& path)
{
    ByteSigns signs;
    CInputFile file;
    if (!file.Open(path))
        return signs;
    std::vector<char> buffer(1 << 16);
    int64_t read;
    while ((read = file.Read(buffer.data(), buffer.size())) > 0) {
        const size_t got = size_t(read);
        signs.nul = signs.nul || std::memchr(buffer.data(), '\0', got);
        signs.cr = signs.cr || std::memchr(buffer.data(), '\r', got);
        signs.lf = signs.lf || std::memchr(buffer.data(), '\n', got);
    }
    return signs;
}

// True when the job has no hole away from the origin (or no hole at all).
bool AllHolesAtOrigin(const CDrillData& job, bool& anyHole)
{
    anyHole = false;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        for (int j = 0; j < tool.GetSize(); ++j) {
            if (tool.m_pData[j].x != 0.0 || tool.m_pData[j].y != 0.0)
                return false;
            anyHole = true;
        }
    }
    return true;
}

// Warns of a reading whose holes, if any, are all at the origin, saying what
// the bytes show.
void WarnOfNothingRead(const std::string& path, bool anyHole)
{
    // Only now are the bytes looked at again, to say why.
    const ByteSigns signs = ScanBytes(path);
    std::string warning;
    if (!anyHole) {
        warning = "no holes found";
        if (signs.cr && !signs.lf)
            warning += " (its lines end in a carriage return alone, so it reads as one line)";
        else if (signs.nul)
            warning += " (the file holds NUL bytes: is it UTF-16 text?)";
    } else if (signs.nul) {
        warning = "every hole is at the origin, and the file holds NUL bytes: is it UTF-16 text?";
    } else {
        return;
    }
    ReportWarning(path + ": warning: " + warning);
}

} // namespace

void WarnIfNothingWasRead(const std::string& path, const CDrillData& job)
{
    bool anyHole;
    if (AllHolesAtOrigin(job, anyHole))
        WarnOfNothingRead(path, anyHole);
}

void WarnIfNothingWasRead(const std::string& path, const CExcellonReading& reading)
{
    // Slots or routes show that the file was read, and every command says
    // what it holds.
    if (!reading.m_slots.empty() || !reading.m_routes.empty())
        return;
    if (std::none_of(reading.m_holes.begin(), reading.m_holes.end(),
                     [](const CFileHole& h) { return h.m_dX != 0.0 || h.m_dY != 0.0; }))
        WarnOfNothingRead(path, !reading.m_holes.empty());
}

namespace {

// The file's size for the reading's progress; 0 when it cannot be told,
// which the reading itself then reports.
uint64_t SizeForProgress(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : uint64_t(size);
}

} // namespace

bool LoadJob(const std::string& path, CDrillData& job)
{
    std::atomic<uint64_t> bytes{0};
    ReadResult result;
    {
        const CShownStep shown(CProgressStep::Bytes("reading", bytes, SizeForProgress(path)));
        result = ReadDrillFile(job, path, 0, &bytes);
    }
    switch (result) {
    case ReadResult::Read:
        WarnIfNothingWasRead(path, job);
        return true;
    case ReadResult::CannotOpen:
        ReportError(path + ": " + WhyCannotOpen(path));
        return false;
    case ReadResult::ReadFailed:
        ReportError(path + ": cannot read file");
        return false;
    case ReadResult::OutOfMemory:
        ReportError("out of memory while reading " + path);
        return false;
    }
    return false;
}

const char kNoTimeLimit[] = "unlimited";

void DeclareOrderOptions(CLI::App& command, COrderChoice& choice)
{
    CLI::Option* greedy =
        command.add_flag("--greedy", choice.m_bGreedy, "the greedy pass alone (the window's order), no local search");
    choice.m_pImprove = command
                            .add_flag(std::string("--improve{") + kNoTimeLimit + "}", choice.m_strImprove,
                                      "stop the local search after SECONDS (by default it runs to its end, "
                                      "which gives the same order on any machine)")
                            ->option_text("[=SECONDS]");
    greedy->excludes(choice.m_pImprove);
    command
        .add_option("--threads", choice.m_nThreads,
                    "run the local search on N threads (default: as many as the process may use); the order found is "
                    "the same for any N")
        ->type_name("N")
        ->check(CLI::Range(1, 4096));
}

bool CheckOrderChoice(const std::string& command, COrderChoice& choice)
{
    choice.m_dSeconds = 0.0;
    const std::string& text = choice.m_strImprove;
    if (choice.m_pImprove->count() == 0 || text == kNoTimeLimit)
        return true;
    double seconds = 0.0;
    if (ParseNumberText(text, seconds) && seconds > 0.0) {
        choice.m_dSeconds = seconds;
        return true;
    }
    UsageError(command, "--improve=SECONDS needs a positive number, not '" + text + "'");
    return false;
}

// `search` runs the local search under the control it is given and says
// whether it ran to its end; returns why it stopped before, or null.
const char* SearchUntilInterrupted(const std::function<bool(const CImproveControl&)>& search, double seconds,
                                   int threads, const char* then)
{
    CImproveControl control;
    control.m_dSeconds = seconds;
    control.m_nThreads = threads;
    CInterruptWatch interrupt;
    control.m_pStop = &interrupt.Flag();
    CImproveProgress progress;
    control.m_pProgress = &progress;
    bool done;
    {
        const CShownStep shown(CProgressStep::Improve(progress, seconds, control.m_pStop));
        done = search(control);
    }
    if (done)
        return nullptr;
    if (!interrupt.Interrupted())
        return "when the time was up";
    ReportError(std::string("interrupted: the search stopped; ") + then);
    return "by the interrupt";
}

CTravelFigures OrderAsChosen(CDrillData& job, const COrderChoice& choice, const char* then)
{
    CTravelFigures figures;
    figures.m_dFileOrder = JobTravel(job);
    OptimizeShown(job);
    figures.m_dGreedy = JobTravel(job);
    if (!choice.m_bGreedy) {
        figures.m_bSearched = true;
        figures.m_pStopped =
            SearchUntilInterrupted([&](const CImproveControl& control) { return ImproveOrder(job, control); },
                                   choice.m_dSeconds, choice.m_nThreads, then);
    }
    figures.m_dOptimized = JobTravel(job);
    return figures;
}

CTravelFigures OrderAsChosen(const CExcellonReading& reading, CWriteBack& plan, const COrderChoice& choice,
                             const char* then)
{
    CTravelFigures figures;
    figures.m_dFileOrder = PathTravel(plan);
    {
        int64_t holes = 0;
        for (const CHoleBlock& block : plan.m_blocks)
            holes += block.m_nHoles;
        std::atomic<int64_t> placed{0};
        const CShownStep shown(CProgressStep::Count("optimising", placed, holes, "holes"));
        OrderBlocksGreedy(plan, &placed);
    }
    // The greedy order as --greedy writes it: a block it makes longer keeps the file's.
    KeepFileOrderWhereShorter(reading, plan);
    figures.m_dGreedy = PathTravel(plan);
    if (!choice.m_bGreedy) {
        figures.m_bSearched = true;
        figures.m_pStopped =
            SearchUntilInterrupted([&](const CImproveControl& control) { return ImproveBlocks(plan, control); },
                                   choice.m_dSeconds, choice.m_nThreads, then);
        KeepFileOrderWhereShorter(reading, plan);
    }
    figures.m_dOptimized = PathTravel(plan);
    return figures;
}

namespace {

// "I:D", each a digit count from 1 (integer) or 0 (decimal) to 9.
bool ParseDigits(const std::string& text, int& integer, int& decimal)
{
    if (text.size() != 3 || text[1] != ':' || text[0] < '1' || text[0] > '9' || text[2] < '0' || text[2] > '9')
        return false;
    integer = text[0] - '0';
    decimal = text[2] - '0';
    return true;
}

} // namespace

CReadOptions ReadOptionsOf(const CReadingChoice& choice)
{
    CReadOptions options;
    if (!choice.m_strUnits.empty()) {
        options.m_bUnits = true;
        options.m_units = choice.m_strUnits == "inch" ? EUnits::Inch : EUnits::Metric;
    }
    if (!choice.m_strZeros.empty()) {
        options.m_bZeros = true;
        options.m_zeros = choice.m_strZeros == "LZ" ? EZeros::Leading : EZeros::Trailing;
    }
    if (!choice.m_strFormat.empty())
        options.m_bDigits = ParseDigits(choice.m_strFormat, options.m_nInteger, options.m_nDecimal);
    options.m_bFindCompanions = !choice.m_bNoCompanions;
    return options;
}

void DeclareReadingOptions(CLI::App& command, CReadingChoice& choice, bool windowOffered)
{
    choice.m_bWindowOffered = windowOffered;
    CLI::Option* asWindow = nullptr;
    if (windowOffered)
        asWindow = command.add_flag("--as-window", choice.m_bAsWindow,
                                    "read as the window does: every number is thousandths of a "
                                    "millimetre, whatever the file says");
    CLI::Option* units = command.add_option("--units", choice.m_strUnits, "the file's units, whatever it says")
                             ->check(CLI::IsMember({"mm", "inch"}).description(""))
                             ->type_name("mm|inch");
    CLI::Option* zeros =
        command.add_option("--zeros", choice.m_strZeros, "which zeros the numbers keep: LZ leading, TZ trailing")
            ->check(CLI::IsMember({"LZ", "TZ"}).description(""))
            ->type_name("LZ|TZ");
    CLI::Option* format =
        command.add_option("--format", choice.m_strFormat, "digits before and after the implied decimal point")
            ->check([](const std::string& text) {
                int integer, decimal;
                return ParseDigits(text, integer, decimal) ? std::string() : std::string("expects I:D, e.g. 2:4");
            })
            ->type_name("I:D");
    CLI::Option* alone = command.add_flag("--no-companions", choice.m_bNoCompanions,
                                          "read the drill file alone, without the files its CAD export wrote "
                                          "beside it (nc_param.txt, .dri, Plot Report, Gerbers)");
    if (asWindow)
        for (CLI::Option* option : {units, zeros, format, alone})
            asWindow->excludes(option);
}

bool ReadAsItSays(const std::string& path, const CReadOptions& options, CExcellonReading& reading)
{
    const size_t kChunkBytes = size_t(1) << 20;
    const uint64_t size = SizeForProgress(path);
    CFileBytes bytes;
    FileBytesResult loaded;
    {
        // From a slow disk or a share, getting the bytes is the long part.
        std::atomic<uint64_t> got{0};
        const CShownStep shown(CProgressStep::Bytes("loading", got, size));
        loaded = ReadFileBytes(path, bytes, kChunkBytes, &got);
    }
    switch (loaded) {
    case FileBytesResult::Read:
        break;
    case FileBytesResult::CannotOpen:
        ReportError(path + ": " + WhyCannotOpen(path));
        return false;
    case FileBytesResult::ReadFailed:
        ReportError(path + ": cannot read file");
        return false;
    case FileBytesResult::OutOfMemory:
        ReportError("out of memory while loading " + path);
        return false;
    }
    CCompanions companions;
    std::atomic<uint64_t> parsed{0};
    CReadOptions counted = options;
    counted.m_pBytesParsed = &parsed;
    if (options.m_bFindCompanions && !options.m_pCompanions) {
        FindCompanions(path, companions);
        counted.m_pCompanions = &companions;
    }
    EExcellonResult result;
    {
        const CShownStep shown(CProgressStep::Bytes("reading", parsed, size));
        result = ReadExcellonBytes(std::move(bytes), counted, reading);
    }
    switch (result) {
    case EExcellonResult::Read:
        return true;
    case EExcellonResult::CannotOpen:
    case EExcellonResult::ReadFailed:
        ReportError(path + ": cannot read file");
        return false;
    case EExcellonResult::OutOfMemory:
        ReportError("out of memory while reading " + path);
        return false;
    case EExcellonResult::Refused:
        break;
    }
    const std::string where = reading.m_nErrorLine >= 0 ? ": line " + std::to_string(reading.m_nErrorLine + 1) : "";
    ReportError(path + where + ": " + reading.m_strError);
    return false;
}

bool ReadChosen(const std::string& path, const CReadingChoice& choice, CExcellonReading& reading)
{
    if (!ReadAsItSays(path, ReadOptionsOf(choice), reading)) {
        // The window reads some files that this reading refuses, but no
        // file that no reading makes holes of.
        if (!reading.m_strError.empty() && !reading.m_bNoReadingHelps && choice.m_bWindowOffered)
            WriteAboveProgress("(--as-window reads the file as the window does)\n");
        return false;
    }
    WarnIfNothingWasRead(path, reading);
    return true;
}

bool LoadChosen(const std::string& path, const CReadingChoice& choice, CDrillData& job, CExcellonReading& reading)
{
    if (choice.m_bAsWindow)
        return LoadJob(path, job);
    if (!ReadChosen(path, choice, reading))
        return false;
    reading.DropText();
    const CShownStep shown(CProgressStep::Plain("gathering the holes"));
    ToDrillData(reading, job);
    return true;
}

bool WriteOutput(const std::string& out, std::string_view content, bool force)
{
    return WriteOutput(
        out, FilePieces([content](const std::function<bool(std::string_view)>& append) { return append(content); }),
        force);
}

bool WriteOutput(const std::string& out, const FilePieces& produce, bool force, bool last)
{
    std::string problem;
    FileWriteResult result;
    // A Ctrl-C once OUT has its name must not read as "killed before
    // writing": the line of a progress display it may end is left as it is.
    const std::string interrupted = std::string(IsTerminal(stderr) ? "\n" : "") + "pertolan-cli: interrupted";
    if (last)
        ReportInterruptAfterOutput(interrupted + ", but " + out + " was written whole\n", kExitOk);
    else
        ReportInterruptAfterOutput(interrupted + " after " + out + " was written whole; the files after it were not\n",
                                   kExitFailed);
    {
        const CShownStep shown(CProgressStep::Plain("writing"));
        result = WriteFileAtomically(out, produce, force, problem);
    }
    switch (result) {
    case FileWriteResult::Written:
        return true;
    case FileWriteResult::Exists:
        ReportError(out + ": exists; use --force to replace it");
        return false;
    case FileWriteResult::Failed:
        break;
    }
    if (!problem.empty()) // else the producer gave up and has said why
        ReportError(out + ": " + problem);
    return false;
}

int64_t CountHoles(const CDrillData& job)
{
    int64_t holes = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        holes += job.GetTool(t)->GetSize();
    return holes;
}

void OptimizeShown(CDrillData& job)
{
    std::atomic<int64_t> placed{0};
    const CShownStep shown(CProgressStep::Count("optimising", placed, CountHoles(job), "holes"));
    job.OptimizeOrder(&placed);
}

bool OutputAllowed(const std::string& in, const std::string& out, bool force, bool inputReplaceable)
{
    if (IsSameFile(in, out) && !(force && inputReplaceable)) {
        ReportError(out + (inputReplaceable ? ": is the input file; use --force to replace it"
                                            : ": is the input file; it is never replaced"));
        return false;
    }
    if (NamesNonRegularFile(out)) {
        ReportError(out + ": is not a regular file; it is never replaced");
        return false;
    }
    if (!force && PathExists(out)) {
        ReportError(out + ": exists; use --force to replace it");
        return false;
    }
    return true;
}

std::string FormatSaving(double fileOrder, double last)
{
    if (!std::isfinite(fileOrder) || !std::isfinite(last))
        return "";
    double saving = fileOrder > 0.0 ? 100.0 * (fileOrder - last) / fileOrder : 0.0;
    // What rounds to 0.0 prints so, not as -0.0 (a travel a few bits longer).
    if (std::fabs(saving) < 0.05)
        saving = 0.0;
    return "saving                " + FormatC("%16.1f", saving) + " %\n";
}

std::string FormatTravel(const CTravelFigures& figures)
{
    std::string text = "travel in file order  " + FormatC("%16.3f", figures.m_dFileOrder) + " mm\n";
    text += "travel greedy         " + FormatC("%16.3f", figures.m_dGreedy) + " mm\n";
    if (figures.m_bSearched) {
        text += "travel optimized      " + FormatC("%16.3f", figures.m_dOptimized) + " mm\n";
        if (figures.m_pStopped)
            text += std::string("search stopped ") + figures.m_pStopped + "\n";
    }
    return text + FormatSaving(figures.m_dFileOrder, figures.m_dOptimized);
}

void CStandardOutput::Write(std::string_view text)
{
    if (m_nError != 0 || text.empty())
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        m_nError = errno != 0 ? errno : EIO;
}

bool CStandardOutput::Close(const std::string& done)
{
    errno = 0;
    if (std::fflush(stdout) != 0 && m_nError == 0)
        m_nError = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && m_nError == 0)
        m_nError = errno != 0 ? errno : EIO;
    if (m_nError == 0)
        return true;
    const std::string failure = std::string("cannot write standard output: ") + std::strerror(m_nError);
    ReportError(done.empty() ? failure : done + ": " + failure);
    return false;
}

namespace {

// The 1-based line of a settings file that sets `name` (in `section`, or
// outside any), 0 if none does.
size_t SettingLine(std::string_view text, const std::string& section, const std::string& name)
{
    auto trim = [](std::string_view s) {
        const size_t first = s.find_first_not_of(" \t\r");
        if (first == std::string_view::npos)
            return std::string_view();
        return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
    };
    std::string_view current;
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim(text.substr(start, end - start));
        ++number;
        start = end + 1;
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            current = trim(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && current == section && trim(line.substr(0, equals)) == name)
            return number;
    }
    return 0;
}

bool ApplySettings(CLI::App& command, const std::string& path, const std::string& text, std::string& problem)
{
    std::vector<CLI::ConfigItem> items;
    try {
        std::istringstream input(text);
        // A value is one text, commas and all ("bits = 0.8,1.0" as on the
        // command line); a name given on two lines gives two values.
        CLI::ConfigINI ini;
        ini.arrayDelimiter('\x1f');
        items = ini.from_config(input);
    } catch (const CLI::Error& error) {
        problem = path + ": " + error.what();
        return false;
    }
    for (const CLI::ConfigItem& item : items) {
        if (item.name == "++" || item.name == "--")
            continue; // a section's start and end
        const std::string section = item.parents.empty() ? "" : item.parents.front();
        const std::string where = path + " line " + std::to_string(SettingLine(text, section, item.name)) + ": ";
        CLI::Option* option = nullptr;
        const bool ours = item.parents.empty() || (item.parents.size() == 1 && section == command.get_name());
        if (ours && item.name != "config" && item.name.rfind('-', 0) == std::string::npos) {
            try {
                option = command.get_option("--" + item.name);
            } catch (const CLI::OptionNotFound&) {
                option = nullptr;
            }
        }
        if (!option) {
            problem = where + "'" + (section.empty() ? "" : section + ".") + item.name + "' is no option of " +
                      command.get_name();
            return false;
        }
        const bool empty = item.inputs.empty() || std::any_of(item.inputs.begin(), item.inputs.end(),
                                                              [](const std::string& value) { return value.empty(); });
        if (empty) { // as on the command line: an unset variable must not pass for the default
            problem = where + "'" + item.name + "' needs a value, not an empty one";
            return false;
        }
        if (option->count() > 0)
            continue; // the command line wins
        try {
            option->add_result(item.inputs);
            option->run_callback();
        } catch (const CLI::Error& error) {
            problem = where + error.what();
            return false;
        }
    }
    return true;
}

} // namespace

int ApplySettingsFile(CLI::App& command, const std::string& path)
{
    CFileBytes bytes;
    if (ReadFileBytes(path, bytes) != FileBytesResult::Read) {
        ReportError(path + ": cannot read file (--config)");
        return kExitFailed;
    }
    std::string problem;
    if (!ApplySettings(command, path, std::string(bytes.Data(), bytes.Size()), problem))
        return UsageError(command.get_name(), problem);
    return kExitOk;
}
