// The files a CAD export writes beside its drill files: what each kind says
// of the drill file's format (real ones from tests/data/kept, and what they
// must refuse), the extent of a Gerber, and which files of a folder are taken,
// with the notes for those that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/Companions.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "tests/support/TestCases.h"

namespace {

const std::string kKept = std::string(TEST_DATA_DIR) + "/kept/";

struct FormatCase : NamedCase {
    std::string text; // the companion's text, or "@path" of a kept file
    // What it must say: "" where it says nothing of a part. Units "INCH" or
    // "METRIC"; zeros "LZ", "TZ" or "full"; digits "I.D", "I." or ".D".
    const char* units;
    const char* zeros;
    const char* digits;
    const char* problem; // a part of the problem of a file that cannot be used, or ""
};

std::string TextOf(const std::string& text)
{
    return text[0] == '@' ? ReadWholeFile(kKept + text.substr(1)) : text;
}

// clang-format off
const std::vector<FormatCase> kFormatCases = {
    // Allegro's header-less metric export: 7-digit integers, 2.5 in nc_param.txt.
    {"allegro_nc_param_metric", "@magda-1hz/nc_param.txt", "METRIC", "full", "2.5", ""},
    {"allegro_nc_param_inch", "@gerbonara/allegro/nc_param.txt", "INCH", "full", "2.4", ""},
    {"allegro_nc_param_5_5", "@rf-pwr-div/nc_param.txt", "METRIC", "full", "5.5", ""},
    // ncdrill.log repeats the parameters of each run, FORMAT 3.5 among them.
    {"allegro_ncdrill_log", "@gerbonara/allegro-2/MinnowMax_RevA1_DRILL/ncdrill.log", "INCH", "full", "3.5", ""},
    {"designspark_inches_no_suppression", "@hotpi/Plots/HotPi (Plot Report).txt", "INCH", "full", "3.5", ""},
    // "Zero suppression Leading": leading zeros dropped, trailing ones kept.
    {"designspark_mm_leading_suppressed", "@cluck2sesame/seeed/DesignSpark Plot Report.TXT", "METRIC", "TZ", "3.5", ""},
    {"eagle_dri", "Drill Station Info File: board.dri\n\nDrill File Info:\n\n Data Mode         : Absolute\n"
                  " Units             : 1/10000 Inch\n", "INCH", "", ".4", ""},
    {"eagle_dri_metric", "Drill File Info:\n Units : 1/1000 mm\n", "METRIC", "", ".3", ""},
    {"nc_param_leading_suppressed", "INTEGER-PLACES 3\nDECIMAL-PLACES 3\nSUPPRESS-LEAD-ZEROES YES\n"
                                    "SUPPRESS-TRAIL-ZEROES NO\n", "", "TZ", "3.3", ""},
    {"nc_param_trailing_suppressed", "DECIMAL-PLACES 4\nSUPPRESS-LEAD-ZEROES NO\nSUPPRESS-TRAIL-ZEROES YES\n",
        "", "LZ", ".4", ""},
    {"nc_param_both_suppressed", "INTEGER-PLACES 2\nSUPPRESS-LEAD-ZEROES YES\nSUPPRESS-TRAIL-ZEROES YES\n",
        "", "", "", "both leading and trailing zeros"},
    {"nc_param_places_out_of_range", "INTEGER-PLACES 12\nDECIMAL-PLACES 5\n", "", "", "", "INTEGER-PLACES 12"},
    {"nc_param_unknown_units", "INTEGER-PLACES 2\nOUTPUT-UNITS FURLONGS\n", "", "", "", "OUTPUT-UNITS"},
    {"ncdrill_log_runs_disagree", "NC PARAMETERS\n\n FORMAT 2.4\n\nNC PARAMETERS\n\n FORMAT 3.5\n", "", "", "",
        "runs with different parameters"},
    {"plot_report_bad_format", "Plot Report\nDrill Settings\n==\n    Format 0.5 absolute in mm.\n", "", "", "",
        "drill format 0.5"},
    {"a_readme_says_nothing", "Customer: someone\nDrill Holes: all plated\n", "", "", "", ""},
};
// clang-format on

class CompanionFormat : public testing::TestWithParam<FormatCase>
{};

TEST_P(CompanionFormat, SaysWhatTheFileSays)
{
    const FormatCase& c = GetParam();
    CCompanionFormat format;
    std::string problem;
    const bool read = ReadCompanionFormat(TextOf(c.text), format, problem);
    const bool nothing = !*c.units && !*c.zeros && !*c.digits;
    EXPECT_EQ(read, !nothing) << problem;
    if (*c.problem) {
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        return;
    }
    EXPECT_EQ(problem, "");
    const std::string units = !format.m_bUnits ? "" : format.m_units == EUnits::Inch ? "INCH" : "METRIC";
    const std::string zeros = format.m_bFull                      ? "full"
                              : !format.m_bZeros                  ? ""
                              : format.m_zeros == EZeros::Leading ? "LZ"
                                                                  : "TZ";
    std::string digits;
    if (format.m_bInteger || format.m_bDecimal)
        digits = (format.m_bInteger ? std::to_string(format.m_nInteger) : "") + "." +
                 (format.m_bDecimal ? std::to_string(format.m_nDecimal) : "");
    EXPECT_EQ(units, c.units);
    EXPECT_EQ(zeros, c.zeros);
    EXPECT_EQ(digits, c.digits);
}

INSTANTIATE_TEST_SUITE_P(Texts, CompanionFormat, testing::ValuesIn(kFormatCases), CaseName());

struct ExtentCase : NamedCase {
    std::string text;
    bool read;
    double box[4]; // min x, min y, max x, max y, millimetres
};

// clang-format off
const std::vector<ExtentCase> kExtentCases = {
    // Inch, 3.5, leading zeros omitted, corner arcs, a closing move to X0Y0
    // that draws nothing. The boxes of the real files were measured apart,
    // by a script of their coordinates and D codes.
    {"designspark_outline", "@hotpi/Plots/HotPi - Board Outline.gbr", true, {0.1524, 0.1524, 90.1271, 140.1034}},
    {"allegro_copper", "@magda-1hz/GERBER/TOP.art", true, {0.0, 9.931, 75.006, 54.991}},
    {"easy_pc_outline", "@cluck2sesame/seeed/Board Outline.GM1", true, {0.1524, 0.8123, 107.8525, 107.4923}},
    {"flashes_and_draws_in_mm", "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX10000Y20000D03*\nX-5000Y20000D02*\n"
                                "X-5000Y40000D01*\nM02*\n", true, {-0.5, 2.0, 1.0, 4.0}},
    // Old files draw with the D code modal, and say inch with G70.
    {"modal_draw_and_g70", "%FSLAX24Y24*%\nG70*\nX0Y0D02*\nG01X10000D01*\nY10000*\nM02*\n", true,
        {0.0, 0.0, 25.4, 25.4}},
    // Trailing zeros omitted: the digits count from the left, X1 is 10 in
    // and Y05 is 5 in at 2.4.
    {"trailing_zeros_omitted", "%FSTAX24Y24*%\n%MOIN*%\nX1Y05D03*\nM02*\n", true, {254.0, 127.0, 254.0, 127.0}},
    // Numbers in an aperture macro are no positions.
    {"macro_numbers_are_not_positions", "%FSLAX24Y24*%\n%MOMM*%\n%AMBOX*21,1,X500,100,0,0,0*%\nX100Y100D03*\n", true,
        {0.01, 0.01, 0.01, 0.01}},
    {"moves_alone_draw_nothing", "%FSLAX24Y24*%\n%MOMM*%\nX100Y100D02*\nM02*\n", false, {}},
    {"incremental_is_not_read", "%FSLIX24Y24*%\n%MOMM*%\nX100Y100D03*\n", false, {}},
    {"no_format_no_extent", "%MOMM*%\nX100Y100D03*\n", false, {}},
    {"a_drill_file_is_no_gerber", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1000Y1000\nM30\n", false, {}},
};
// clang-format on

class GerberExtent : public testing::TestWithParam<ExtentCase>
{};

TEST_P(GerberExtent, IsTheBoxOfWhatItDrawsAndFlashes)
{
    const ExtentCase& c = GetParam();
    CDrillPoint min, max;
    ASSERT_EQ(ReadGerberExtent(TextOf(c.text), min, max), c.read);
    if (!c.read)
        return;
    EXPECT_NEAR(min.x, c.box[0], 1e-4);
    EXPECT_NEAR(min.y, c.box[1], 1e-4);
    EXPECT_NEAR(max.x, c.box[2], 1e-4);
    EXPECT_NEAR(max.y, c.box[3], 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Texts, GerberExtent, testing::ValuesIn(kExtentCases), CaseName());

const char kNcParam[] = "INTEGER-PLACES 2\nDECIMAL-PLACES 5\nOUTPUT-UNITS METRIC\n";
const char kGerber[] = "%FSLAX25Y25*%\n%MOMM*%\nX0Y0D02*\nX5000000Y0D01*\nX5000000Y3000000D01*\nM02*\n";

std::vector<std::string> Wheres(const CCompanions& companions)
{
    std::vector<std::string> wheres;
    for (const CCompanion& c : companions.m_formats)
        wheres.push_back(c.m_strWhere);
    return wheres;
}

// Allegro writes nc_param.txt where it runs, the drill files into a folder
// below it; Eagle names its .dri after the board, as its .drd.
TEST(FindCompanions, LooksInTheFileFolderAndTheOneAbove)
{
    CScratchDir dir;
    std::filesystem::create_directories(FsPath(dir.Path() + "/NCDRILL"));
    dir.Write("nc_param.txt", kNcParam);
    dir.Write("NCDRILL/board.drd", "M48\n");
    dir.Write("NCDRILL/board.dri", "Drill File Info:\n Units : 1/10000 Inch\n");
    dir.Write("NCDRILL/other.dri", "Drill File Info:\n Units : 1/1000 mm\n");
    dir.Write("NCDRILL/readme.txt", "INTEGER-PLACES 9\n"); // not a companion's name
    CCompanions companions;
    FindCompanions(dir.Path() + "/NCDRILL/board.drd", companions);
    EXPECT_EQ(Wheres(companions),
              (std::vector<std::string>{"board.dri in its folder", "nc_param.txt in the folder above"}));
    EXPECT_EQ(companions.m_notes, std::vector<std::string>{});
}

TEST(FindCompanions, TakesTheOutlineOverCopperAndLeavesDrawingsOut)
{
    CScratchDir dir;
    dir.Write("board.drl", "M48\n");
    dir.Write("board-Edge_Cuts.gbr", kGerber);
    dir.Write("board-F_Cu.gbr", "%FSLAX25Y25*%\n%MOMM*%\nX0Y0D03*\nX9000000Y9000000D03*\n");
    dir.Write("board-F_SilkS.gbr", "%FSLAX25Y25*%\n%MOMM*%\nX-9000000Y0D03*\n");
    CCompanions companions;
    FindCompanions(dir.Path() + "/board.drl", companions);
    ASSERT_EQ(companions.m_extents.size(), 1u);
    EXPECT_EQ(companions.m_extents[0].m_strWhere, "board-Edge_Cuts.gbr in its folder");
    EXPECT_NEAR(companions.m_extents[0].m_ptMax.x, 50.0, 1e-9);
    EXPECT_NEAR(companions.m_extents[0].m_ptMax.y, 30.0, 1e-9);

    CScratchDir copper;
    copper.Write("board.drl", "M48\n");
    copper.Write("board.GTL", "%FSLAX25Y25*%\n%MOMM*%\nX0Y0D03*\nX9000000Y9000000D03*\n");
    copper.Write("board.GTO", "%FSLAX25Y25*%\n%MOMM*%\nX-9000000Y0D03*\n");
    FindCompanions(copper.Path() + "/board.drl", companions);
    ASSERT_EQ(companions.m_extents.size(), 1u);
    EXPECT_EQ(companions.m_extents[0].m_strWhere, "board.GTL in its folder");
}

// Read with the care of an input: what is binary, too large or of no use is
// said in a note and never fails the reading.
TEST(FindCompanions, NotesWhatCannotBeUsed)
{
    CScratchDir dir;
    dir.Write("board.drl", "M48\n");
    dir.Write("nc_param.txt", std::string("INTEGER-PLACES 2\n\0\x01\x02", 20));
    dir.Write("ncdrill.log", "NC PARAMETERS\n\n FORMAT 9.9.9\n");
    dir.Write("Board (Plot Report).txt", "Plot Report\n" + std::string(kMaxCompanionBytes, ' '));
    CCompanions companions;
    FindCompanions(dir.Path() + "/board.drl", companions);
    EXPECT_TRUE(companions.m_formats.empty());
    std::vector<std::string> notes = companions.m_notes;
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::string>{"Board (Plot Report).txt in its folder larger than 1 MiB; not used",
                                               "nc_param.txt in its folder holds binary data; not used",
                                               "ncdrill.log in its folder says FORMAT 9.9.9, which no drill file "
                                               "can have; not used"}));
}

} // namespace

