#include <charconv>
#include <string>

#include "cli/Cli.h"
#include "platform/PngWriter.h"
#include "platform/Raster.h"
#include "ui/LayoutDrawing.h"

namespace {

// The window's preview: 287 x 209 dialog units at 6 x 13 pixels per 4 x 8 units.
constexpr int kDefaultWidth = 431;
constexpr int kDefaultHeight = 340;
// Largest side of a picture, in pixels.
constexpr int kMaxSide = 16384;

bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// "WxH", each side 1 .. kMaxSide pixels.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), width) &&
           ParseInt(text.substr(x + 1), height) && width >= 1 && height >= 1 &&
           width <= kMaxSide && height <= kMaxSide;
}

} // namespace

int RunRender(const std::vector<std::string>& args)
{
    CliArgs parsed;
    if (!ParseArgs("render", args, {"--optimize"}, {"-o", "--size", "--tool", "--point"}, parsed))
        return kExitUsage;
    if (parsed.positional.size() != 1)
        return UsageError("render", "expects one drill file");
    if (!parsed.Has("-o") || parsed.Value("-o").empty())
        return UsageError("render", "needs -o OUT.png");
    int width = kDefaultWidth, height = kDefaultHeight;
    if (parsed.Has("--size") && !ParseSize(parsed.Value("--size"), width, height))
        return UsageError("render", "--size expects WxH, each from 1 to " + std::to_string(kMaxSide));
    int selTool = -1, selPoint = -1;
    if (parsed.Has("--tool") && !ParseInt(parsed.Value("--tool"), selTool))
        return UsageError("render", "--tool expects an integer");
    if (parsed.Has("--point") && !ParseInt(parsed.Value("--point"), selPoint))
        return UsageError("render", "--point expects an integer");

    CDrillData job;
    if (!LoadJob(parsed.positional[0], job))
        return kExitFailed;
    if (parsed.Has("--optimize"))
        job.OptimizeOrder();
    job.m_nSelTool = selTool;
    job.m_nSelPoint = selPoint;

    CBitmap bitmap;
    CDC dc;
    if (!bitmap.Create(width, height) || !dc.CreateMemoryDC()) {
        ReportError("cannot create a picture of " + std::to_string(width) + "x" +
                    std::to_string(height) + " pixels");
        return kExitFailed;
    }
    CBitmap* pOldBitmap = dc.SelectObject(&bitmap);
    const CRect client(0, 0, width, height);
    RenderLayout(dc, client, job);
    dc.SelectObject(pOldBitmap);

    const std::string out = parsed.Value("-o");
    if (!WritePng(out, width, height, bitmap.Bits())) {
        ReportError(out + ": cannot write file");
        return kExitFailed;
    }
    return kExitOk;
}
