#include <memory>
#include <utility>

#include "cli/Cli.h"
#include "model/ExcellonReader.h"
#include "model/WriteBack.h"
#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"

namespace {

const char kCommand[] = "optimize";

struct OptimizeOptions {
    std::string strIn;
    std::string strOut;
    std::string strImprove; // seconds, or kNoTimeLimit
    bool bForce = false;
    CLI::Option* pImprove = nullptr;
    CReadingChoice reading;
};

// Bytes read at a time: as fast as one read, and a file cut or changed
// while it is read (a copy still running) shows in the file's offset too.
const size_t kReadChunkBytes = size_t(1) << 20;

// Reads IN by the file's own reading, which the write-back keeps, whatever
// the geometry that orders it; reports why not, naming the file and, for a
// refusal, the line.
bool ReadInput(const std::string& path, const CReadOptions& options, CExcellonReading& reading)
{
    CFileBytes bytes;
    switch (ReadFileBytes(path, bytes, kReadChunkBytes)) {
    case FileBytesResult::Read:
        break;
    case FileBytesResult::CannotOpen:
        ReportError(path + ": cannot open file");
        return false;
    case FileBytesResult::ReadFailed:
        ReportError(path + ": cannot read file");
        return false;
    }
    switch (ReadExcellonBytes(std::move(bytes), options, reading)) {
    case EExcellonResult::Read: {
        CDrillData job;
        ToDrillData(reading, job);
        WarnIfNothingWasRead(path, job);
        return true;
    }
    case EExcellonResult::CannotOpen:
    case EExcellonResult::ReadFailed:
        ReportError(path + ": cannot read file");
        return false;
    case EExcellonResult::Refused:
        ReportError(path + ": line " + std::to_string(reading.m_nErrorLine + 1) + ": " + reading.m_strError);
        return false;
    }
    return false;
}

// One line per kept tool: "T3 kept as it is: line 214 is a G85 slot".
std::string FormatKeptTools(const CExcellonReading& reading, const CWriteBack& plan)
{
    std::string text;
    for (const CKeptTool& kept : plan.m_kept)
        text += "T" + std::to_string(reading.m_tools[size_t(kept.m_nTool)].m_nNumber) + " kept as it is: line " +
                std::to_string(uint64_t(kept.m_nLine) + 1) + " " + kept.m_strWhy + "\n";
    return text;
}

int RunOptimize(const OptimizeOptions& options)
{
    const std::string& in = options.strIn;
    const std::string& out = options.strOut;
    const bool improve = options.pImprove->count() > 0;
    double seconds = 0.0; // no limit
    if (improve && !ImproveSeconds(options.strImprove, seconds))
        return UsageError(kCommand, "--improve=SECONDS needs a positive number, not '" + options.strImprove + "'");

    // With --as-window the window's geometry orders the holes; the text
    // written is still the file's own, so the file's reading is needed too.
    const CReadingChoice& choice = options.reading;
    CExcellonReading reading;
    if (!ReadInput(in, choice.m_bAsWindow ? CReadOptions() : ReadOptionsOf(choice), reading))
        return kExitFailed;
    CWriteBack plan;
    PlanWriteBack(reading, choice.m_bAsWindow ? EGeometry::Window : EGeometry::File, plan);
    if (plan.Refused()) {
        ReportError(in + ": line " + std::to_string(plan.m_nErrorLine + 1) + ": " + plan.m_strError);
        return kExitFailed;
    }
    if (!OutputAllowed(in, out, options.bForce, true))
        return kExitFailed;

    const double fileOrder = PathTravel(plan);
    OrderBlocksGreedy(plan);
    const double greedy = PathTravel(plan);
    const char* stopped = nullptr;
    if (improve)
        stopped = ImproveUntilInterrupted(plan, seconds);
    const double improved = PathTravel(plan);

    std::string problem;
    switch (WriteFileAtomically(out, WriteBackText(reading, plan), options.bForce, problem)) {
    case FileWriteResult::Written:
        break;
    case FileWriteResult::Exists:
        ReportError(out + ": exists; use --force to replace it");
        return kExitFailed;
    case FileWriteResult::Failed:
        ReportError(out + ": " + problem);
        return kExitFailed;
    }
    CStandardOutput summary;
    summary.Write(FormatKeptTools(reading, plan));
    summary.Write(FormatTravel(fileOrder, greedy, improve ? &improved : nullptr, stopped));
    return summary.Close(out + " was written, but its summary was lost") ? kExitOk : kExitFailed;
}

} // namespace

CommandRun DeclareOptimize(CLI::App& command)
{
    auto options = std::make_shared<OptimizeOptions>();
    command.add_option("IN", options->strIn, "the drill file to read")->required();
    command.add_option("-o", options->strOut, "the drill file to write")->required()->type_name("OUT");
    options->pImprove = DeclareImprove(command, options->strImprove);
    command.add_flag("--force", options->bForce, "replace OUT if it exists, even if it is IN");
    DeclareReadingOptions(command, options->reading);
    return [options] { return RunOptimize(*options); };
}
