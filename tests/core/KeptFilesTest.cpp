// The real drill files kept apart from the corpus (tests/data/kept,
// SOURCES.md there), read as the command line reads them: in the folders
// their exports wrote, with the companions found there. Each row was checked
// by hand against the file's own evidence and its companions: Allegro's
// nc_param.txt and ncdrill.log, DesignSpark's Plot Report, the Gerbers of the
// same export, the pitches of its parts, the size of the board. A file that
// states no digits and that nothing singles out reads as a weak guess, which
// gcode refuses. And against gerbv's drill export where gerbv reads the file
// right; where it does not, the row says why.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "tests/support/GerbvDrill.h"

namespace {

const std::string kKept = std::string(TEST_DATA_DIR) + "/kept/";

struct KeptRow {
    const char* file;    // below tests/data/kept
    const char* reading; // the first line of DescribeReading, with its companions
    const char* alone;   // the same without them, where it differs; else ""
    size_t holes, slots;
    int routes;
    double extent[4];  // min x, min y, max x, max y, millimetres
    const char* gerbv; // nullptr where gerbv gives the same holes; else why it is wrong
};

// clang-format off
const std::vector<KeptRow> kRows = {
    {"cluck2sesame/seeed/Drill Drawing.NC",
     "METRIC, trailing zeros guessed (LZ on line 3, but 320 numbers end in 0 and none keeps a leading 0), 3.5 digits from DesignSpark Plot Report.TXT in its folder",
     "METRIC, trailing zeros guessed (LZ on line 3, but 320 numbers end in 0 and none keeps a leading 0), format guessed 3.5 (51 of 160 steps to the nearest hole on a standard pitch, 1.4 by chance; 0 under 3.3)",
     160, 0, 0, {5.002, 4.152, 103.002, 104.152},
     "gerbv reads the LZ the header states: X713740 is 71.374 mm to it beside X1228090 at 12.2809 mm; the Plot Report says leading zeros suppressed at 3.5, and the outline it drew is 107.9 x 107.5 mm"},
    {"gerbonara/allegro-2/MinnowMax_RevA1_DRILL/MinnowMax_RevA1_NCDRILL.drl",
     "INCH from nc_param.txt in its folder, numbers written in full, 8 digits, 3.5 digits from nc_param.txt in its folder",
     "INCH guessed (from the ;Holesize comments in MILS), numbers written in full, 8 digits, format guessed 3.5 (361 of 1942 steps to the nearest hole on a standard pitch, 28.3 by chance; 0 under 2.6)",
     1991, 0, 0, {1.270, -5.080, 199.390, 78.740},
     "gerbv takes its inch default of 4 decimals for numbers of 8 digits: a panel of 1981 x 838 mm; nc_param.txt and ncdrill.log beside it say FORMAT 3.5"},
    {"gerbonara/allegro/ncdrill-1-4.drl",
     "INCH from nc_param.txt in its folder, numbers written in full, 6 digits, 2.4 digits from nc_param.txt in its folder",
     "INCH guessed (from the ;Holesize comments in MILS), numbers written in full, 6 digits, 2.4 digits by default",
     287, 0, 0, {0.000, -0.457, 85.176, 49.426},
     nullptr},
    {"gerbonara/diptrace/keyboard.drl",
     "INCH, numbers written in full, 6 digits, 2.4 digits by default",
     "",
     106, 0, 0, {12.319, 13.810, 59.530, 86.200},
     nullptr},
    {"gerbonara/diptrace/mainboard.drl",
     "INCH, numbers written in full, 6 digits, 2.4 digits by default",
     "",
     168, 0, 0, {11.430, 13.017, 91.915, 60.800},
     nullptr},
    {"gerbonara/easyeda/Gerber_Drill_NPTH.DRL",
     "INCH, leading zeros, 2.4 digits from ;FILE_FORMAT (line 3)",
     "",
     4, 0, 0, {39.642, 17.780, 66.820, 56.134},
     "INCH,LZ then ;FILE_FORMAT=2:4: gerbv 2.9 puts the 4 decimals where the 2 integer digits belong when it reads a number from the left, and every hole comes out 100 times too far"},
    {"gerbonara/geda/controller.unplated-drill.cnc",
     "INCH, numbers written in full, 6 digits, 2.4 digits by default; the only reading under which no holes overlap and the board is 3 to 620 mm across",
     "",
     10, 0, 0, {8.255, 67.945, 160.655, 76.835},
     nullptr},
    {"gerbonara/geda/driver.plated-drill.cnc",
     "INCH, numbers written in full, 6 digits, 2.4 digits by default",
     "",
     69, 0, 0, {5.080, 5.080, 40.640, 66.040},
     nullptr},
    {"gerbonara/geda/driver.unplated-drill.cnc",
     "INCH, numbers written in full, 6 digits, 2.4 digits by default; a weak guess: 2 readings give a possible board",
     "",
     2, 0, 0, {18.415, 65.405, 28.575, 74.295},
     nullptr},
    {"gerbonara/kicad-older/chibi_2024.drl",
     "INCH, decimal numbers",
     "",
     342, 0, 0, {49.9745, -120.7135, 145.001, -45.720},
     nullptr},
    {"gerbonara/kicad-x2-tests/x2ap/Flashpads-NPTH.drl",
     "METRIC, decimal numbers",
     "",
     4, 0, 0, {23.070, -62.424, 41.879, -59.013},
     nullptr},
    {"gerbonara/kicad-x2-tests/x2ap/Flashpads-PTH.drl",
     "METRIC, decimal numbers",
     "",
     60, 0, 16, {22.180, -67.536, 96.768, -23.568},
     nullptr},
    {"gerbonara/ncdrill.DRD",
     "INCH, trailing zeros guessed (36 numbers end in 0, none keeps a leading 0), 2.4 digits by default",
     "",
     36, 0, 0, {3.810, 10.323, 52.832, 43.089},
     nullptr},
    {"gerbonara/siemens-2/NCDrill/ContourPlated.ncd",
     "METRIC, trailing zeros, 3.3 digits from the ; Format comment (line 5)",
     "",
     0, 0, 9, {56.668, 6.560, 120.759, 64.369},
     "gerbv does not read routed strokes (G00, M15, G01, M16): it exports holes at their points; the file has no hole"},
    {"gerbonara/siemens-2/NCDrill/ThruHoleNonPlated.ncd",
     "METRIC, trailing zeros, 3.3 digits from the ; Format comment (line 5)",
     "",
     9, 0, 0, {58.168, 32.855, 112.242, 64.588},
     nullptr},
    {"gerbonara/siemens-2/NCDrill/ThruHolePlated.ncd",
     "METRIC, trailing zeros, 3.3 digits from the ; Format comment (line 5)",
     "",
     294, 0, 0, {1.757, 2.989, 120.438, 68.062},
     nullptr},
    {"gerbonara/siemens/80101_0125_F200_ContourPlated.ncd",
     "INCH, leading zeros, 2.4 digits from the ; Format comment (line 5)",
     "",
     0, 0, 9, {1.267, 7.899, 52.725, 65.580},
     "gerbv does not read routed strokes (G00, M15, G01, M16): it exports holes at their points; the file has no hole"},
    {"gerbonara/siemens/80101_0125_F200_ThruHoleNonPlated.ncd",
     "INCH, leading zeros, 2.4 digits from the ; Format comment (line 5)",
     "",
     4, 0, 0, {37.554, 18.504, 82.680, 67.945},
     nullptr},
    {"hotpi/Plots/HotPi - Drill Data - [Through Hole] (Unplated).drl",
     "INCH, numbers written in full, 8 digits, 3.5 digits from HotPi (Plot Report).txt in its folder",
     "INCH, numbers written in full, 8 digits, format guessed 3.5 (the only reading under which no holes overlap and the board is 3 to 620 mm across)",
     4, 0, 1, {0.152, 0.152, 90.127, 140.103},
     "gerbv takes 4 decimals, its inch default, for numbers of 8 digits: a board of 900 x 1400 mm; the Plot Report says 3.5, and the Board Outline beside it is 90.0 x 140.0 mm"},
    {"hotpi/Plots/HotPi - Drill Data - [Through Hole].drl",
     "INCH, numbers written in full, 8 digits, 3.5 digits from HotPi (Plot Report).txt in its folder",
     "INCH, numbers written in full, 8 digits, format guessed 3.5 (77 of 108 steps to the nearest hole on a standard pitch, 0.2 by chance; 2 under 2.6)",
     109, 0, 0, {4.610, 5.867, 86.525, 132.187},
     "gerbv takes 4 decimals, its inch default, for numbers of 8 digits: ten times too large; the Plot Report says 3.5, and the pins then step 0.1 in"},
    {"magda-1hz/GERBER/DESIGN1-1-2.drl",
     "METRIC from nc_param.txt in the folder above, numbers written in full, 7 digits, 2.5 digits from nc_param.txt in the folder above",
     "METRIC guessed (from the ;Holesize comments in MM), numbers written in full, 7 digits, format guessed 2.5 (the only reading under which no holes overlap and the board is 3 to 620 mm across)",
     22, 0, 0, {2.032, 11.963, 72.974, 52.959},
     "a file with no header: gerbv reads inch at 2.4 (the MM is only in its ;Holesize comments), 25.4 times too large and more; nc_param.txt in the folder above says 2.5 mm, and the copper Gerber beside it is 75.0 x 45.1 mm"},
    {"rf-pwr-div/GerberFiles/1-16_Power_Splitter-1-2.drl",
     "METRIC, numbers written in full, 10 digits, 5.5 digits from nc_param.txt in the folder above",
     "METRIC, numbers written in full, 10 digits, format guessed 5.5 (65 of 257 steps to the nearest hole on a standard pitch, 1.9 by chance; 0 under 3.7)",
     894, 0, 0, {2.163, 2.028, 158.384, 158.060},
     "gerbv takes 4 decimals for METRIC numbers of 10 digits: ten times too large; nc_param.txt in the folder above says 5.5, and its 0.2 mm repeat steps are then the 2.0 mm of a via fence"},
    {"rf-pwr-div/Output/NC Drill/1-16_Power_Splitter-1-2.drl",
     "INCH, numbers written in full, 7 digits, format guessed 2.5 (numbers of 7 digits, 5 taken as decimals)",
     "",
     1032, 0, 0, {2.163, 2.028, 158.384, 158.060},
     "gerbv takes its inch default of 4 decimals for numbers of 7 digits: ten times too large; at 2.5 the board is the 156 mm of the metric export of the same design (GerberFiles)"},
};
// clang-format on

CExcellonReading Read(const std::string& path, bool companions)
{
    CReadOptions options;
    options.m_bFindCompanions = companions;
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonFile(path, options, reading), EExcellonResult::Read) << path << ": " << reading.m_strError;
    return reading;
}

