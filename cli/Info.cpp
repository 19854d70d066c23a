#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "model/Travel.h"
#include "platform/Numbers.h"

namespace {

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

} // namespace

int RunInfo(const std::vector<std::string>& args)
{
    CliArgs parsed;
    if (!ParseArgs("info", args, {"--optimize"}, {}, parsed))
        return kExitUsage;
    if (parsed.positional.size() != 1)
        return UsageError("info", "expects one drill file");
    CDrillData job;
    if (!LoadJob(parsed.positional[0], job))
        return kExitFailed;
    const bool optimize = parsed.Has("--optimize");
    const double fileTravel = JobTravel(job);
    std::string text;
    if (!optimize)
        text = "order: file\n" + FormatToolTable(job);
    job.OptimizeOrder();
    const double optimizedTravel = JobTravel(job);
    if (optimize)
        text = "order: optimized\n" + FormatToolTable(job);
    // The greedy order can be longer than the file's: the saving is then negative.
    const double saving = fileTravel > 0.0 ? 100.0 * (fileTravel - optimizedTravel) / fileTravel : 0.0;
    text += "travel in file order  " + FormatC("%16.3f", fileTravel) + " mm\n";
    text += "travel optimized      " + FormatC("%16.3f", optimizedTravel) + " mm\n";
    text += "saving                " + FormatC("%16.1f", saving) + " %\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}
