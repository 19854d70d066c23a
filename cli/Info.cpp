#include <memory>
#include <string>

#include "cli/Cli.h"
#include "model/Travel.h"
#include "platform/Numbers.h"

namespace {

struct InfoOptions {
    std::string strFile;
    bool bOptimize = false;
};

// Per tool: number, diameter (mm), holes, and travel (mm) from where the
// previous tool ended, in the job's current order.
std::string FormatToolTable(const CDrillData& job)
{
    std::string out = "tool diameter     holes          travel\n";
    CDrillPoint at(0.0, 0.0);
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        const double travel = ToolTravel(tool, at);
        out += "T" + FormatC("%02d", tool.m_nNumber) + FormatC("%10.3f", tool.m_dDiameter) +
               FormatC("%10d", tool.GetSize()) + FormatC("%16.3f", travel) + "\n";
    }
    return out;
}

int RunInfo(const InfoOptions& options)
{
    CDrillData job;
    if (!LoadJob(options.strFile, job))
        return kExitFailed;
    const double fileTravel = JobTravel(job);
    std::string text;
    if (!options.bOptimize)
        text = "order: file\n" + FormatToolTable(job);
    job.OptimizeOrder();
    const double optimizedTravel = JobTravel(job);
    if (options.bOptimize)
        text = "order: optimized\n" + FormatToolTable(job);
    text += "travel in file order  " + FormatC("%16.3f", fileTravel) + " mm\n";
    text += "travel optimized      " + FormatC("%16.3f", optimizedTravel) + " mm\n";
    text += FormatSaving(fileTravel, optimizedTravel);
    CStandardOutput out;
    out.Write(text);
    return out.Close() ? kExitOk : kExitFailed;
}

} // namespace

CommandRun DeclareInfo(CLI::App& command)
{
    auto options = std::make_shared<InfoOptions>();
    command.add_option("FILE", options->strFile, "the drill file")->required();
    command.add_flag("--optimize", options->bOptimize, "list the tools' travel in the greedy drilling order");
    return [options] { return RunInfo(*options); };
}
