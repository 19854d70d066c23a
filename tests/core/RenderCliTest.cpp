// pertolan-cli render: the PNG holds exactly the picture our drawing makes.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OutTargets.h"
#include "TestSupport.h"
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

DecodedPng RenderWithCli(const CScratchDir& dir, std::vector<std::string> args)
{
    static int pictures = 0; // a new name each time: render never replaces without --force
    const std::string out = dir.Path() + "/out" + std::to_string(++pictures) + ".png";
    std::vector<std::string> argv = {CLI_PATH, "render", "--as-window"};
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
    OptionCase{"Selection",  "tracespace__mixtape.txt", {"--tool", "3", "--point", "2"}, 431, 340, 3, 2, false},
    OptionCase{"NoSuchTool", "tracespace__mixtape.txt", {"--tool", "99", "--point", "-7"}, 431, 340, 99, -7, false},
    OptionCase{"Optimized",  "tracespace__mixtape.txt", {"--optimize", "--tool", "0"}, 431, 340, 0, -1, true}),
    CaseName());
// clang-format on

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
        const DecodedPng written = RenderWithCli(dir, {path, "--tool", "1", "--point", "0"});
        ASSERT_TRUE(written.ok) << path << ": " << written.error;
        EXPECT_EQ(FirstDifference(written, DrawInProcess(path, 431, 340, 1, 0, false)), -1) << path;
        for (int x = 0; x < 431; ++x)
            ASSERT_EQ(written.At(x, 0), kMarginColor) << path;
    }
}

struct GoldenCase : NamedCase {
    const char* file;
    std::vector<std::string> args;
    const char* golden; // under tests/data/render, checked by eye when made
};

class RenderGolden : public testing::TestWithParam<GoldenCase>
{};

TEST_P(RenderGolden, MatchesStoredPicture)
{
    const GoldenCase& c = GetParam();
    CScratchDir dir;
    std::vector<std::string> args = {kCorpus + "/" + c.file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const DecodedPng written = RenderWithCli(dir, args);
    const DecodedPng golden = DecodePng(ReadWholeFile(std::string(TEST_DATA_DIR) + "/render/" + c.golden));
    ASSERT_TRUE(written.ok) << written.error;
    ASSERT_TRUE(golden.ok) << golden.error;
    const long at = FirstDifference(written, golden);
    EXPECT_EQ(at, -1) << "first difference at x " << at % 431 << ", y " << at / 431;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RenderGolden, testing::Values(
    // A tall board, centred horizontally, with negative coordinates.
    GoldenCase{"Arena", "gerbonara__arena_12-12_v6_L1-L6.drl", {}, "arena.png"},
    // A wide board with tool 2 dotted and yellow and its point 5 red.
    GoldenCase{"ClockblockSelected", "tracespace__clockblock.drl", {"--tool", "2", "--point", "5"},
               "clockblock-tool2-point5.png"}),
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
    ErrorCase{"MissingInput",  {"@MISSING", "-o", "@OUT"}, 1, "missing.drl: cannot open file"},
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
    ErrorCase{"ToolNotNumber", {"@IN", "-o", "@OUT", "--tool", "two"}, 2, "--tool"},
    ErrorCase{"PointTooBig",   {"@IN", "-o", "@OUT", "--point", "99999999999"}, 2, "--point"},
    ErrorCase{"UnknownOption", {"@IN", "-o", "@OUT", "--colour"}, 2, "not expected: --colour"}),
    CaseName());
// clang-format on

using namespace out_target;

class RenderRefusal : public testing::TestWithParam<RefusalCase>
{};

TEST_P(RenderRefusal, KeepsOrReplacesAsAsked)
{
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", ReadWholeFile(kCorpus + "/tracespace__mchck.drl"));
    CheckRefusalCase(GetParam(), dir, {CLI_PATH, "render", in}, [&](const std::string& out) {
        const DecodedPng written = DecodePng(ReadWholeFile(out));
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(FirstDifference(written, DrawInProcess(in, 431, 340, -1, -1, false)), -1);
    });
}

INSTANTIATE_TEST_SUITE_P(RenderCli, RenderRefusal, testing::ValuesIn(OutTargetCases(EInputOut::NeverReplaced)),
                         CaseName());
