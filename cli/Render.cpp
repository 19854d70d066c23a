#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "excellon/ReadingPicture.h"
#include "excellon/WriteBack.h"
#include "machine/MachineJob.h"
#include "platform/Numbers.h"
#include "platform/PngWriter.h"
#include "platform/Raster.h"
#include "ui/LayoutDrawing.h"

namespace {

const char kCommand[] = "render";

// The window's preview: 287 x 209 dialog units at 6 x 13 pixels per 4 x 8 units.
constexpr int kDefaultWidth = 431;
constexpr int kDefaultHeight = 340;
// Largest side of a picture, in pixels: 16384 x 16384 pixels take 1 GiB
// at 4 bytes a pixel, the most a picture is given.
constexpr int kMaxSide = 16384;

struct RenderOptions {
    std::string strFile;
    std::string strOut;
    std::string strSize;
    std::string strTool;
    std::string strPoint;
    bool bOptimize = false;
    bool bForce = false;
    CReadingChoice reading;
    COrderChoice order;
    CLI::Option* pSize = nullptr;
    CLI::Option* pTool = nullptr;
    CLI::Option* pPoint = nullptr;
};

// A whole decimal integer, nothing before or after it.
bool ParseInt(const std::string& text, int& value)
{
    return ParseNumberText(text, value);
}

// "WxH", each side 1 .. kMaxSide pixels.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

// A tool that --tool may name: its index (into the reading's tools, or the
// window's job), number, diameter and holes.
struct ToolChoice {
    int index;
    CDrillTool tool; // number and diameter only
    int holes;
};

std::vector<ToolChoice> ToolsOf(const CReadingChoice& choice, const CExcellonReading& reading, const CDrillData& job)
{
    std::vector<ToolChoice> tools;
    if (choice.m_bAsWindow) {
        for (int t = 0; t < job.GetSize(); ++t)
            tools.push_back(
                {t, CDrillTool(job.GetTool(t)->m_nNumber, job.GetTool(t)->m_dDiameter), job.GetTool(t)->GetSize()});
    } else {
        for (size_t t = 0; t < reading.m_tools.size(); ++t)
            tools.push_back({int(t), CDrillTool(reading.m_tools[t].m_nNumber, reading.m_tools[t].m_dDiameter),
                             reading.m_tools[t].m_nHoles});
    }
    return tools;
}

std::string Named(const CDrillTool& tool)
{
    return "T" + std::to_string(tool.m_nNumber) + " " + FormatC("%.3f", tool.m_dDiameter) + " mm";
}

// The one tool `text` names, as the other commands name tools (T3, or a
// diameter as info prints it). False with the usage error reported.
bool FindTool(const std::string& text, const std::vector<ToolChoice>& tools, const ToolChoice*& found, int& status)
{
    std::vector<CToolPattern> patterns;
    std::string problem;
    if (!ParseToolPatterns(text, patterns, problem)) {
        status = UsageError(kCommand, "--tool: " + problem);
        return false;
    }
    std::string all, matching;
    std::vector<const ToolChoice*> matches;
    for (const ToolChoice& t : tools) {
        all += (all.empty() ? "" : ", ") + Named(t.tool);
        if (patterns.size() == 1 && patterns[0].Matches(t.tool)) {
            matches.push_back(&t);
            matching += (matching.empty() ? "" : " and ") + Named(t.tool);
        }
    }
    if (matches.size() == 1) {
        found = matches[0];
        return true;
    }
    if (patterns.size() != 1 || matches.size() > 1)
        status = UsageError(kCommand, "--tool '" + text + "' names " + (matching.empty() ? "several tools" : matching) +
                                          ": name one tool, as T3");
    else
        status = UsageError(kCommand, "--tool '" + text + "': the file has no such tool (" +
                                          (all.empty() ? std::string("it has none") : "its tools: " + all) + ")");
    return false;
}

// The picture the options ask for, drawn into `bitmap`. False with the
// failure (or the usage error) reported and `status` set.
bool Draw(const RenderOptions& options, CDrillData& job, const CExcellonReading& reading, CBitmap& bitmap, int& status)
{
    const std::vector<ToolChoice> tools = ToolsOf(options.reading, reading, job);
    const ToolChoice* tool = nullptr;
    if (options.pTool->count() > 0 && !FindTool(options.strTool, tools, tool, status))
        return false;
    int point = -1;
    if (options.pPoint->count() > 0 && (!ParseInt(options.strPoint, point) || point < 0 || point >= tool->holes)) {
        const std::string holes = tool->holes == 0 ? "no holes"
                                  : tool->holes == 1
                                      ? "1 hole, 0"
                                      : std::to_string(tool->holes) + " holes, 0 to " + std::to_string(tool->holes - 1);
        status = UsageError(kCommand, "--point '" + options.strPoint + "': " + Named(tool->tool) + " has " + holes);
        return false;
    }
    if (!OutputAllowed(options.strFile, options.strOut, options.bForce, false)) {
        // A picture never replaces the drill file it shows, even with --force.
        status = kExitFailed;
        return false;
    }

    if (options.reading.m_bAsWindow) {
        if (options.bOptimize)
            OptimizeShown(job);
        job.m_nSelTool = tool ? tool->index : -1;
        job.m_nSelPoint = point;
        const CShownStep shown(CProgressStep::Plain("drawing"));
        CDC dc;
        dc.CreateMemoryDC();
        CBitmap* pOldBitmap = dc.SelectObject(&bitmap);
        RenderLayout(dc, CRect(0, 0, bitmap.Width(), bitmap.Height()), job);
        dc.SelectObject(pOldBitmap);
        return true;
    }
    // --optimize draws the path optimize writes.
    CWriteBack plan;
    if (options.bOptimize) {
        PlanWriteBack(reading, EGeometry::File, plan);
        if (plan.Refused()) {
            ReportError(options.strFile + ": line " + std::to_string(plan.m_nErrorLine + 1) + ": " + plan.m_strError);
            WriteAboveProgress("(render --optimize draws the order optimize writes, and optimize refuses the file)\n");
            status = kExitFailed;
            return false;
        }
        OrderAsChosen(reading, plan, options.order, "drawing the best order found so far");
    }
    CPictureSelection selection;
    selection.m_nTool = tool ? tool->index : -1;
    selection.m_nHole = point;
    const CShownStep shown(CProgressStep::Plain("drawing"));
    DrawReadingPicture(bitmap, reading, options.bOptimize ? &plan.m_path : nullptr, selection);
    return true;
}

int RunRender(RenderOptions& options)
{
    if (options.strOut.empty())
        return UsageError(kCommand, "needs -o OUT.png");
    int width = kDefaultWidth, height = kDefaultHeight;
    if (options.pSize->count() > 0 && !ParseSize(options.strSize, width, height))
        return UsageError(kCommand, "--size expects WxH, each from 1 to " + std::to_string(kMaxSide));
    if (!CheckOrderChoice(kCommand, options.order))
        return kExitUsage;

    // The window's reading draws its job; the file's reading draws from the reading itself.
    CDrillData job;
    CExcellonReading reading;
    if (options.reading.m_bAsWindow ? !LoadJob(options.strFile, job)
                                    : !ReadChosen(options.strFile, options.reading, reading))
        return kExitFailed;
    CBitmap bitmap;
    bool created = false;
    try {
        created = bitmap.Create(width, height);
    } catch (const std::bad_alloc&) {
        const int64_t mib = (int64_t(width) * height * 4) >> 20;
        ReportError("out of memory while making a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels (" + std::to_string(mib) + " MiB)");
        return kExitFailed;
    }
    if (!created) {
        ReportError("cannot create a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
        return kExitFailed;
    }
    int status = kExitOk;
    if (!Draw(options, job, reading, bitmap, status))
        return status;
    // The picture goes to the file as it is compressed, a row at a time.
    bool compressed = true;
    const FilePieces png = [&](const std::function<bool(std::string_view)>& append) {
        bool appendFailed = false; // a failed write, which the writing reports
        compressed = WritePng(width, height, bitmap.Bits(), [&](std::string_view piece) {
            appendFailed = !append(piece);
            return !appendFailed;
        });
        compressed = compressed || appendFailed;
        return compressed && !appendFailed;
    };
    if (!WriteOutput(options.strOut, png, options.bForce)) {
        if (!compressed)
            ReportError(options.strOut + ": cannot compress the picture");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

CommandRun DeclareRender(CLI::App& command)
{
    auto options = std::make_shared<RenderOptions>();
    command.add_option("FILE", options->strFile, "the drill file")->required();
    command.add_option("-o", options->strOut, "the PNG picture to write")->required()->type_name("OUT.png");
    options->pSize = command
                         .add_option("--size", options->strSize,
                                     "picture size in pixels, each side 1 to " + std::to_string(kMaxSide) +
                                         " (default " + std::to_string(kDefaultWidth) + "x" +
                                         std::to_string(kDefaultHeight) + ", the window's preview)")
                         ->type_name("WxH");
    options->pTool = command
                         .add_option("--tool", options->strTool,
                                     "the selected tool, T3 or a diameter in mm as info prints it: its holes "
                                     "in yellow (--as-window: its path dotted)")
                         ->type_name("TOOL");
    options->pPoint = command
                          .add_option("--point", options->strPoint,
                                      "the selected hole of that tool, in red: 0 for its first along the path")
                          ->type_name("J")
                          ->needs(options->pTool);
    CLI::Option* optimize =
        command.add_flag("--optimize", options->bOptimize,
                         "draw the path in the order optimize writes (--as-window: the window's, the greedy pass)");
    DeclareOrderOptions(command, options->order);
    command.get_option("--greedy")->needs(optimize);
    options->order.m_pImprove->needs(optimize);
    command.add_flag("--force", options->bForce, "replace OUT.png if it exists (never FILE itself)");
    DeclareReadingOptions(command, options->reading);
    command.get_option("--as-window")->excludes(options->order.m_pImprove);
    return [options] { return RunRender(*options); };
}