namespace {

// The reading's first line and its notes, the companions found beside `path`.
CExcellonReading ReadBeside(const std::string& path)
{
    CReadOptions options;
    options.m_bFindCompanions = true;
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonFile(path, options, reading), EExcellonResult::Read) << reading.m_strError;
    return reading;
}

std::string FirstLine(const CExcellonReading& reading)
{
    const std::string text = DescribeReading(reading);
    return text.substr(0, text.find('\n'));
}

void CopyKept(const std::string& kept, const std::string& to)
{
    std::filesystem::create_directories(FsPath(to).parent_path());
    std::filesystem::copy_file(FsPath(kKept + kept), FsPath(to));
}

// Four 0.8 mm holes near the corners of 40 x 30 mm at 3.3, which 3.2 (400 x
// 300 mm) and 3.4 (4 x 3 mm) would fit as well: nothing in the file tells.
const char kFourCorners[] = "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX2500Y2500\nX42500Y2500\nX42500Y32500\nX2500Y32500\nM30\n";

} // namespace

TEST(CompanionReading, TheExportsGerberSinglesOutTheSplit)
{
    CScratchDir alone;
    EXPECT_EQ(FirstLine(ReadBeside(alone.Write("board.drl", kFourCorners))),
              "METRIC, trailing zeros, 3.3 digits by default; a weak guess: 3 readings give a possible board");

    CScratchDir exported;
    exported.Write("board-Edge_Cuts.gbr", "%FSLAX25Y25*%\n%MOMM*%\nX0Y0D02*\nX4500000Y0D01*\nX4500000Y3500000D01*\n"
                                          "X0Y3500000D01*\nX0Y0D01*\nM02*\n");
    const CExcellonReading reading = ReadBeside(exported.Write("board.drl", kFourCorners));
    EXPECT_EQ(FirstLine(reading), "METRIC, trailing zeros, 3.3 digits by default; the only reading that fits "
                                  "board-Edge_Cuts.gbr in its folder, 45.0 x 35.0 mm");
    EXPECT_FALSE(reading.m_choice.m_bWeak);

    // An outline ten times as large says 3.2: the file is read so.
    CScratchDir larger;
    larger.Write("board.GKO", "%FSLAX25Y25*%\n%MOMM*%\nX0Y0D02*\nX45000000Y35000000D01*\nM02*\n");
    const CExcellonReading tenfold = ReadBeside(larger.Write("board.drl", kFourCorners));
    ASSERT_EQ(tenfold.m_holes.size(), 4u);
    EXPECT_NEAR(tenfold.m_holes[2].m_dX, 425.0, 1e-9);
    EXPECT_EQ(FirstLine(tenfold), "METRIC, trailing zeros, format guessed 3.2 (the only reading that fits board.GKO "
                                  "in its folder, 450.0 x 350.0 mm)");
}

