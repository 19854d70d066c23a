// Programs with the bits a hobbyist owns and an end mill, run by LinuxCNC's
// rs274 and judged by sweeping the cutter along its canonical moves: every
// real file with two hobby sets, the boards the feature was made for, and
// generated slots and routes with arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Rs274Judge.h"
#include "SweptJudge.h"
#include "TestSupport.h"
#include "excellon/ExcellonReader.h"

namespace {

const double kDepth = -1.8; // the default drilling depth

CutterSet Cutters(std::vector<double> bits, double mill, double millFrom = 0.0,
                  std::vector<std::pair<double, double>> tools = {})
{
    CutterSet set;
    set.bits = std::move(bits);
    set.mill = mill;
    set.millFrom = millFrom;
    set.tools = std::move(tools);
    return set;
}

std::string List(const std::vector<double>& bits)
{
    std::string text;
    for (double bit : bits) {
        std::ostringstream one;
        one << bit;
        text += (text.empty() ? "" : ",") + one.str();
    }
    return text;
}

std::string Text(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A coordinate as a drill file writes it, with its point.
std::string Coordinate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The program gcode writes for IN with the cutters; status and standard
// error in `run`.
std::string WriteProgram(const std::string& in, const CutterSet& set, const std::vector<std::string>& more,
                         ProcessResult& run)
{
    CScratchDir dir;
    const std::string out = dir.Path() + "/out.ngc";
    std::vector<std::string> argv = {
        CLI_PATH, "gcode", in, "-o", out, "--bits", List(set.bits), "--bit-tolerance", Text(set.tolerance)};
    if (set.mill > 0.0)
        argv.insert(argv.end(), {"--mill", Text(set.mill)});
    if (set.millFrom > 0.0)
        argv.insert(argv.end(), {"--mill-from", Text(set.millFrom)});
    std::string tools;
    for (const auto& range : set.tools)
        tools += (tools.empty() ? "" : ",") + Coordinate(range.first) + "-" + Coordinate(range.second);
    if (!tools.empty())
        argv.insert(argv.end(), {"--tools", tools});
    argv.insert(argv.end(), more.begin(), more.end());
    run = RunProgram(argv);
    return std::filesystem::exists(out) ? ReadWholeFile(out) : std::string();
}

std::vector<int> ToolsOf(const CutterSet& set)
{
    std::vector<int> tools;
    for (size_t k = 0; k <= set.bits.size(); ++k)
        tools.push_back(int(k) + 1);
    return tools;
}

// Writes, runs and judges IN's program; false, with the test failed, on any
// fault. A file that no cutter fits must be refused, writing nothing.
void ExpectCutAsTheFileSays(const std::string& in, const CutterSet& set, const std::vector<std::string>& more = {},
                            bool inch = false)
{
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonFile(in, CReadOptions(), reading), EExcellonResult::Read) << reading.m_strError;
    ProcessResult run;
    std::vector<std::string> options = more;
    if (reading.m_choice.m_bWeak)
        options.push_back("--accept-guess"); // refused otherwise, as a test of its own shows
    const std::string program = WriteProgram(in, set, options, run);
    const bool nothing = reading.m_holes.empty() && reading.m_slots.empty() && reading.CountRoutesCut() == 0;
    if (nothing || !UnfitFeatures(reading, set).empty() || (!set.tools.empty() && run.status == 1)) {
        // Refused, writing nothing; with a list, for naming no tool of the
        // file, or none but what no cutter fits.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(program, "");
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    const Rs274Result judged = RunRs274(program, ToolsOf(set));
    ASSERT_EQ(judged.status, 0) << judged.err;
    const SweepReport report = JudgeSweep(judged.calls, reading, set, kDepth, inch);
    for (const std::string& fault : report.faults)
        ADD_FAILURE() << fault;
    EXPECT_TRUE(report.ended);
    EXPECT_EQ(report.drilled + report.milledHoles, report.holes);
    if (set.tools.empty()) {
        EXPECT_EQ(report.holes, int(reading.m_holes.size()));
    }
}

std::string FileCaseName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = std::filesystem::path(info.param).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class MillOnRealFiles : public testing::TestWithParam<std::string>
{};

// Two sets hobbyists own: four small bits and a 1 mm mill; two bits and a
// 2 mm mill. A file with holes that neither fits (most real boards have
// vias of 0.2 to 0.4 mm) is refused whole; then the tools each set can cut
// (--tools) are cut as the file says.
TEST_P(MillOnRealFiles, CutWithHobbySets)
{
    SKIP_WITHOUT_RS274();
    CExcellonReading reading;
    if (ReadExcellonFile(GetParam(), CReadOptions(), reading) != EExcellonResult::Read)
        GTEST_SKIP() << "the reading refuses it: " << reading.m_strError;
    const CutterSet sets[] = {
        Cutters({0.6, 0.8, 1.0, 1.2}, 1.0),
        Cutters({0.8, 1.0}, 2.0),
        Cutters({0.6, 0.8, 1.0, 1.2}, 1.0, 0.0, {{0.5, 1.3}, {1.001, 20.0}}),
        Cutters({0.8, 1.0}, 2.0, 0.0, {{0.7, 1.1}, {2.001, 20.0}}),
    };
    for (const CutterSet& set : sets) {
        SCOPED_TRACE("bits " + List(set.bits) + ", mill " + Text(set.mill) + (set.tools.empty() ? "" : ", a list"));
        ExpectCutAsTheFileSays(GetParam(), set);
    }
}

INSTANTIATE_TEST_SUITE_P(GCode, MillOnRealFiles, testing::ValuesIn(CorpusFiles()), FileCaseName);

std::string WriteFile(const CScratchDir& dir, const std::string& name, const std::string& text)
{
    return dir.Write(name, text);
}

// Real boards the work was made for: the Arduino Uno's mounting holes of
// 2.2 and 3.2 mm beside its 0.6 to 1.3 mm holes; pcb2gcode's file of 1.0
// and 3.0 mm wide G85 slots beside 0.4 and 1.0 mm holes.
TEST(MillJudge, RealBoardsWithMountingHolesAndSlots)
{
    SKIP_WITHOUT_RS274();
    const std::string uno = std::string(CORPUS_DIR) + "/tracespace__arduino-uno.drd";
    const std::string slots = std::string(CORPUS_DIR) + "/pcb2gcode-slotsmm__slots.drl";
    for (const char* machine : {"linuxcnc", "grbl"}) {
        ExpectCutAsTheFileSays(uno, Cutters({0.6, 0.8, 1.0, 1.3}, 0.8), {"--machine", machine});
        ExpectCutAsTheFileSays(slots, Cutters({0.4, 1.0}, 1.0), {"--machine", machine});
    }
}

// A board with mounting holes of 2.2 and 3.2 mm beside small holes.
TEST(MillJudge, MountingHolesMilledWithTheSmallMill)
{
    SKIP_WITHOUT_RS274();
    CScratchDir dir;
    const std::string in =
        WriteFile(dir, "board.drl",
                  "M48\nMETRIC\nT1C0.6\nT2C0.8\nT3C2.2\nT4C3.2\nT5C1.0\n%\nT1\nX1.0Y1.0\nX2.0Y1.0\nT3\nX10.0Y10.0\n"
                  "X30.0Y10.0\nT2\nX3.0Y1.0\nT4\nX10.0Y30.0\nX30.0Y30.0\nX30.0Y30.0\nT5\nX5.0Y5.0\nM30\n");
    ExpectCutAsTheFileSays(in, Cutters({0.6, 0.8, 1.0, 1.3}, 0.8));
    ExpectCutAsTheFileSays(in, Cutters({0.6, 0.8, 1.0, 1.3}, 0.8), {"--no-canned-cycles", "--toolchange", "pause"});
    ExpectCutAsTheFileSays(in, Cutters({0.6, 0.8, 1.0, 1.3}, 0.8), {"--inch"}, true);
    // --mill-from: the 1.0 mm hole milled too, though a bit fits it.
    ExpectCutAsTheFileSays(in, Cutters({0.6, 0.8, 1.0, 1.3}, 0.8, 0.9));
}

TEST(MillJudge, WideAndNarrowSlots)
{
    SKIP_WITHOUT_RS274();
    CScratchDir dir;
    const std::string in = WriteFile(dir, "slots.drl",
                                     "M48\nMETRIC\nT1C1.0\nT2C3.0\nT3C0.4\n%\nT1\nX0Y0G85X10.0Y0\nX0Y5.0G85X0Y9.0\n"
                                     "T2\nX20.0Y0G85X30.0Y4.0\nX20.0Y10.0G85X20.0Y10.0\nT3\nX0Y20.0G85X5.0Y20.0\n"
                                     "X7.0Y20.0\nM30\n");
    ExpectCutAsTheFileSays(in, Cutters({0.4, 1.0}, 1.0));
    ExpectCutAsTheFileSays(in, Cutters({0.4, 1.0}, 1.0), {"--mill-step", "0.7", "--order", "large-first"});
}

// Routed slots 0.6 to 1.0 mm wide with twelve bits and a 0.6 mm mill.
TEST(MillJudge, RoutedSlotsWithTwelveBits)
{
    SKIP_WITHOUT_RS274();
    CScratchDir dir;
    std::string text = "M48\nMETRIC\nT1C0.6\nT2C0.8\nT3C1.0\n%\n";
    for (int t = 1; t <= 3; ++t) {
        text += "T" + std::to_string(t) + "\n";
        for (int i = 0; i < 3; ++i) {
            const double x = 10.0 * t, y = 6.0 * i;
            text += "G00X" + Coordinate(x) + "Y" + Coordinate(y) + "\nM15\nG01X" + Coordinate(x + 3.0 + i) + "Y" +
                    Coordinate(y + 0.5 * i) + "\nM16\nG05\n";
        }
    }
    const std::string in = WriteFile(dir, "routes.drl", text + "M30\n");
    std::vector<double> bits;
    for (int k = 0; k < 12; ++k)
        bits.push_back(0.2 + 0.1 * k + (k == 11 ? 0.2 : 0.0)); // 0.2 to 1.3, and 1.5
    ExpectCutAsTheFileSays(in, Cutters(bits, 0.6));
}

// Random routes of lines and arcs (centres by I/J and by A, arcs tighter
// than the stroke, whole circles) and slots, cut with a mill narrower than
// them.
TEST(MillJudge, GeneratedRoutesWithArcs)
{
    SKIP_WITHOUT_RS274();
    std::mt19937 random(25);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int file = 0; file < 6; ++file) {
        CScratchDir dir;
        std::ostringstream text;
        text.precision(4);
        text << std::fixed << "M48\nMETRIC\nT1C" << 0.8 + 0.8 * unit(random) << "\nT2C" << 1.0 + 1.5 * unit(random)
             << "\n%\n";
        for (int route = 0; route < 4; ++route) {
            text << "T" << 1 + route % 2 << "\n";
            double x = 20.0 * route, y = 10.0 * file;
            text << "G00X" << x << "Y" << y << "\nM15\n";
            for (int move = 0; move < 4; ++move) {
                const double kind = unit(random);
                const double nx = x + 2.0 + 4.0 * unit(random), ny = y + 4.0 * unit(random) - 2.0;
                if (kind < 0.3) {
                    text << "G01X" << nx << "Y" << ny << "\n";
                } else if (kind < 0.6) {
                    // The centre beside the chord: a radius from half the chord up.
                    const double mx = (x + nx) / 2, my = (y + ny) / 2, side = unit(random) < 0.5 ? -1.0 : 1.0;
                    const double k = 0.3 * unit(random);
                    const double cx = mx - side * k * (ny - y), cy = my + side * k * (nx - x);
                    text << (unit(random) < 0.5 ? "G02" : "G03") << "X" << nx << "Y" << ny << "I" << cx - x << "J"
                         << cy - y << "\n";
                } else if (kind < 0.85) {
                    const double half = std::hypot(nx - x, ny - y) / 2;
                    text << (unit(random) < 0.5 ? "G02" : "G03") << "X" << nx << "Y" << ny << "A"
                         << half * (1.0 + unit(random)) << "\n";
                } else {
                    // A whole circle round a centre 0.4 to 1.4 mm away.
                    text << "G03X" << x << "Y" << y << "I" << 0.4 + unit(random) << "J0\n";
                    continue;
                }
                x = nx;
                y = ny;
            }
            text << "M16\nG05\n";
        }
        text << "T1\nX" << 5.0 << "Y" << -10.0 << "G85X" << 9.0 << "Y" << -8.0 << "\nM30\n";
        const std::string in = WriteFile(dir, "generated.drl", text.str());
        SCOPED_TRACE(text.str());
        ExpectCutAsTheFileSays(in, Cutters({0.8}, 0.5));
        ExpectCutAsTheFileSays(in, Cutters({0.8}, 0.5), {"--mill-step", "1", "--mill-feed", "300"});
    }
}

// The judge itself: programs that cut outside, leave a part uncut, drill
// with the wrong bit or not at all are caught.
TEST(MillJudge, CatchesWrongCuts)
{
    SKIP_WITHOUT_RS274();
    CScratchDir dir;
    const std::string in =
        WriteFile(dir, "two.drl", "M48\nMETRIC\nT1C0.8\nT2C3.0\n%\nT1\nX1.0Y1.0\nT2\nX10.0Y10.0\nM30\n");
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonFile(in, CReadOptions(), reading), EExcellonResult::Read);
    const CutterSet set = Cutters({0.8, 1.0}, 1.0);
    const std::string drill = "G21 G90\nG0 Z20\nM5\nT1 M6\nS1000 M3\nG0 X1 Y1\nG0 Z2\nG1 Z-1.8 F100\nG0 Z2\n";
    const std::string change = "G0 Z20\nM5\nT3 M6\nS1000 M3\n";
    const std::string start = drill + change;
    // The 3 mm hole milled right: radius 1 round it at depth, then inward.
    const std::string mill = "G0 X11 Y10\nG0 Z0.5\nG1 Z0 F100\nG3 X11 Y10 Z-1.8 I-1 J0\nG3 X11 Y10 I-1 J0\n"
                             "G1 X10.3 Y10\nG3 X10.3 Y10 I-0.3 J0\nG0 Z2\n";
    const struct {
        const char* name;
        std::string program;
        const char* fault; // null: none
    } cases[] = {
        {"right", start + mill, nullptr},
        {"outside", start + mill + "G0 X11 Y10\nG0 Z0.5\nG1 Z-0.5\nG1 X11.2\nG0 Z2\n", "outside every feature"},
        {"centre left", start + "G0 X11 Y10\nG0 Z0.5\nG1 Z0 F100\nG3 X11 Y10 Z-1.8 I-1 J0\nG3 X11 Y10 I-1 J0\nG0 Z2\n",
         "is not cut to depth"},
        {"shallow",
         start + "G0 X11 Y10\nG0 Z0.5\nG1 Z0 F100\nG3 X11 Y10 Z-1.7 I-1 J0\nG3 X11 Y10 I-1 J0\n"
                 "G1 X10.3 Y10\nG3 X10.3 Y10 I-0.3 J0\nG0 Z2\n",
         "is not cut to depth"},
        {"wrong bit",
         "G21 G90\nG0 Z20\nM5\nT2 M6\nS1000 M3\nG0 X1 Y1\nG0 Z2\nG1 Z-1.8 F100\nG0 Z2\nG0 Z20\nM5\nT3 M6\n"
         "S1000 M3\n" +
             mill,
         "is not plunged at its centre with T1"},
        {"twice", drill + "G1 Z-1.8\nG0 Z2\n" + change + mill, "that drills no hole"},
        {"the mill in a small hole", start + mill + "G0 X1 Y1\nG0 Z0.5\nG1 Z-1.8\nG0 Z2\n", "outside every feature"},
        {"sideways rapid", start + mill + "G0 X10.5 Y10\nG0 Z-0.5\nG0 X10.6\n", "a sideways rapid below the surface"},
    };
    for (const auto& c : cases) {
        const Rs274Result run = RunRs274(c.program + "M5\nG0 Z20\nM2\n", {1, 2, 3});
        ASSERT_EQ(run.status, 0) << c.name << run.err;
        const SweepReport report = JudgeSweep(run.calls, reading, set, kDepth, false);
        if (!c.fault) {
            EXPECT_TRUE(report.faults.empty()) << c.name << ": " << (report.faults.empty() ? "" : report.faults[0]);
            continue;
        }
        bool found = false;
        for (const std::string& fault : report.faults)
            found = found || fault.find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.name;
    }
}

} // namespace