std::string FirstLine(const CExcellonReading& reading)
{
    const std::string text = DescribeReading(reading);
    return text.substr(0, text.find('\n'));
}

TEST(KeptFiles, ReadAsCheckedByHandInTheirExportsFolders)
{
    for (const KeptRow& row : kRows) {
        const std::string path = kKept + row.file;
        const CExcellonReading reading = Read(path, true);
        EXPECT_EQ(FirstLine(reading), row.reading) << row.file;
        EXPECT_EQ(FirstLine(Read(path, false)), *row.alone ? row.alone : row.reading) << row.file;
        EXPECT_EQ(reading.m_holes.size(), row.holes) << row.file;
        EXPECT_EQ(reading.m_slots.size(), row.slots) << row.file;
        EXPECT_EQ(reading.CountRoutesCut(), row.routes) << row.file;
        CDrillPoint min, max;
        ASSERT_TRUE(ReadingExtent(reading, min, max)) << row.file;
        EXPECT_NEAR(min.x, row.extent[0], 5e-4) << row.file;
        EXPECT_NEAR(min.y, row.extent[1], 5e-4) << row.file;
        EXPECT_NEAR(max.x, row.extent[2], 5e-4) << row.file;
        EXPECT_NEAR(max.y, row.extent[3], 5e-4) << row.file;
    }
}

