#include <algorithm>
#include <memory>
#include <string>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "model/JobText.h"
#include "model/Optimizer.h"
#include "model/Travel.h"
#include "platform/Numbers.h"

namespace {

struct InfoOptions {
    std::string strFile;
    bool bOptimize = false;
    CReadingChoice reading;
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

// Per tool its holes, slots and routes, with the travel of its holes in
// the job's order from where the previous tool's ended; the totals and the
// extent of everything the machine goes to.
std::string FormatReadingTable(const CExcellonReading& reading, const CDrillData& job)
{
    std::string out = "tool diameter     holes     slots    routes          travel\n";
    CDrillPoint at(0.0, 0.0);
    int job_t = 0;
    auto row = [&](const std::string& name, double diameter, int holes, int slots, int routes) {
        double travel = 0.0;
        if (holes > 0 && job_t < job.GetSize())
            travel = ToolTravel(*job.GetTool(job_t++), at);
        out += name + FormatC("%10.3f", diameter) + FormatC("%10d", holes) + FormatC("%10d", slots) +
               FormatC("%10d", routes) + FormatC("%16.3f", travel) + "\n";
    };
    const int withoutTool = int(std::count_if(reading.m_holes.begin(), reading.m_holes.end(),
                                              [](const CFileHole& h) { return h.m_nTool < 0; }));
    if (withoutTool)
        row("none", 0.0, withoutTool, 0, 0);
    for (const CFileTool& tool : reading.m_tools)
        if (tool.m_nHoles || tool.m_nSlots || tool.m_nRoutes)
            row("T" + FormatC("%02d", tool.m_nNumber), tool.m_dDiameter, tool.m_nHoles, tool.m_nSlots, tool.m_nRoutes);
    out += "total   " + std::string(10, ' ') + FormatC("%10d", int(reading.m_holes.size())) +
           FormatC("%10d", int(reading.m_slots.size())) + FormatC("%10d", reading.CountRoutesCut()) + "\n";
    CDrillPoint min, max;
    if (ReadingExtent(reading, min, max))
        out += "extent " + FormatC("%.3f", min.x) + " " + FormatC("%.3f", min.y) + " to " + FormatC("%.3f", max.x) +
               " " + FormatC("%.3f", max.y) + " mm, " + FormatC("%.3f", max.x - min.x) + " x " +
               FormatC("%.3f", max.y - min.y) + " mm\n";
    return out;
}

// A hole that the optimised order may move: a plain hit line of a tool.
bool IsMovable(const CExcellonReading& reading, const CFileHole& hole)
{
    return hole.m_nTool >= 0 && reading.m_lineKinds[hole.m_nLine] == ELineKind::Hole;
}

bool OnlyBlankOrComment(const CExcellonReading& reading, uint32_t after, uint32_t before)
{
    for (uint32_t line = after + 1; line < before; ++line)
        if (reading.m_lineKinds[line] != ELineKind::Blank && reading.m_lineKinds[line] != ELineKind::Comment)
            return false;
    return after < before;
}

// The travel of the file with its holes reordered as optimize reorders
// them: the file's sequence of positions, each run of one tool's plain hit
// lines that nothing but blank and comment lines interrupts ordered by the
// greedy pass from where the machine stands when it starts; everything else
// (repeats, slots, routes, hits with other codes) where it is. `placed`
// counts the holes the greedy pass placed.
double BlockOptimizedTravel(const CExcellonReading& reading, std::atomic<int64_t>& placed)
{
    CDrillPoint at(0.0, 0.0);
    double travel = 0.0;
    CDrillTool block;
    auto flush = [&] {
        if (block.GetSize() == 0)
            return;
        CDrillPoint reference = at;
        OptimizeTool(block, reference, nullptr, &placed);
        travel += ToolTravel(block, at); // `at` ends at the block's last hole
        block.m_nSize = 0;               // keeps the buffer for the next block
    };
    int64_t previous = -1; // the hole before, in the block
    ForEachPosition(reading, [&](const CDrillPoint& p, int64_t h) {
        const CFileHole* hole = h >= 0 ? &reading.m_holes[size_t(h)] : nullptr;
        if (!hole || !IsMovable(reading, *hole)) {
            flush();
            travel += at.Distance(p);
            at = p;
            return;
        }
        const bool continues = block.GetSize() > 0 && block.m_nNumber == hole->m_nTool &&
                               OnlyBlankOrComment(reading, reading.m_holes[size_t(previous)].m_nLine, hole->m_nLine);
        if (!continues) {
            flush();
            block.m_nNumber = hole->m_nTool; // the tool's index, not its number: only compared
        }
        block.Add(p);
        previous = h;
    });
    flush();
    return travel;
}

int RunInfo(const InfoOptions& options)
{
    CDrillData job;
    CExcellonReading reading;
    if (!LoadChosen(options.strFile, options.reading, job, reading))
        return kExitFailed;
    // The window's reading knows only the job; the file's reading also its
    // sequence, with slots and routes, which the optimiser leaves in place.
    const bool asFile = !options.reading.m_bAsWindow;
    // A file of a million tools has as many rows.
    auto table = [&] {
        const CShownStep shown(CProgressStep::Plain("formatting"));
        return asFile ? FormatReadingTable(reading, job) : FormatToolTable(job);
    };
    std::string text = asFile ? FormatReadingLines(reading, "reading: ", "note: ") : std::string();
    text += std::string("order: ") + (options.bOptimize ? "optimized" : "file") + "\n";
    const double fileTravel = asFile ? FileOrderTravel(reading) : JobTravel(job);
    if (!options.bOptimize)
        text += table();
    double optimizedTravel;
    {
        // The job's tools, then for the file the blocks: one count of both.
        const int64_t blocks = asFile ? std::count_if(reading.m_holes.begin(), reading.m_holes.end(),
                                                      [&](const CFileHole& h) { return IsMovable(reading, h); })
                                      : 0;
        std::atomic<int64_t> placed{0};
        const CShownStep shown(CProgressStep::Count("optimising", placed, CountHoles(job) + blocks, "holes"));
        job.OptimizeOrder(&placed);
        optimizedTravel = asFile ? BlockOptimizedTravel(reading, placed) : JobTravel(job);
    }
    if (options.bOptimize)
        text += table();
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
    DeclareReadingOptions(command, options->reading);
    return [options] { return RunInfo(*options); };
}
