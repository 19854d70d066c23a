// pertolan-cli render: the PNG holds exactly the picture our drawing makes.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OutTargets.h"
#include "TestSupport.h"
#include "excellon/ReadingPicture.h"
#include "model/DrillReader.h"
#include "platform/Raster.h"
#include "tests/support/PngDecode.h"
#include "tests/support/TestCases.h"
#include "ui/LayoutDrawing.h"

namespace {

const std::string kCorpus = CORPUS_DIR;

// The picture drawn in this process, as the command line should write it.
DecodedPng DrawInProcess(const std::string& path, int w, int h, int selTool, int selPoint, bool optimize)
{
    DecodedPng out;
    CDrillData job;
    if (ReadDrillFile(job, path) != ReadResult::Read)
        return out;
    if (optimize)
        job.OptimizeOrder();
    job.m_nSelTool = selTool;
    job.m_nSelPoint = selPoint;
    CBitmap bitmap;
    CDC dc;
    bitmap.Create(w, h);
    dc.CreateMemoryDC();
    dc.SelectObject(&bitmap);
    RenderLayout(dc, CRect(0, 0, w, h), job);
    out.ok = true;
    out.width = w;
    out.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.pixels.push_back(bitmap.GetPixel(x, y));
    return out;
}

// Index of the first differing pixel, or -1.
long FirstDifference(const DecodedPng& a, const DecodedPng& b)
{
    if (a.width != b.width || a.height != b.height)
        return 0;
    const auto diff = std::mismatch(a.pixels.begin(), a.pixels.end(), b.pixels.begin());
    return diff.first == a.pixels.end() ? -1 : long(diff.first - a.pixels.begin());
}

DecodedPng RenderWithCli(const CScratchDir& dir, std::vector<std::string> args, bool asWindow = true)
{
    static int pictures = 0; // a new name each time: render never replaces without --force
    const std::string out = dir.Path() + "/out" + std::to_string(++pictures) + ".png";
    std::vector<std::string> argv = {CLI_PATH, "render"};
    if (asWindow)
        argv.push_back("--as-window");
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-o", out});
    const ProcessResult run = RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    return DecodePng(ReadWholeFile(out));
}

} // namespace

struct OptionCase : NamedCase {
    const char* file;
    std::vector<std::string> args;
    int w, h, selTool, selPoint;
    bool optimize;
};

class RenderOptions : public testing::TestWithParam<OptionCase>
{};

TEST_P(RenderOptions, WritesTheInProcessPicture)
{
    const OptionCase& c = GetParam();
    const std::string path = kCorpus + "/" + c.file;
    CScratchDir dir;
    std::vector<std::string> args = {path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const DecodedPng written = RenderWithCli(dir, args);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.width, c.w);
    EXPECT_EQ(written.height, c.h);
    const DecodedPng expected = DrawInProcess(path, c.w, c.h, c.selTool, c.selPoint, c.optimize);
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(FirstDifference(written, expected), -1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RenderOptions, testing::Values(
    OptionCase{"Defaults",   "tracespace__mchck.drl", {}, 431, 340, -1, -1, false},
    OptionCase{"Size",       "tracespace__mchck.drl", {"--size", "97x61"}, 97, 61, -1, -1, false},
    OptionCase{"SizeJoined", "tracespace__mchck.drl", {"--size=40x200"}, 40, 200, -1, -1, false},
    OptionCase{"Tiny",       "tracespace__mchck.drl", {"--size", "3x2"}, 3, 2, -1, -1, false},
    // Tools named as the other commands name them: T4 is the fourth, a
    // diameter as the window's reading gives it.
    OptionCase{"Selection",  "tracespace__mixtape.txt", {"--tool", "T4", "--point", "2"}, 431, 340, 3, 2, false},
    OptionCase{"ByDiameter", "tracespace__mixtape.txt", {"--tool", "0.043"}, 431, 340, 4, -1, false},
    OptionCase{"Optimized",  "tracespace__mixtape.txt", {"--optimize", "--tool", "T1"}, 431, 340, 0, -1, true},
    OptionCase{"Greedy",     "tracespace__mixtape.txt", {"--optimize", "--greedy"}, 431, 340, -1, -1, true}),
    CaseName());
// clang-format on

// The tool at `index` of the window's job, as --tool names it; empty when
// another tool has its number.
std::string ToolName(const std::string& path, int index)
{
    CDrillData job;
    if (ReadDrillFile(job, path) != ReadResult::Read || index >= job.GetSize())
        return "";
    const int number = job.GetTool(index)->m_nNumber;
    for (int t = 0; t < job.GetSize(); ++t)
        if (t != index && job.GetTool(t)->m_nNumber == number)
            return "";
    return "T" + std::to_string(number);
}

// Every corpus file renders, and the file holds exactly our picture; the
// picture's border is the margin colour whatever the board.
TEST(RenderCli, EveryCorpusFile)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus))
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            files.push_back(entry.path().string());
    ASSERT_GE(files.size(), 30u);
    CScratchDir dir;
    for (const std::string& path : files) {
        const std::string second = ToolName(path, 1);
        std::vector<std::string> args = {path};
        if (!second.empty())
            args.insert(args.end(), {"--tool", second, "--point", "0"});
        const DecodedPng written = RenderWithCli(dir, args);
        ASSERT_TRUE(written.ok) << path << ": " << written.error;
        EXPECT_EQ(FirstDifference(written, DrawInProcess(path, 431, 340, second.empty() ? -1 : 1, 0, false)), -1)
            << path;
        for (int x = 0; x < 431; ++x)
            ASSERT_EQ(written.At(x, 0), kMarginColor) << path;
    }
}