// What the file states wins; a companion that says otherwise is from
// another export, and one companion against another leaves both unused.
TEST(CompanionReading, AContradictionIsANoteAndTheFileIsReadWithoutIt)
{
    CScratchDir dir;
    dir.Write("nc_param.txt", "INTEGER-PLACES 2\nDECIMAL-PLACES 4\nOUTPUT-UNITS ENGLISH\n");
    const CExcellonReading against = ReadBeside(dir.Write("board.drl", kFourCorners));
    EXPECT_EQ(against.m_notes, std::vector<std::string>{"nc_param.txt in its folder says INCH, the file METRIC "
                                                        "(line 2); not used"});

    CScratchDir two;
    std::filesystem::create_directories(FsPath(two.Path() + "/Plots"));
    two.Write("nc_param.txt", "INTEGER-PLACES 2\nDECIMAL-PLACES 5\n");
    two.Write("Plots/Board (Plot Report).txt", "Plot Report\nDrill Settings\n==============\n"
                                               "    Format 3.4 absolute in mm.\n");
    CopyKept("magda-1hz/GERBER/DESIGN1-1-2.drl", two.Path() + "/Plots/drill.drl");
    const CExcellonReading disagree = ReadBeside(two.Path() + "/Plots/drill.drl");
    EXPECT_EQ(disagree.m_notes, std::vector<std::string>{"Board (Plot Report).txt in its folder and nc_param.txt in "
                                                         "the folder above disagree on the digits; neither is used"});
    // The holes decide alone: at 3.4 the board would be 709 mm wide.
    EXPECT_NE(FirstLine(disagree).find("format guessed 2.5 (the only reading under which no holes overlap"),
              std::string::npos)
        << FirstLine(disagree);
}

