// dump, info and render read a file as it says itself by default: how it
// was read comes first, figures are in real millimetres, a refusal names the
// line, and --as-window still reads every file as the window does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "excellon/ReadingText.h"
#include "tests/support/TestCases.h"

namespace {

const std::string kCorpus = CORPUS_DIR;

// An INCH,LZ file: X03185 and X031378 are 3.185 and 3.1378 inches; T2 also
// routes a slot, T3 is defined and never used.
const char kInchLz[] = "M48\n"
                       "INCH,LZ\n"
                       ";FILE_FORMAT=2:4\n"
                       "T1C0.0280\n"
                       "T2C0.0400\n"
                       "T3C0.1000\n"
                       "%\n"
                       "T01\n"
                       "X03185Y01\n"
                       "X01\n"
                       "X031378\n"
                       "T02\n"
                       "X01Y02\n"
                       "G00X02Y02\n"
                       "M15\n"
                       "G01X03\n"
                       "M16\n"
                       "G05\n"
                       "M30\n";

TEST(ReadingCli, InfoSaysHowTheFileWasReadAndGivesRealMillimetres)
{
    CScratchDir dir;
    const std::string path = dir.Write("inch-lz.drl", kInchLz);
    const ProcessResult run = RunProgram({CLI_PATH, "info", path});
    ASSERT_EQ(run.status, 0) << run.err;
    // In file order from the origin: (80.899, 25.4) 80.899, (25.4, 25.4)
    // 55.499, (79.70012, 25.4) 54.30012, (25.4, 50.8) 54.30012, the route's
    // (50.8, 50.8) and (76.2, 50.8) 25.4 each: 295.79824, of which T2's
    // hole and route take 105.10012. Optimised, T1's block goes 25.4,
    // 54.30012, 1.19888 and T2's hole 55.499 from there.
    EXPECT_EQ(run.out, "reading: INCH, leading zeros, 2.4 digits from ;FILE_FORMAT (line 3)\n"
                       "order: file\n"
                       "tool diameter     holes     slots    routes          travel\n"
                       "T01     0.711         3         0         0         190.698\n"
                       "T02     1.016         1         0         1         105.100\n"
                       "total                      4         0         1\n"
                       "extent 25.400 25.400 to 80.899 50.800 mm, 55.499 x 25.400 mm\n"
                       "travel in file order           295.798 mm\n"
                       "travel greedy                  187.198 mm\n"
                       "travel optimized               187.198 mm\n"
                       "saving                            36.7 %\n");
    EXPECT_EQ(run.err, "");
}

TEST(ReadingCli, DumpListsHolesInMillimetresThenSlotsAndRoutes)
{
    CScratchDir dir;
    const std::string path = dir.Write("inch-lz.drl", kInchLz);
    const ProcessResult run = RunProgram({CLI_PATH, "dump", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "reading INCH, leading zeros, 2.4 digits from ;FILE_FORMAT (line 3)\n"
                       "tools 2\n"
                       "tool 0 T1 D0.711 points 3\n"
                       "  80.899000 25.400000\n"
                       "  25.400000 25.400000\n"
                       "  79.700120 25.400000\n"
                       "tool 1 T2 D1.016 points 1\n"
                       "  25.400000 50.800000\n"
                       "box 25.400000 25.400000 80.899000 50.800000\n"
                       "travel 244.998240\n"
                       "travel in file order 295.798240\n"
                       "slots 0\n"
                       "routes 1\n"
                       "  T2 points 2 line 14\n"
                       "    50.800000 50.800000\n"
                       "    76.200000 50.800000\n");
}

// The reading line of real files of each kind of statement and guess.
TEST(ReadingCli, InfoReadingLineOfCorpusFiles)
{
    struct Row {
        const char* file;
        const char* reading;
    };
    const std::vector<Row> rows = {
        {"tracespace__pic18f14k50.txt", "INCH, leading zeros, 2.4 digits from ;FILE_FORMAT (line 3)"},
        {"kicadqa__basic_test_excellon_default.drl", "METRIC, decimal numbers"},
        {"gerbonara__ZXINET.DRL", "METRIC, trailing zeros, 3.3 digits from the METRIC template (line 3)"},
        {"gerbv__numpres.pcb.output_plated-drill.grb",
         "INCH, trailing zeros, format guessed 2.3 (48 of 85 steps to the nearest hole on a standard pitch, 0.7 by "
         "chance; 0 under 2.4)"},
    };
    for (const Row& row : rows) {
        const ProcessResult run = RunProgram({CLI_PATH, "info", kCorpus + "/" + row.file});
        ASSERT_EQ(run.status, 0) << row.file << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("reading: ") + row.reading) << row.file;
    }
}

TEST(ReadingCli, ARefusalNamesTheLineAndTheWindowReadingStillWorks)
{
    CScratchDir dir;
    const std::string path = dir.Write("pattern.drl", "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1000\nM25\nX2000\nM01\nM30\n");
    for (const char* command : {"dump", "info"}) {
        const ProcessResult run = RunProgram({CLI_PATH, command, path});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_NE(run.err.find(path + ": line 7: step-and-repeat or pattern code M25"), std::string::npos) << run.err;
        const ProcessResult window = RunProgram({CLI_PATH, command, path, "--as-window"});
        EXPECT_EQ(window.status, 0) << command << ": " << window.err;
    }
    const ProcessResult render = RunProgram({CLI_PATH, "render", path, "-o", dir.Path() + "/out.png"});
    EXPECT_EQ(render.status, 1);
    EXPECT_NE(render.err.find("line 7"), std::string::npos) << render.err;
}

TEST(ReadingCli, OverridesChangeTheReading)
{
    CScratchDir dir;
    // Nothing stated: inch from the diameter, every number written in full.
    const std::string path = dir.Write("bare.drl", "T1C0.02\nX001000Y002000\n");
    struct Row {
        std::vector<std::string> options;
        const char* hole; // as dump prints it
    };
    const std::vector<Row> rows = {
        {{}, "  2.540000 5.080000\n"},
        {{"--units", "mm"}, "  1.000000 2.000000\n"},
        {{"--units", "mm", "--format", "4:2"}, "  10.000000 20.000000\n"},
        {{"--zeros", "LZ", "--format", "3:3"}, "  25.400000 50.800000\n"},
        {{"--as-window"}, "  1.000000 2.000000\n"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {CLI_PATH, "dump", path};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        const ProcessResult run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(row.hole), std::string::npos) << run.out;
    }
}

TEST(ReadingCli, WrongReadingOptionsAreUsageErrors)
{
    CScratchDir dir;
    const std::string path = dir.Write("a.drl", "T1C0.8\nX1\n");
    const std::vector<std::vector<std::string>> rows = {
        {"--units", "cm"},
        {"--zeros", "XZ"},
        {"--format", "24"},
        {"--format", "0:4"},
        {"--format", "2:"},
        {"--as-window", "--units", "mm"},
        {"--as-window", "--format", "2:4"},
    };
    for (const auto& options : rows) {
        for (const char* command : {"dump", "info", "render"}) {
            std::vector<std::string> argv = {CLI_PATH, command, path, "-o", dir.Path() + "/out.png"};
            if (std::string(command) != "render")
                argv.resize(3);
            argv.insert(argv.end(), options.begin(), options.end());
            const ProcessResult run = RunProgram(argv);
            EXPECT_EQ(run.status, 2) << command << " " << options[0] << ": " << run.err;
        }
    }
}

// The dump of every corpus file the reading accepts is FormatReadingDump of
// the library's reading: the command adds nothing and loses nothing.
TEST(ReadingCli, DumpIsTheReadingForEveryCorpusFile)
{
    for (const std::string& path : CorpusFiles()) {
        CExcellonReading reading;
        if (ReadExcellonFile(path, CReadOptions(), reading) != EExcellonResult::Read)
            continue;
        CDrillData job;
        ToDrillData(reading, job);
        const ProcessResult run = RunProgram({CLI_PATH, "dump", path});
        EXPECT_EQ(run.status, 0) << path;
        EXPECT_EQ(run.out, FormatReadingDump(reading, job)) << path;
    }
}

} // namespace