struct GoldenCase : NamedCase {
    const char* file;
    std::vector<std::string> args;
    const char* golden; // under tests/data/render, checked by eye when made
    bool asWindow = true;
};

class RenderGolden : public testing::TestWithParam<GoldenCase>
{};

TEST_P(RenderGolden, MatchesStoredPicture)
{
    const GoldenCase& c = GetParam();
    CScratchDir dir;
    std::vector<std::string> args = {kCorpus + "/" + c.file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const DecodedPng written = RenderWithCli(dir, args, c.asWindow);
    const DecodedPng golden = DecodePng(ReadWholeFile(std::string(TEST_DATA_DIR) + "/render/" + c.golden));
    ASSERT_TRUE(written.ok) << written.error;
    ASSERT_TRUE(golden.ok) << golden.error;
    const long at = FirstDifference(written, golden);
    EXPECT_EQ(at, -1) << "first difference at x " << at % golden.width << ", y " << at / golden.width;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RenderGolden, testing::Values(
    // A tall board, centred horizontally, with negative coordinates.
    GoldenCase{"Arena", "gerbonara__arena_12-12_v6_L1-L6.drl", {}, "arena.png"},
    // A wide board with tool 2 dotted and yellow and its point 5 red.
    GoldenCase{"ClockblockSelected", "tracespace__clockblock.drl", {"--tool", "T3", "--point", "5"},
               "clockblock-tool2-point5.png"},
    // The file's own reading: Y up, holes, G85 slots and a routed slot at
    // their diameters, the path over them, T2 selected and its hole 3 red.
    GoldenCase{"SlotsFileReading", "pcb2gcode-slotsmm__slots.drl", {"--size", "300x200", "--tool", "T2",
               "--point", "3"}, "slotsmm-file-reading.png", false}),
    CaseName());
// clang-format on

struct ErrorCase : NamedCase {
    std::vector<std::string> args; // "@OUT" is a writable output, "@IN" a readable drill file
    int status;
    const char* message; // part of standard error
};

class RenderErrors : public testing::TestWithParam<ErrorCase>
{};

TEST_P(RenderErrors, ReportAndExit)
{
    const ErrorCase& c = GetParam();
    CScratchDir dir;
    std::vector<std::string> argv = {CLI_PATH, "render"};
    for (const std::string& a : c.args)
        argv.push_back(a == "@OUT"       ? dir.Path() + "/out.png"
                       : a == "@IN"      ? kCorpus + "/tracespace__mchck.drl"
                       : a == "@MISSING" ? dir.Path() + "/missing.drl"
                       : a == "@NODIR"   ? dir.Path() + "/no/such/dir/out.png"
                                         : a);
    const ProcessResult run = RunProgram(argv);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Nothing is written when the command cannot run.
    if (c.status == 2 || std::string(c.message).find("missing.drl") != std::string::npos) {
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.png"));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RenderErrors, testing::Values(
    ErrorCase{"MissingInput",  {"@MISSING", "-o", "@OUT"}, 1, "missing.drl: no such file"},
    ErrorCase{"Unwritable",    {"@IN", "-o", "@NODIR"}, 1, "out.png: cannot create a file in the folder"},
    ErrorCase{"NoOutput",      {"@IN"}, 2, "-o is required"},
    ErrorCase{"NoInput",       {"-o", "@OUT"}, 2, "FILE is required"},
    ErrorCase{"TwoInputs",     {"@IN", "@IN", "-o", "@OUT"}, 2, "not expected"},
    ErrorCase{"OutputNoValue", {"@IN", "-o"}, 2, "-o: 1 required"},
    ErrorCase{"SizeNoX",       {"@IN", "-o", "@OUT", "--size", "431"}, 2, "--size"},
    ErrorCase{"SizeZero",      {"@IN", "-o", "@OUT", "--size", "0x10"}, 2, "--size"},
    ErrorCase{"SizeNegative",  {"@IN", "-o", "@OUT", "--size", "10x-3"}, 2, "--size"},
    ErrorCase{"SizeTooLarge",  {"@IN", "-o", "@OUT", "--size", "16385x2"}, 2, "--size"},
    ErrorCase{"SizeJunk",      {"@IN", "-o", "@OUT", "--size", "10x10px"}, 2, "--size"},
    ErrorCase{"ToolNotNumber", {"@IN", "-o", "@OUT", "--tool", "two"}, 2, "--tool: 'two' is no tool number"},
    // A number alone could be a tool or a diameter.
    ErrorCase{"NoSuchTool",    {"@IN", "-o", "@OUT", "--tool", "99"}, 2, "write T99 or 99.0"},
    ErrorCase{"NoToolNumbered", {"@IN", "-o", "@OUT", "--tool", "T99"}, 2,
              "--tool 'T99': the file has no such tool (its tools: T1 0.300 mm, T2 1.016 mm, T3 3.401 mm)"},
    ErrorCase{"NoToolOfDiameter", {"@IN", "-o", "@OUT", "--tool", "0.8"}, 2, "no such tool"},
    ErrorCase{"ToolRangeOfTwo", {"@IN", "-o", "@OUT", "--tool", "0.2-2"}, 2,
              "--tool '0.2-2' names T1 0.300 mm and T2 1.016 mm: name one tool"},
    ErrorCase{"TwoTools",      {"@IN", "-o", "@OUT", "--tool", "T1,T2"}, 2, "name one tool"},
    ErrorCase{"PointTooBig",   {"@IN", "-o", "@OUT", "--tool", "T1", "--point", "99999999999"}, 2, "--point"},
    ErrorCase{"NoSuchPoint",   {"@IN", "-o", "@OUT", "--tool", "T3", "--point", "1"}, 2,
              "--point '1': T3 3.401 mm has 1 hole, 0"},
    ErrorCase{"PointNegative", {"@IN", "-o", "@OUT", "--tool", "T1", "--point", "-7"}, 2, "has 32 holes, 0 to 31"},
    ErrorCase{"PointAlone",    {"@IN", "-o", "@OUT", "--point", "0"}, 2, "--point requires --tool"},
    ErrorCase{"GreedyAlone",   {"@IN", "-o", "@OUT", "--greedy"}, 2, "--greedy requires --optimize"},
    ErrorCase{"SearchInTheWindowsReading", {"@IN", "-o", "@OUT", "--as-window", "--optimize", "--improve"}, 2,
              "excludes"},
    ErrorCase{"UnknownOption", {"@IN", "-o", "@OUT", "--colour"}, 2, "render: unknown option '--colour'\n"}),
    CaseName());
// clang-format on

using namespace out_target;

class RenderRefusal : public testing::TestWithParam<RefusalCase>
{};

TEST_P(RenderRefusal, KeepsOrReplacesAsAsked)
{
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", ReadWholeFile(kCorpus + "/tracespace__mchck.drl"));
    CheckRefusalCase(GetParam(), dir, {CLI_PATH, "render", "--as-window", in}, [&](const std::string& out) {
        const DecodedPng written = DecodePng(ReadWholeFile(out));
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(FirstDifference(written, DrawInProcess(in, 431, 340, -1, -1, false)), -1);
    });
}

INSTANTIATE_TEST_SUITE_P(RenderCli, RenderRefusal, testing::ValuesIn(OutTargetCases(EInputOut::NeverReplaced)),
                         CaseName());

// The file's own reading, drawn as CAD tools and gerbv show a board.
namespace {

DecodedPng RenderBoard(const CScratchDir& dir, const std::string& text, std::vector<std::string> args = {})
{
    static int boards = 0;
    const std::string name = "board" + std::to_string(++boards);
    const std::string in = dir.Write(name + ".drl", text);
    std::vector<std::string> argv = {CLI_PATH, "render", in, "-o", dir.Path() + "/" + name + ".png"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult run = RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    return DecodePng(ReadWholeFile(dir.Path() + "/" + name + ".png"));
}

// Pixels of one colour in the rectangle [x0, x1) x [y0, y1).
int CountColor(const DecodedPng& png, COLORREF color, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += png.At(x, y) == color;
    return n;
}

// Three holes of 1 mm at (0, 0), (10, 0) and (0, 10), in that order.
const char kCorner[] = "M48\nMETRIC\nT1C1.0\nT2C0.5\n%\nT1\nX0.0Y0.0\nX10.0Y0.0\nX0.0Y10.0\nM30\n";

} // namespace

// Y up: (0, 10) at the top left, (0, 0) below it, (10, 0) at the bottom
// right, nothing at the top right; the path between them in its colour.
TEST(RenderFileReading, YIsUp)
{
    CScratchDir dir;
    const DecodedPng png = RenderBoard(dir, kCorner);
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.width, 431);
    ASSERT_EQ(png.height, 340);
    const int w = png.width / 2, h = png.height / 2;
    EXPECT_GT(CountColor(png, kPictureHole, 0, 0, w, h), 100);
    EXPECT_GT(CountColor(png, kPictureHole, 0, h, w, 2 * h), 100);
    EXPECT_GT(CountColor(png, kPictureHole, w, h, 2 * w, 2 * h), 100);
    EXPECT_EQ(CountColor(png, kPictureHole, w, 0, 2 * w, h), 0);
    EXPECT_GT(CountColor(png, kPicturePath, 0, 0, png.width, png.height), 300);
    EXPECT_EQ(png.At(0, 0), kPictureBackground);
}

// A hole of 2 mm and one of 1 mm, 20 mm apart: 19.58 pixels a millimetre
// (421 pixels for 21.5 mm), so discs of 1204 and 301 pixels, less the path
// from one centre to the other (19 and 10 pixels).
TEST(RenderFileReading, HolesAtTheirDiameter)
{
    CScratchDir dir;
    const DecodedPng png = RenderBoard(dir, "M48\nMETRIC\nT1C2.0\nT2C1.0\n%\nT1\nX0.0Y0.0\nT2\nX20.0Y0.0\nM30\n");
    ASSERT_TRUE(png.ok) << png.error;
    const int big = CountColor(png, kPictureHole, 0, 0, png.width / 2, png.height);
    const int small = CountColor(png, kPictureHole, png.width / 2, 0, png.width, png.height);
    EXPECT_NEAR(big, 1204 - 19, 40);
    EXPECT_NEAR(small, 301 - 10, 20);
}

// A hole of a micrometre on a board of 100 mm keeps a pixel: the last
// position, where the path ends without drawing over it.
TEST(RenderFileReading, ATinyHoleKeepsAPixel)
{
    CScratchDir dir;
    const DecodedPng png =
        RenderBoard(dir, "M48\nMETRIC\nT1C1.0\nT2C0.001\n%\nT1\nX0.0Y0.0\nX100.0Y50.0\nT2\nX50.0Y25.0\nM30\n");
    ASSERT_TRUE(png.ok) << png.error;
    const int x = png.width / 2, y = png.height / 2;
    const int tiny = CountColor(png, kPictureHole, x - 3, y - 3, x + 4, y + 4);
    EXPECT_GE(tiny, 1);
    EXPECT_LE(tiny, 1);
}

// A G85 slot along (0, 0)-(10, 0) and a routed cut along (0, 10)-(10, 10),
// 1 mm wide: 30 pixels a millimetre, the board's left edge at x 50.5 and
// its bottom at y 335. Half-way along each, 0.3 mm off its centre line (and
// off the path that runs along it), is the cut; between them, nothing.
TEST(RenderFileReading, SlotsAndRoutesAreStroked)
{
    CScratchDir dir;
    const DecodedPng png = RenderBoard(dir, "M48\nMETRIC\nT1C1.0\n%\nT1\nX0.0Y0.0G85X10.0Y0.0\n"
                                            "G00X0.0Y10.0\nM15\nG01X10.0Y10.0\nM16\nG05\nM30\n");
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.At(215, 311), kPictureHole);       // slot: y 335 - 0.8 * 30
    EXPECT_EQ(png.At(215, 29), kPictureHole);        // route: y 335 - 10.2 * 30
    EXPECT_EQ(png.At(100, 170), kPictureBackground); // the path runs from (10, 0) to (0, 10)
    EXPECT_EQ(png.At(215, 300), kPictureBackground); // 1.2 mm off the slot
}

