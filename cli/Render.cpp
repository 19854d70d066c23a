#include <memory>
#include <string>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "platform/Numbers.h"
#include "platform/PngWriter.h"
#include "platform/Raster.h"
#include "ui/LayoutDrawing.h"

namespace {

const char kCommand[] = "render";

// The window's preview: 287 x 209 dialog units at 6 x 13 pixels per 4 x 8 units.
constexpr int kDefaultWidth = 431;
constexpr int kDefaultHeight = 340;
// Largest side of a picture, in pixels.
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

int RunRender(const RenderOptions& options)
{
    if (options.strOut.empty())
        return UsageError(kCommand, "needs -o OUT.png");
    int width = kDefaultWidth, height = kDefaultHeight;
    if (options.pSize->count() > 0 && !ParseSize(options.strSize, width, height))
        return UsageError(kCommand, "--size expects WxH, each from 1 to " + std::to_string(kMaxSide));
    int selTool = -1, selPoint = -1;
    if (options.pTool->count() > 0 && !ParseInt(options.strTool, selTool))
        return UsageError(kCommand, "--tool expects an integer");
    if (options.pPoint->count() > 0 && !ParseInt(options.strPoint, selPoint))
        return UsageError(kCommand, "--point expects an integer");

    CDrillData job;
    CExcellonReading reading;
    if (!LoadChosen(options.strFile, options.reading, job, reading))
        return kExitFailed;
    // A picture never replaces the drill file it shows, even with --force.
    if (!OutputAllowed(options.strFile, options.strOut, options.bForce, false))
        return kExitFailed;
    if (options.bOptimize)
        OptimizeShown(job);
    job.m_nSelTool = selTool;
    job.m_nSelPoint = selPoint;

    CBitmap bitmap;
    CDC dc;
    if (!bitmap.Create(width, height) || !dc.CreateMemoryDC()) {
        ReportError("cannot create a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
        return kExitFailed;
    }
    {
        const CShownStep shown(CProgressStep::Plain("drawing"));
        CBitmap* pOldBitmap = dc.SelectObject(&bitmap);
        const CRect client(0, 0, width, height);
        RenderLayout(dc, client, job);
        dc.SelectObject(pOldBitmap);
    }

    std::string png;
    bool encoded;
    {
        const CShownStep shown(CProgressStep::Plain("compressing the picture"));
        encoded = EncodePng(width, height, bitmap.Bits(), png);
    }
    if (!encoded) {
        ReportError(options.strOut + ": cannot compress the picture");
        return kExitFailed;
    }
    return WriteOutput(options.strOut, png, options.bForce) ? kExitOk : kExitFailed;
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
    options->pTool =
        command.add_option("--tool", options->strTool, "index of the selected tool (dotted path, yellow points)")
            ->type_name("I");
    options->pPoint =
        command.add_option("--point", options->strPoint, "index of the selected point of that tool (red)")
            ->type_name("J");
    command.add_flag("--optimize", options->bOptimize, "draw the greedy drilling order");
    command.add_flag("--force", options->bForce, "replace OUT.png if it exists (never FILE itself)");
    DeclareReadingOptions(command, options->reading);
    return [options] { return RunRender(*options); };
}
