#include <charconv>
#include <cmath>
#include <memory>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "model/DrillWriter.h"
#include "model/Improve.h"
#include "model/Travel.h"
#include "platform/Numbers.h"

namespace {

const char kCommand[] = "optimize";
// What a bare --improve stands for: no time limit.
const char kNoLimit[] = "unlimited";

struct OptimizeOptions {
    std::string strIn;
    std::string strOut;
    std::string strImprove; // seconds, or kNoLimit
    bool bForce = false;
    CLI::Option* pImprove = nullptr;
};

// A positive number of seconds, written as a plain decimal.
bool ParseSeconds(const std::string& text, double& seconds)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(seconds) && seconds > 0.0;
}

// In the layout of `info`: label, millimetres, and the saving of the final
// order against the file's.
std::string FormatTravel(double fileOrder, double greedy, const double* improved, bool complete)
{
    std::string text = "travel in file order  " + FormatC("%16.3f", fileOrder) + " mm\n";
    text += "travel after greedy   " + FormatC("%16.3f", greedy) + " mm\n";
    double last = greedy;
    if (improved) {
        text += "travel improved       " + FormatC("%16.3f", *improved) + " mm\n";
        if (!complete)
            text += "improvement stopped when the time was up\n";
        last = *improved;
    }
    const double saving = fileOrder > 0.0 ? 100.0 * (fileOrder - last) / fileOrder : 0.0;
    text += "saving                " + FormatC("%16.1f", saving) + " %\n";
    return text;
}

// The local search for `seconds` (0: no limit), its progress shown; false
// when the time ran out.
bool ImproveShown(CDrillData& job, double seconds)
{
    CImproveProgress progress;
    CImproveControl control;
    control.m_dSeconds = seconds;
    control.m_pProgress = &progress;
    const CShownStep shown(CProgressStep::Improve(progress, seconds, control.m_pStop));
    return ImproveOrder(job, control);
}

int RunOptimize(const OptimizeOptions& options)
{
    const std::string& in = options.strIn;
    const std::string& out = options.strOut;
    const bool improve = options.pImprove->count() > 0;
    double seconds = 0.0; // no limit
    if (improve && options.strImprove != kNoLimit && !ParseSeconds(options.strImprove, seconds))
        return UsageError(kCommand, "--improve=SECONDS needs a positive number, not '" + options.strImprove + "'");

    CDrillData job;
    if (!LoadJob(in, job))
        return kExitFailed;
    if (!OutputAllowed(in, out, options.bForce, true))
        return kExitFailed;

    const double fileOrder = JobTravel(job);
    OptimizeShown(job);
    const double greedy = JobTravel(job);
    bool complete = true;
    if (improve)
        complete = ImproveShown(job, seconds);
    const double improved = JobTravel(job);

    std::string problem;
    WriteResult written;
    {
        std::atomic<int64_t> holes{0};
        const CShownStep shown(CProgressStep::Count("writing", holes, CountHoles(job), "holes"));
        written = WriteDrillFile(job, out, options.bForce, problem, &holes);
    }
    switch (written) {
    case WriteResult::Written:
        break;
    case WriteResult::Exists:
        ReportError(out + ": exists; use --force to replace it");
        return kExitFailed;
    case WriteResult::NotRepresentable:
        ReportError(out + ": not written: " + problem);
        return kExitFailed;
    case WriteResult::WriteFailed:
        ReportError(out + ": " + problem);
        return kExitFailed;
    }
    CStandardOutput summary;
    summary.Write(FormatTravel(fileOrder, greedy, improve ? &improved : nullptr, complete));
    return summary.Close(out + " was written, but its summary was lost") ? kExitOk : kExitFailed;
}

} // namespace

CommandRun DeclareOptimize(CLI::App& command)
{
    auto options = std::make_shared<OptimizeOptions>();
    command.add_option("IN", options->strIn, "the drill file to read")->required();
    command.add_option("-o", options->strOut, "the drill file to write")->required()->type_name("OUT");
    options->pImprove = command.add_flag(std::string("--improve{") + kNoLimit + "}", options->strImprove,
                                         "shorten the greedy order further by a local search; "
                                         "--improve=SECONDS stops it after that many seconds")
                           ->option_text("[=SECONDS]");
    command.add_flag("--force", options->bForce, "replace OUT if it exists, even if it is IN");
    return [options] { return RunOptimize(*options); };
}