// The tool named by --tool in yellow, its hole named by --point (counted
// along the path) in red over the path; by number or by diameter.
TEST(RenderFileReading, SelectionByToolAndHole)
{
    CScratchDir dir;
    for (const char* tool : {"T1", "1.0", "0.9-1.1"}) {
        const DecodedPng png = RenderBoard(dir, kCorner, {"--tool", tool, "--point", "1"});
        ASSERT_TRUE(png.ok) << png.error;
        const int w = png.width / 2, h = png.height / 2;
        EXPECT_EQ(CountColor(png, kPictureHole, 0, 0, png.width, png.height), 0) << tool;
        EXPECT_GT(CountColor(png, kPictureSelectedTool, 0, 0, w, h), 100) << tool;
        EXPECT_GT(CountColor(png, kPictureSelectedHole, w, h, 2 * w, 2 * h), 100) << tool;
        EXPECT_EQ(CountColor(png, kPictureSelectedHole, 0, 0, w, 2 * h), 0) << tool;
    }
}

// Holes drawn again on the same positions change nothing: the picture of
// each hole three times over is that of each once (the path between the
// copies has no length). A hole drawn again
// after another tool's disc (in another colour) over it paints it again:
// T1's disc of 1 mm over T2's of 0.5 mm, selected, hides it.
TEST(RenderFileReading, HolesDrawnAgainChangeOnlyWhatCameBetween)
{
    CScratchDir dir;
    const std::string header = "M48\nMETRIC\nT1C1.0\nT2C0.5\n%\n";
    const std::string a = "X0.0Y0.0\n", b = "X20.0Y0.0\n";
    const DecodedPng once = RenderBoard(dir, header + "T1\n" + a + b + "M30\n");
    const DecodedPng thrice = RenderBoard(dir, header + "T1\n" + a + a + a + b + b + b + "M30\n");
    ASSERT_TRUE(once.ok && thrice.ok);
    EXPECT_EQ(FirstDifference(once, thrice), -1);

    const std::string between = header + "T1\nX0.0Y0.0\nX20.0Y0.0\nT2\nX0.0Y0.0\n";
    const DecodedPng shown = RenderBoard(dir, between + "M30\n", {"--tool", "T2"});
    const DecodedPng hidden = RenderBoard(dir, between + "T1\nX0.0Y0.0\nM30\n", {"--tool", "T2"});
    ASSERT_TRUE(shown.ok && hidden.ok);
    EXPECT_GT(CountColor(shown, kPictureSelectedTool, 0, 0, shown.width / 2, shown.height), 50);
    EXPECT_EQ(CountColor(hidden, kPictureSelectedTool, 0, 0, hidden.width / 2, hidden.height), 0);
}