namespace {

// ASCII text as UTF-16, written here byte by byte.
std::string Utf16(const std::string& ascii, bool bigEndian, bool bom)
{
    std::string out = bom ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

const char kSmall[] = "M48\nMETRIC\nT1C0.8\n%\nT1\nX5.0Y2.0\nX1.0Y1.0\nX3.0Y1.0\nM30\n";

std::string WithoutFirstLine(const std::string& text)
{
    return text.substr(text.find('\n') + 1);
}

struct WrongInputCase : NamedCase {
    std::string bytes; // "@NONE": no such file; "@DIR": a folder
    const char* says;
    bool windowOffered; // the hint that the window's reading may help
};

// clang-format off
const WrongInputCase kWrongInputs[] = {
    {{"Gerber"}, "G04 copper, top*\n%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100*%\nD10*\nX0Y0D02*\nX1000000Y0D01*\nM02*\n",
     "board: this is a Gerber (RS-274X) file, not a drill file", false},
    {{"Binary"}, std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "board: line 1: binary data", false},
    {{"LoneCarriageReturns"}, "M48\rMETRIC\rT1C0.8\r%\rT1\rX1.0Y1.0\rM30\r",
     "(the file's lines end in a carriage return alone, so it reads as one line)", false},
    {{"Missing"}, "@NONE", "board: no such file", false},
    {{"Folder"}, "@DIR", "board: is a directory", false},
    {{"PatternCode"}, "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nM25\nM30\n", "board: line 7: ", true},
};
// clang-format on

class WrongInput : public testing::TestWithParam<WrongInputCase>
{};

TEST_P(WrongInput, IsNamedForWhatItIs)
{
    const WrongInputCase& c = GetParam();
    CScratchDir dir;
    const std::string path = dir.Path() + "/board";
    if (c.bytes == "@DIR")
        std::filesystem::create_directory(path);
    else if (c.bytes != "@NONE")
        dir.Write("board", c.bytes);
    for (const char* command : {"dump", "info"}) {
        const ProcessResult run = RunProgram({CLI_PATH, command, path});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << command << ": " << run.err;
        EXPECT_EQ(run.err.find("--as-window") != std::string::npos, c.windowOffered) << command << ": " << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(ReadingCli, WrongInput, testing::ValuesIn(kWrongInputs), CaseName());

} // namespace

// UTF-16 text, in either byte order, with or without its byte-order mark,
// and UTF-8 after a byte-order mark read as the same text; the reading line
// says which.
TEST(ReadingCli, TextInUtf16OrAfterAByteOrderMarkIsRead)
{
    CScratchDir dir;
    const ProcessResult plain = RunProgram({CLI_PATH, "dump", dir.Write("plain.drl", kSmall)});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(plain.out.substr(0, plain.out.find('\n')), "reading METRIC, decimal numbers");
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } rows[] = {
        {"le-bom", Utf16(kSmall, false, true), ", from UTF-16 text (little-endian)"},
        {"le", Utf16(kSmall, false, false), ", from UTF-16 text (little-endian)"},
        {"be-bom", Utf16(kSmall, true, true), ", from UTF-16 text (big-endian)"},
        {"be", Utf16(kSmall, true, false), ", from UTF-16 text (big-endian)"},
        {"utf8-bom", std::string("\xEF\xBB\xBF") + kSmall, ""},
    };
    for (const auto& row : rows) {
        const ProcessResult run = RunProgram({CLI_PATH, "dump", dir.Write(row.name, row.bytes)});
        ASSERT_EQ(run.status, 0) << row.name << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("reading METRIC, decimal numbers") + row.says)
            << row.name;
        EXPECT_EQ(WithoutFirstLine(run.out), WithoutFirstLine(plain.out)) << row.name;
        EXPECT_EQ(run.err, "") << row.name;
    }
}

// optimize writes UTF-16 back as UTF-16: the same bytes as the UTF-16 of
// what it writes of the same text in ASCII.
TEST(ReadingCli, OptimizeWritesUtf16BackAsUtf16)
{
    CScratchDir dir;
    const std::string out = dir.Path() + "/plain-out.drl";
    ASSERT_EQ(RunProgram({CLI_PATH, "optimize", dir.Write("plain.drl", kSmall), "-o", out}).status, 0);
    const std::string written = ReadWholeFile(out);
    ASSERT_NE(written, kSmall);
    for (const bool bigEndian : {false, true}) {
        for (const bool bom : {false, true}) {
            const std::string name = std::string(bigEndian ? "be" : "le") + (bom ? "-bom" : "");
            const std::string utf16Out = dir.Path() + "/" + name + "-out.drl";
            const ProcessResult run =
                RunProgram({CLI_PATH, "optimize", dir.Write(name, Utf16(kSmall, bigEndian, bom)), "-o", utf16Out});
            ASSERT_EQ(run.status, 0) << name << ": " << run.err;
            EXPECT_EQ(ReadWholeFile(utf16Out), Utf16(written, bigEndian, bom)) << name;
        }
    }
}

// Messages that say what happened: the comment that changes the format is
// quoted; hole lines in lower case are holes like any other; the holes
// before any tool are counted and found by their line.
TEST(ReadingCli, MessagesSayWhatHappened)
{
    CScratchDir dir;
    const std::string format =
        dir.Write("format.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1000Y2000\n;FILE_FORMAT=4:4\nX3000Y1000\nM30\n");
    ProcessResult run = RunProgram({CLI_PATH, "optimize", format, "-o", dir.Path() + "/format-out.drl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(format + ": line 7: ';FILE_FORMAT=4:4' changes the units or the number format"),
              std::string::npos)
        << run.err;

    const std::string lower = dir.Write("lower.drl", "m48\nmetric\nt1c0.8\n%\nt1\nx5.0y2.0\nx1.0y1.0\nx3.0y1.0\nm30\n");
    run = RunProgram({CLI_PATH, "optimize", lower, "-o", dir.Path() + "/lower-out.drl"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("kept"), std::string::npos) << run.out;
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/lower-out.drl"),
              "m48\nmetric\nt1c0.8\n%\nt1\nx1.0y1.0\nx3.0y1.0\nx5.0y2.0\nm30\n");

    for (const char* holes : {"X1.0Y1.0\n", "X1.0Y1.0\nX2.0Y1.0\n"}) {
        const std::string before =
            dir.Write("before.drl", std::string("M48\nMETRIC\nT1C0.8\n%\n") + holes + "T1\nX3.0Y3.0\nM30\n");
        run = RunProgram({CLI_PATH, "gcode", before, "-o", dir.Path() + "/before.ngc"});
        EXPECT_EQ(run.status, 1);
        const std::string says = std::string(holes).size() > 9
                                     ? ": line 5: 2 holes come before the file selects a tool, so which bit drills them"
                                     : ": line 5: 1 hole comes before the file selects a tool, so which bit drills it";
        EXPECT_NE(run.err.find(before + says), std::string::npos) << run.err;
    }
}

// Control characters in a file name (or any byte of no well-formed UTF-8)
// reach the terminal escaped, never as they are; other characters stay.
TEST(ReadingCli, ControlBytesInNamesAreEscaped)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("Windows file names hold no control characters");
#else
    CScratchDir dir;
    const std::string name = dir.Path() + "/caf\xC3\xA9\x1B[31m\xC2\x9B\xFF\n.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "info", name});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/caf\xC3\xA9\\x1b[31m\\xc2\\x9b\\xff\\x0a.drl: no such file\n"), std::string::npos)
        << run.err;
    for (const char raw : {'\x1B', '\xFF', '\x9B'})
        EXPECT_EQ(run.err.find(raw), std::string::npos);
#endif
}
