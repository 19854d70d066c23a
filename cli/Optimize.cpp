#include <memory>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "model/DrillWriter.h"
#include "model/Travel.h"

namespace {

const char kCommand[] = "optimize";

struct OptimizeOptions {
    std::string strIn;
    std::string strOut;
    std::string strImprove; // seconds, or kNoTimeLimit
    bool bForce = false;
    CLI::Option* pImprove = nullptr;
};

int RunOptimize(const OptimizeOptions& options)
{
    const std::string& in = options.strIn;
    const std::string& out = options.strOut;
    const bool improve = options.pImprove->count() > 0;
    double seconds = 0.0; // no limit
    if (improve && !ImproveSeconds(options.strImprove, seconds))
        return UsageError(kCommand, "--improve=SECONDS needs a positive number, not '" + options.strImprove + "'");

    CDrillData job;
    if (!LoadJob(in, job))
        return kExitFailed;
    if (!OutputAllowed(in, out, options.bForce, true))
        return kExitFailed;

    const double fileOrder = JobTravel(job);
    OptimizeShown(job);
    const double greedy = JobTravel(job);
    const char* stopped = nullptr;
    if (improve)
        stopped = ImproveUntilInterrupted(job, seconds);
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
    return [options] { return RunOptimize(*options); };
}