// gerbv's export is INCH with four decimals: half of its last digit and a
// little for the sums.
const double kGerbvTolerance = 0.0015;

bool SameHolesAsGerbv(const CExcellonReading& reading, const CGerbvDrill& gerbv, std::string& why)
{
    std::vector<CDrillPoint> theirs;
    for (const std::string& line : gerbv.m_holes) {
        const size_t x = line.find('X'), y = line.find('Y');
        if (x == std::string::npos || y == std::string::npos)
            continue;
        theirs.emplace_back(std::stod(line.substr(x + 1, y - x - 1)) * 1e-4 * 25.4,
                            std::stod(line.substr(y + 1)) * 1e-4 * 25.4);
    }
    if (theirs.size() != reading.m_holes.size()) {
        why = std::to_string(theirs.size()) + " holes to gerbv";
        return false;
    }
    std::vector<bool> used(theirs.size(), false);
    for (const CFileHole& hole : reading.m_holes) {
        bool found = false;
        for (size_t i = 0; i < theirs.size() && !found; ++i)
            if (!used[i] && std::fabs(theirs[i].x - hole.m_dX) <= kGerbvTolerance &&
                std::fabs(theirs[i].y - hole.m_dY) <= kGerbvTolerance)
                used[i] = found = true;
        if (!found) {
            why = "gerbv has no hole at " + std::to_string(hole.m_dX) + ", " + std::to_string(hole.m_dY);
            return false;
        }
    }
    return true;
}

TEST(KeptFiles, GiveGerbvsHolesWhereGerbvReadsTheFileRight)
{
    if (!kGerbvJudges)
        GTEST_SKIP() << "gerbv is a Linux program; on Windows the outputs are compared with the Linux ones";
    CScratchDir dir;
    int compared = 0;
    for (const KeptRow& row : kRows) {
        if (row.gerbv)
            continue;
        const CGerbvDrill gerbv = ReadWithGerbv(kKept + row.file, dir.Path() + "/export.exc");
        ASSERT_TRUE(gerbv.m_bRead) << row.file << ": " << gerbv.m_strError;
        std::string why;
        EXPECT_TRUE(SameHolesAsGerbv(Read(kKept + row.file, true), gerbv, why)) << row.file << ": " << why;
        ++compared;
    }
    EXPECT_EQ(compared, 13);
}

} // namespace
