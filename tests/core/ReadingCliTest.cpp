// dump, info and render read a file as it says itself by default: how it
// was read comes first, figures are in real millimetres, a refusal names the
// line, and --as-window still reads every file as the window does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "excellon/ReadingText.h"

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