// Allegro's header-less metric file read 3.4 by the rule for longer numbers
// (a 709 x 410 mm board), with an nc_param.txt of another run saying 3.4:
// the board it gives cannot be, so it is not taken.
TEST(CompanionReading, ACompanionThatGivesAnImpossibleBoardIsNotUsed)
{
    CScratchDir dir;
    std::filesystem::create_directories(FsPath(dir.Path() + "/GERBER"));
    dir.Write("nc_param.txt", "INTEGER-PLACES 3\nDECIMAL-PLACES 4\nOUTPUT-UNITS METRIC\n");
    CopyKept("magda-1hz/GERBER/DESIGN1-1-2.drl", dir.Path() + "/GERBER/DESIGN1-1-2.drl");
    const CExcellonReading reading = ReadBeside(dir.Path() + "/GERBER/DESIGN1-1-2.drl");
    EXPECT_EQ(reading.m_notes, std::vector<std::string>{"nc_param.txt in the folder above gives a board of 709.4 x "
                                                        "410.0 mm (709 mm across); not used"});
    EXPECT_NE(FirstLine(reading).find("format guessed 2.5"), std::string::npos) << FirstLine(reading);
    CDrillPoint min, max;
    ASSERT_TRUE(ReadingExtent(reading, min, max));
    EXPECT_NEAR(max.x - min.x, 70.942, 1e-3);
}

// A claim the reading does not follow leaves any guess weak.
TEST(CompanionReading, IncrementalCoordinatesInACompanionMakeTheGuessWeak)
{
    CScratchDir dir;
    dir.Write("nc_param.txt", "COORDINATES INCREMENTAL\nOUTPUT-UNITS METRIC\n");
    const CExcellonReading reading = ReadBeside(dir.Write("board.drl", kFourCorners));
    EXPECT_TRUE(reading.m_choice.m_bWeak);
    ASSERT_FALSE(reading.m_notes.empty());
    EXPECT_EQ(reading.m_notes[0], "nc_param.txt in its folder says the coordinates are incremental, which the file "
                                  "does not say; they are read as the file's codes say");
}