// --optimize draws the order optimize writes: the picture of IN with it is
// that of OUT in its own order.
TEST(RenderFileReading, OptimizeDrawsTheOrderOptimizeWrites)
{
    CScratchDir dir;
    std::string text = "M48\nMETRIC\nT1C0.8\n%\nT1\n";
    for (int i = 0; i < 40; ++i)
        text += "X" + std::to_string((i * 37) % 100) + ".0Y" + std::to_string((i * 53) % 70) + ".0\n";
    const std::string in = dir.Write("in.drl", text + "M30\n");
    const std::string out = dir.Path() + "/out.drl";
    ASSERT_EQ(RunProgram({CLI_PATH, "optimize", in, "-o", out}).status, 0);
    const DecodedPng optimized = RenderBoard(dir, text + "M30\n", {"--optimize"});
    const DecodedPng written = RenderBoard(dir, ReadWholeFile(out));
    const DecodedPng fileOrder = RenderBoard(dir, text + "M30\n");
    ASSERT_TRUE(optimized.ok && written.ok && fileOrder.ok);
    EXPECT_EQ(FirstDifference(optimized, written), -1);
    EXPECT_NE(FirstDifference(optimized, fileOrder), -1);
}

// A file optimize refuses has no order of optimize's to draw.
TEST(RenderFileReading, OptimizeOfAFileOptimizeRefuses)
{
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", "M48\nMETRIC\nT1C0.8\n%\nX1.0Y1.0\nT1\nX2.0Y2.0\nM30\n");
    const ProcessResult run = RunProgram({CLI_PATH, "render", in, "-o", dir.Path() + "/out.png", "--optimize"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(in + ": line 5: 'X1.0Y1.0' comes with no tool selected"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.png"));
}
