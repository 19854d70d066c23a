// A file that states no number format, at the command line: gcode never
// drills a weak guess unless told, optimize warns of one, info shows the
// board each reading would give, and the export's companion files are read
// unless --no-companions says otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

const std::string kKept = std::string(TEST_DATA_DIR) + "/kept/";

// Four 0.3 mm holes near the corners of 40 x 30 mm at the default 3.3; at
// 3.2 they make 400 x 300 mm and at 3.4 4 x 3 mm, boards as possible.
const char kWeak[] = "M48\nMETRIC,TZ\nT1C0.3\n%\nT1\nX2500Y2500\nX42500Y2500\nX42500Y32500\nX2500Y32500\nM30\n";
const char kGuess[] = "the file states no number format and nothing singles one reading out: read as --format 3:3 "
                      "(40.0 x 30.0 mm); also possible: --format 3:2 (400.0 x 300.0 mm), --format 3:4 (4.0 x 3.0 mm)";

TEST(GuessCli, GcodeRefusesAWeakGuessAndSaysHowToChoose)
{
    CScratchDir dir;
    const std::string in = dir.Write("board.drl", kWeak);
    const std::string out = dir.Path() + "/board.ngc";
    const ProcessResult run = RunProgram({CLI_PATH, "gcode", in, "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pertolan-cli: " + in + ": " + kGuess +
                           "\n(--format I:D, with --units where they are in doubt too, reads it as you know it is; "
                           "--accept-guess drills the reading made)\n");
    EXPECT_FALSE(std::filesystem::exists(FsPath(out)));
}

TEST(GuessCli, GcodeDrillsTheGuessWhenToldOrTheFormatWhenGiven)
{
    CScratchDir dir;
    const std::string in = dir.Write("board.drl", kWeak);
    struct Row {
        std::vector<std::string> options;
        const char* hole; // the program's move to its first hole, the one nearest the origin
    };
    const std::vector<Row> rows = {
        {{"--accept-guess"}, "X2.5 Y2.5"},
        {{"--format", "3:3"}, "X2.5 Y2.5"},
        {{"--format", "3:2"}, "X25 Y25"},
    };
    for (const Row& row : rows) {
        const std::string out = dir.Path() + "/board.ngc";
        std::vector<std::string> argv = {CLI_PATH, "gcode", in, "-o", out, "--force"};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        const ProcessResult run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << row.options[0] << ": " << run.err;
        EXPECT_NE(ReadWholeFile(out).find("G0 " + std::string(row.hole) + "\n"), std::string::npos) << row.options[0];
    }
}

TEST(GuessCli, OptimizeWarnsOfAWeakGuessAndWritesTheFileAsItIs)
{
    CScratchDir dir;
    const std::string in = dir.Write("board.drl", kWeak);
    const std::string out = dir.Path() + "/out.drl";
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "pertolan-cli: " + in + ": warning: " + kGuess + "; OUT keeps the file's own numbers\n");
    EXPECT_TRUE(std::filesystem::exists(FsPath(out)));
}

TEST(GuessCli, InfoShowsTheBoardUnderEachReading)
{
    CScratchDir dir;
    const ProcessResult run = RunProgram({CLI_PATH, "info", dir.Write("board.drl", kWeak)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expected = "extent 2.500 2.500 to 42.500 32.500 mm, 40.000 x 30.000 mm\n"
                                 "candidate: --format 3:1  4000.000 x 3000.000 mm, ruled out: 4000 mm across\n"
                                 "candidate: --format 3:2  400.000 x 300.000 mm\n"
                                 "candidate: --format 3:3  40.000 x 30.000 mm, read so\n"
                                 "candidate: --format 3:4  4.000 x 3.000 mm\n"
                                 "candidate: --format 3:5  0.400 x 0.300 mm, ruled out: only 0.4 mm across\n"
                                 "candidate: --format 3:6  0.040 x 0.030 mm, ruled out: 100 % of the holes overlap "
                                 "another\n";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
}

// DesignSpark's unplated file of the HotPi board: its 8-digit numbers read
// 3.5 from the Plot Report beside it, and alone from its holes, which
// overlap under 2.6.
TEST(GuessCli, CompanionsAreReadUnlessToldNotTo)
{
    const std::string in = kKept + "hotpi/Plots/HotPi - Drill Data - [Through Hole] (Unplated).drl";
    const ProcessResult with = RunProgram({CLI_PATH, "info", in});
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(
        with.out.substr(0, with.out.find('\n')),
        "reading: INCH, numbers written in full, 8 digits, 3.5 digits from HotPi (Plot Report).txt in its folder");
    const ProcessResult alone = RunProgram({CLI_PATH, "info", in, "--no-companions"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out.substr(0, alone.out.find('\n')),
              "reading: INCH, numbers written in full, 8 digits, format guessed 3.5 (the only reading under which no "
              "holes overlap and the board is 3 to 620 mm across)");
    const ProcessResult window = RunProgram({CLI_PATH, "info", in, "--no-companions", "--as-window"});
    EXPECT_EQ(window.status, 2) << window.err;
}

// Allegro's header-less file in its export's GERBER folder: gcode drills it
// at the 2.5 digits of the nc_param.txt above, a board of 70.9 x 41.0 mm.
TEST(GuessCli, GcodeDrillsAHeaderlessAllegroFileAsItsExportSays)
{
    CScratchDir dir;
    const std::string out = dir.Path() + "/board.ngc";
    const ProcessResult run = RunProgram({CLI_PATH, "gcode", kKept + "magda-1hz/GERBER/DESIGN1-1-2.drl", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string program = ReadWholeFile(out);
    EXPECT_NE(program.find("(read as: METRIC from nc_param.txt in the folder above, numbers written in full, 7 digits, "
                           "2.5 digits from nc_param.txt in the folder above)"),
              std::string::npos)
        << program.substr(0, 400);
    EXPECT_NE(program.find("G0 X72.974 Y11.963\n"), std::string::npos); // the 3.5 mm mounting hole at the right
}

} // namespace
