#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ReadingText.h"
#include "excellon/WriteBack.h"
#include "model/Travel.h"
#include "platform/Numbers.h"

namespace {

struct InfoOptions {
    std::string strFile;
    bool bOptimize = false;
    CReadingChoice reading;
    COrderChoice order;
};

const char kCommand[] = "info";
const char kAfterInterrupt[] = "printing the travel of the best order found so far";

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

// Per tool (the last entry: holes with no tool) the machine's moves to its
// holes, slot ends and route points, from the origin through the file's
// sequence of positions: the file's own, or with `plan` the plan's path,
// which holds the same positions in that sequence but for the order of the
// holes within each block.
std::vector<double> TravelByTool(const CExcellonReading& reading, const CWriteBack* plan)
{
    std::vector<double> travel(reading.m_tools.size() + 1, 0.0);
    CDrillPoint at(0.0, 0.0);
    size_t i = 0;
    ForEachPosition(reading, [&](const CDrillPoint& own, int64_t, int32_t tool) {
        const CDrillPoint p = plan ? CDrillPoint(plan->m_path[i++]) : own;
        travel[tool < 0 ? reading.m_tools.size() : size_t(tool)] += at.Distance(p);
        at = p;
    });
    return travel;
}

// Per tool its holes, slots, routes and travel (TravelByTool); the totals
// and the extent of everything the machine goes to.
std::string FormatReadingTable(const CExcellonReading& reading, const std::vector<double>& travel)
{
    std::string out = "tool diameter     holes     slots    routes          travel\n";
    auto row = [&](const std::string& name, double diameter, int holes, int slots, int routes, double mm) {
        out += name + FormatC("%10.3f", diameter) + FormatC("%10d", holes) + FormatC("%10d", slots) +
               FormatC("%10d", routes) + FormatC("%16.3f", mm) + "\n";
    };
    const int withoutTool = int(std::count_if(reading.m_holes.begin(), reading.m_holes.end(),
                                              [](const CFileHole& h) { return h.m_nTool < 0; }));
    if (withoutTool)
        row("none", 0.0, withoutTool, 0, 0, travel.back());
    for (size_t t = 0; t < reading.m_tools.size(); ++t) {
        const CFileTool& tool = reading.m_tools[t];
        if (tool.m_nHoles || tool.m_nSlots || tool.m_nRoutes)
            row("T" + FormatC("%02d", tool.m_nNumber), tool.m_dDiameter, tool.m_nHoles, tool.m_nSlots, tool.m_nRoutes,
                travel[t]);
    }
    out += "total   " + std::string(10, ' ') + FormatC("%10d", int(reading.m_holes.size())) +
           FormatC("%10d", int(reading.m_slots.size())) + FormatC("%10d", reading.CountRoutesCut()) + "\n";
    CDrillPoint min, max;
    if (ReadingExtent(reading, min, max))
        out += "extent " + FormatC("%.3f", min.x) + " " + FormatC("%.3f", min.y) + " to " + FormatC("%.3f", max.x) +
               " " + FormatC("%.3f", max.y) + " mm, " + FormatC("%.3f", max.x - min.x) + " x " +
               FormatC("%.3f", max.y - min.y) + " mm\n";
    return out;
}

// A table, with "formatting" shown: a file of a million tools has as many rows.
template <class Format> std::string FormattedShown(Format&& format)
{
    const CShownStep shown(CProgressStep::Plain("formatting"));
    return format();
}

// The window's reading: its job, and the window's order, the greedy pass
// that its Optimize button makes.
std::string WindowInfo(CDrillData& job, bool optimize)
{
    std::string text = std::string("order: ") + (optimize ? "optimized" : "file") + "\n";
    if (!optimize)
        text += FormattedShown([&] { return FormatToolTable(job); });
    COrderChoice greedy;
    greedy.m_bGreedy = true;
    const CTravelFigures travel = OrderAsChosen(job, greedy, kAfterInterrupt);
    if (optimize)
        text += FormattedShown([&] { return FormatToolTable(job); });
    return text + FormatTravel(travel);
}

// The file's reading: the travel optimize writes, its write-back of the
// file with each block of holes in the order chosen; for a file it refuses,
// the refusal in one line, since no command writes such a file reordered.
std::string FileInfo(CExcellonReading& reading, bool optimize, const COrderChoice& order)
{
    std::string text = FormatReadingLines(reading, "reading: ", "note: ");
    CWriteBack plan;
    {
        const CShownStep shown(CProgressStep::Plain("planning"));
        PlanWriteBack(reading, EGeometry::File, plan);
    }
    reading.DropText(); // the rest needs the positions alone
    const bool ordered = optimize && !plan.Refused();
    text += std::string("order: ") + (ordered ? "optimized" : "file") + "\n";
    CTravelFigures travel;
    if (!plan.Refused())
        travel = OrderAsChosen(reading, plan, order, kAfterInterrupt);
    text +=
        FormattedShown([&] { return FormatReadingTable(reading, TravelByTool(reading, ordered ? &plan : nullptr)); });
    for (const std::string& line : FormatCandidateLines(reading))
        text += "candidate: " + line + "\n";
    if (!plan.Refused())
        return text + FormatTravel(travel);
    return text + "travel in file order  " + FormatC("%16.3f", FileOrderTravel(reading)) + " mm\n" +
           "travel optimized      none, optimize refuses this file (line " + std::to_string(plan.m_nErrorLine + 1) +
           ")\n";
}

int RunInfo(InfoOptions& options)
{
    if (!CheckOrderChoice(kCommand, options.order))
        return kExitUsage;
    // The file's reading needs no job: what it prints comes from the reading.
    CDrillData job;
    CExcellonReading reading;
    if (options.reading.m_bAsWindow ? !LoadJob(options.strFile, job)
                                    : !ReadChosen(options.strFile, options.reading, reading))
        return kExitFailed;
    CStandardOutput out;
    out.Write(options.reading.m_bAsWindow ? WindowInfo(job, options.bOptimize)
                                          : FileInfo(reading, options.bOptimize, options.order));
    return out.Close() ? kExitOk : kExitFailed;
}

} // namespace

CommandRun DeclareInfo(CLI::App& command)
{
    auto options = std::make_shared<InfoOptions>();
    command.add_option("FILE", options->strFile, "the drill file")->required();
    command.add_flag("--optimize", options->bOptimize,
                     "list the tools' travel in the order optimize writes (with --as-window: the window's)");
    DeclareOrderOptions(command, options->order);
    DeclareReadingOptions(command, options->reading);
    // The window orders by the greedy pass alone.
    command.get_option("--as-window")->excludes(options->order.m_pImprove);
    return [options] { return RunInfo(*options); };
}
