// pertolan-cli gcode for the machine a user has: bits owned, the mill,
// controller presets, a settings file, the user's own lines, one program per
// bit, the board moved to the machine's zero, the picture of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Rs274Judge.h"
#include "TestSupport.h"
#include "tests/support/PngDecode.h"

namespace {

// Three sizes: 0.8 mm at (2, 1) and (10, 5), 1.0 mm at (0.5, 0.5), 1.2 mm at
// (4, 4) and (6, 1).
const char kBoard[] = "M48\nMETRIC\nT1C0.8\nT2C1.0\nT3C1.2\n%\nT1\nX10.0Y5.0\nX2.0Y1.0\nT2\nX0.5Y0.5\n"
                      "T3\nX4.0Y4.0\nX6.0Y1.0\nM30\n";

ProcessResult Gcode(const CScratchDir& dir, std::vector<std::string> options)
{
    std::vector<std::string> argv = {CLI_PATH, "gcode", dir.Path() + "/board.drl", "-o", dir.Path() + "/out.nc"};
    argv.insert(argv.end(), options.begin(), options.end());
    return RunProgram(argv);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& l : Lines(text))
        if (l == line)
            return true;
    return false;
}

// One whole program per bit, named after it; rs274 runs each, and each
// drills exactly its bit's holes, with no pause (the bit goes in before).
TEST(GCodeSplit, OneWholeProgramPerBit)
{
    SKIP_WITHOUT_RS274();
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const ProcessResult run = Gcode(dir, {"--machine", "grbl", "--split"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.nc"));
    const struct {
        const char* name;
        int tool;
        std::vector<CDrillPoint> holes; // in the greedy order from the origin
    } parts[] = {
        {"out-T1-0.80mm.nc", 1, {{2.0, 1.0}, {10.0, 5.0}}},
        {"out-T2-1.00mm.nc", 2, {{0.5, 0.5}}},
        {"out-T3-1.20mm.nc", 3, {{4.0, 4.0}, {6.0, 1.0}}},
    };
    for (const auto& part : parts) {
        const std::string path = dir.Path() + "/" + part.name;
        ASSERT_TRUE(std::filesystem::exists(path)) << part.name;
        EXPECT_NE(run.out.find(std::string("written: ") + path + "\n"), std::string::npos) << run.out;
        const std::string program = ReadWholeFile(path);
        for (const std::string& line : Lines(program))
            EXPECT_NE(line.rfind("M0", 0), 0u) << part.name << ": " << line;
        EXPECT_NE(program.find("(part " + std::to_string(part.tool) + " of 3: put in the T"), std::string::npos);
        const Rs274Result judged = RunRs274(program, {part.tool});
        ASSERT_EQ(judged.status, 0) << judged.err;
        // A program without a change has no tool in the judge's eyes: it
        // drills with the one put in by hand.
        MachineTrace trace = FollowMachine(judged.calls, {-1.8, 0.5, 2.0, 20.0}, JudgeTolerance(false));
        ASSERT_EQ(trace.holes.size(), part.holes.size()) << part.name;
        for (size_t i = 0; i < part.holes.size(); ++i) {
            EXPECT_NEAR(trace.holes[i].x, part.holes[i].x, 0.001) << part.name;
            EXPECT_NEAR(trace.holes[i].y, part.holes[i].y, 0.001) << part.name;
        }
        EXPECT_TRUE(trace.ended);
    }
    // Without --force an existing part is refused before any is written.
    std::filesystem::remove(dir.Path() + "/out-T1-0.80mm.nc");
    const ProcessResult again = Gcode(dir, {"--split"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("out-T2-1.00mm.nc: exists; use --force to replace it"), std::string::npos) << again.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out-T1-0.80mm.nc"));
}

// The presets give what the controller needs; an option given wins.
TEST(GCodeMachine, PresetsAndWhatOverridesThem)
{
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const struct {
        std::vector<std::string> options;
        bool pause, canned;
        const char* note;
    } cases[] = {
        {{"--machine", "linuxcnc"}, false, true, "(for LinuxCNC: T<n> M6 changes tools"},
        {{"--machine", "grbl"}, true, false, "(for Grbl: no canned cycles; S is relative to $30"},
        {{"--machine", "grbl", "--toolchange", "changer"}, false, false, "(for Grbl:"},
        {{"--machine", "mach3"}, false, true, "(for Mach3: G4 P is in seconds"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = Gcode(dir, [&] {
            std::vector<std::string> o = c.options;
            o.push_back("--force");
            return o;
        }());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string program = ReadWholeFile(dir.Path() + "/out.nc");
        EXPECT_EQ(program.find("\nM0 ;T1 0.800 mm: change the bit, then resume\n") != std::string::npos, c.pause)
            << c.options[1];
        EXPECT_EQ(program.find("G98 G81") != std::string::npos, c.canned) << c.options[1];
        EXPECT_NE(program.find(c.note), std::string::npos) << c.options[1];
    }
}

// A settings file holds what the command line would; the command line
// wins; an unknown name or a bad value is an error naming the line.
TEST(GCodeConfig, SettingsFileUnderTheCommandLine)
{
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const std::string config = dir.Write("mill.ini", "# my mill\nmachine = grbl\nfeed = 60\n[gcode]\n"
                                                     "bits = 0.8,1.1\nspindle = 900\n");
    ProcessResult run = Gcode(dir, {"--config", config, "--spindle", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string program = ReadWholeFile(dir.Path() + "/out.nc");
    EXPECT_TRUE(HasLine(program, "S1000 M3")) << program;
    EXPECT_TRUE(HasLine(program, "G1 Z-1.8 F60")) << program; // grbl: plain moves
    EXPECT_NE(program.find("(T2 1.100 mm: 3 holes; cuts the file's T2 1.000 mm, T3 1.200 mm)"), std::string::npos);

    const struct {
        const char* text;
        int status;
        const char* message;
    } refused[] = {
        {"feed = 60\nfeeed = 70\n", 2, "bad.ini line 2: 'feeed' is no option of gcode"},
        {"[render]\nsize = 10x10\n", 2, "bad.ini line 2: 'render.size' is no option of gcode"},
        {"config = other.ini\n", 2, "bad.ini line 1: 'config' is no option of gcode"},
        {"\ntoolchange = manual\n", 2, "bad.ini line 2: --toolchange: manual not in {changer,pause}"},
        {"feed = 0\n", 2, "--feed needs a number from 1 to 5000 mm/min, not '0'"},
        {"feed = 60\nmirror-x =\n", 2, "bad.ini line 2: 'mirror-x' needs a value, not an empty one"},
        {"mirror-x = \"\"\n", 2, "bad.ini line 1: 'mirror-x' needs a value, not an empty one"},
    };
    for (const auto& c : refused) {
        const std::string bad = dir.Write("bad.ini", c.text);
        run = Gcode(dir, {"--config", bad, "--force"});
        EXPECT_EQ(run.status, c.status) << c.text;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    run = Gcode(dir, {"--config", dir.Path() + "/missing.ini", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.ini: cannot read file (--config)"), std::string::npos) << run.err;
}

TEST(GCodeUserLines, PreambleAndPostambleInTheirPlaces)
{
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const std::string pre = dir.Write("pre.nc", "G54\n(probe first)\nM8"); // no last line end
    const std::string post = dir.Write("post.nc", "M9\n");
    ProcessResult run = Gcode(dir, {"--preamble", pre, "--postamble", post, "--tools", "T2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string program = ReadWholeFile(dir.Path() + "/out.nc");
    EXPECT_NE(program.find("G21 G90 G17 G94 G80\nG54\n(probe first)\nM8\n(T2 1.000 mm: 1 hole)\n"), std::string::npos)
        << program;
    EXPECT_NE(program.find("G80\nM9\nM5\nG0 Z20\nM2\n"), std::string::npos) << program;

    const std::string bad = dir.Write("bad.nc", "G54\nM30\n");
    run = Gcode(dir, {"--postamble", bad, "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bad.nc: line 2: M30 ends the program; the program ends itself (--postamble)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/out.nc"), program); // untouched
}

// The lower-left corner of the board goes to X0 Y0, and the header says by
// how much it moved.
TEST(GCodeZeroStart, BoardStartsAtTheOrigin)
{
    CScratchDir dir;
    dir.Write("board.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX10.0Y-20.0\nX30.0Y-5.0\nM30\n");
    const ProcessResult run = Gcode(dir, {"--zero-start"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string program = ReadWholeFile(dir.Path() + "/out.nc");
    EXPECT_NE(program.find("(the board moved by X-10 Y20 mm to start at X0 Y0 [--zero-start])"), std::string::npos);
    EXPECT_NE(program.find("G98 G81 X0 Y0 Z-1.8 R0.5 F100\nX20 Y15\n"), std::string::npos) << program;
}

TEST(GCodeOrder, SmallFirstChangesBitsByRisingDiameter)
{
    CScratchDir dir;
    dir.Write("board.drl", "M48\nMETRIC\nT1C1.0\nT2C0.6\nT3C0.8\n%\nT1\nX1.0Y1.0\nT2\nX2.0Y2.0\nT3\nX3.0Y3.0\nM30\n");
    for (const auto& [order, changes] :
         std::vector<std::pair<std::string, std::string>>{{"file", "T1 M6\nT2 M6\nT3 M6\n"},
                                                          {"small-first", "T2 M6\nT3 M6\nT1 M6\n"},
                                                          {"large-first", "T1 M6\nT3 M6\nT2 M6\n"}}) {
        const ProcessResult run = Gcode(dir, {"--order", order, "--force"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string seen;
        for (const std::string& line : Lines(ReadWholeFile(dir.Path() + "/out.nc")))
            if (line.find(" M6") != std::string::npos)
                seen += line + "\n";
        EXPECT_EQ(seen, changes) << order;
    }
}

// A hole beyond 10 m of the origin once placed is refused, naming its line.
TEST(GCodeReach, PositionsBeyondTenMetresAreRefused)
{
    CScratchDir dir;
    dir.Write("board.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX5.0Y5.0\nX99999999999.9Y0\nM30\n");
    ProcessResult run = Gcode(dir, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("board.drl: line 7: a position at X99999999999.9 Y0 mm on the machine lies beyond 10 m"),
              std::string::npos)
        << run.err;
    // Placed by the options: the reach counts where the hole ends up.
    dir.Write("board.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX5.0Y5.0\nM30\n");
    const struct {
        std::vector<std::string> options;
        const char* beyond; // the position refused, or null where it is within reach
    } placements[] = {
        {{"--offset", "9999,0"}, "X10004 Y5"},   {{"--offset", "0,9999"}, "X5 Y10004"},
        {{"--offset", "0,-9999"}, nullptr},      {{"--mirror-x", "9999"}, "X19993 Y5"},
        {{"--mirror-x", "-5000"}, "X-10005 Y5"}, {{"--mirror-x", "5000", "--offset", "5000,0"}, "X14995 Y5"},
        {{"--mirror-x", "4999"}, nullptr},       {{"--mirror-x", "5000", "--offset", "-5000,0"}, nullptr},
    };
    for (const auto& p : placements) {
        std::filesystem::remove(dir.Path() + "/out.nc");
        run = Gcode(dir, p.options);
        std::string what;
        for (const std::string& o : p.options)
            what += o + " ";
        if (!p.beyond) {
            EXPECT_EQ(run.status, 0) << what << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_NE(run.err.find(std::string("board.drl: line 6: a position at ") + p.beyond + " mm on the machine"),
                  std::string::npos)
            << what << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.nc")) << what;
    }
}

TEST(GCodeCutters, RefusesWhatCannotWork)
{
    CScratchDir dir;
    dir.Write("board.drl", kBoard);
    const struct {
        std::vector<std::string> options;
        int status;
        const char* message;
    } cases[] = {
        {{"--bits", "0.8,,1.0"}, 2, "--bits: '' is no bit diameter from 0.01 to 20 mm"},
        {{"--bits", "0.8", "--one-bit", "0.9"}, 2, "--one-bit and --bits both choose the bits"},
        {{"--bit-tolerance", "2"}, 2, "--bit-tolerance needs a number from 0 to 1 mm, not '2'"},
        {{"--mill", "0"}, 2, "--mill needs a number from 0.01 to 20 mm"},
        {{"--mill-from", "2.0"}, 2, "--mill-from needs --mill"},
        {{"--mill", "1.0", "--mill-from", "0.9"}, 2, "--mill-from needs a diameter larger than --mill"},
        {{"--mill-step", "0"}, 2, "--mill-step needs a number from 0.05 to 5 mm"},
        {{"--order", "random"}, 2, "--order"},
        {{"--machine", "haas"}, 2, "--machine"},
        {{"--toolchange-xy", "5"}, 2, "--toolchange-xy needs X,Y in mm"},
        {{"--bits", "0.6,1.4"},
         1,
         "no bit within 0.1 mm drills T1 0.800 mm (2 holes), T2 1.000 mm (1 hole), T3 1.200 mm (2 holes): give"},
        {{"--bits", "0.8", "--mill", "1.0"}, 1, "no bit within 0.1 mm drills T2 1.000 mm (1 hole), and the 1.000 mm"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = Gcode(dir, c.options);
        EXPECT_EQ(run.status, c.status) << c.options[0] << " " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.nc")) << c.options[0];
        std::filesystem::remove(dir.Path() + "/out.nc");
    }
}

// The picture: Y up, each hole in its bit's colour, a legend below; written
// as `render` writes, never over IN, an existing one only with --force.
TEST(GCodePlot, DrawsTheProgramFromAbove)
{
    CScratchDir dir;
    dir.Write("board.drl", "M48\nMETRIC\nT1C1.0\nT2C3.0\n%\nT1\nX0Y0\nX10.0Y10.0\nT2\nX10.0Y0\nM30\n");
    const std::string plot = dir.Path() + "/plot.png";
    ProcessResult run = Gcode(dir, {"--bits", "1.0", "--mill", "1.0", "--plot", plot});
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedPng png = DecodePng(ReadWholeFile(plot));
    ASSERT_TRUE(png.ok) << png.error;
    // The extent is -0.5..11.5 by -1.5..10.5 (the 3 mm hole): 12 mm on
    // 1004 pixels after the 10-pixel margins.
    const double scale = 1004.0 / 12.0;
    auto at = [&](double x, double y) { return png.At(int(10 + (x + 0.5) * scale), int(10 + (10.5 - y) * scale)); };
    const COLORREF first = RGB(0xD6, 0x27, 0x28), second = RGB(0x1F, 0x77, 0xB4);
    // Beside the centres, off the rapids that join them.
    EXPECT_EQ(at(0.3, -0.3), first);
    EXPECT_EQ(at(10.3, 9.7), first); // up: high Y is near the top
    EXPECT_EQ(at(10.0 + 1.2, 0.0), second) << "the milled area reaches the hole's edge";
    EXPECT_NE(at(10.0 + 1.6, 0.0), second);
    EXPECT_GT(png.height, int(10 + 12 * scale) + 2 * 14) << "a legend row per cutter";
    bool text = false;
    for (int x = 0; x < png.width; ++x)
        text = text || png.At(x, png.height - 20) == RGB(0, 0, 0);
    EXPECT_TRUE(text);

    // Checked before anything is written: an existing picture, the input.
    std::filesystem::remove(dir.Path() + "/out.nc");
    run = Gcode(dir, {"--plot", plot});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("plot.png: exists; use --force to replace it"), std::string::npos) << run.err;
    run = Gcode(dir, {"--plot", dir.Path() + "/board.drl", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("board.drl: is the input file; it is never replaced"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.nc"));
}

} // namespace
