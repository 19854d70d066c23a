// Repeats (R<n>X..Y..) written out as hole lines: the text each number gets
// in the file's own style, the holes read again from that text, and
// `optimize --expand-repeats` on a real file that is mostly repeats, judged
// by gerbv.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonReader.h"
#include "excellon/RepeatExpansion.h"
#include "platform/Numbers.h"
#include "tests/support/GerbvDrill.h"
#include "tests/support/TestCases.h"
#include "tests/support/TextPositions.h"

namespace {

CExcellonReading Read(const std::string& text)
{
    CFileBytes bytes;
    bytes.Assign(text.data(), text.size());
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonBytes(std::move(bytes), CReadOptions(), reading), EExcellonResult::Read)
        << reading.m_strError;
    return reading;
}

struct ExpansionCase : NamedCase {
    std::string header; // up to and with '%'
    std::string body, expanded;
};

// clang-format off
const ExpansionCase kExpansions[] = {
    // The coordinate a repeat does not step keeps its text.
    {{"TrailingZerosUnpadded"}, "M48\nMETRIC,TZ,000.000\nT1C0.5\n%\n",
     "T1\nX1000Y2000\nR2X500\nM30\n",
     "T1\nX1000Y2000\nX1500Y2000\nX2000Y2000\nM30\n"},
    {{"StepOfZeroKeepsTheText"}, "M48\nMETRIC,TZ,000.000\nT1C0.5\n%\n",
     "T1\nX1000Y2000\nR2X0Y-250\nM30\n",
     "T1\nX1000Y2000\nX1000Y1750\nX1000Y1500\nM30\n"},
    // Written in full where the file writes its numbers in full.
    {{"LeadingZerosInFull"}, "M48\nINCH,LZ\nT1C0.02\n%\n",
     "T1\nX010000Y005000\nR2Y002500\nM30\n",
     "T1\nX010000Y005000\nX010000Y007500\nX010000Y010000\nM30\n"},
    // Leading zeros kept, trailing ones dropped, as its own texts do.
    {{"LeadingZerosTrailingDropped"}, "M48\nINCH,LZ\nT1C0.02\n%\n",
     "T1\nX01Y005\nR1X005\nM30\n",
     "T1\nX01Y005\nX015Y005\nM30\n"},
    // Decimal points: the decimals of the text stepped from, more where the
    // step needs them; a '+' where the file writes one.
    {{"DecimalPoints"}, "M48\nMETRIC\nT1C0.5\n%\n",
     "T1\nX1.5Y+2.\nR2X0.25Y1.0\nM30\n",
     "T1\nX1.5Y+2.\nX1.75Y+3.\nX2.0Y+4.\nM30\n"},
    {{"NegativeNumbers"}, "M48\nMETRIC,TZ,000.000\nT1C0.5\n%\n",
     "T1\nX-1000Y-1000\nR2X-1000\nM30\n",
     "T1\nX-1000Y-1000\nX-2000Y-1000\nX-3000Y-1000\nM30\n"},
    // Each new line ends as the repeat's line did, the last too.
    {{"LineEndingsKept"}, "M48\r\nMETRIC,TZ,000.000\r\nT1C0.5\r\n%\r\n",
     "T1\r\nX1000Y1000\r\nR2X1000",
     "T1\r\nX1000Y1000\r\nX2000Y1000\nX3000Y1000"},
    // A repeat from the origin, before any number: in the format in force.
    {{"FromTheOrigin"}, "M48\nMETRIC,LZ,000.000\nT1C0.5\n%\n",
     "T1\nR2X001\nM30\n",
     "T1\nX001Y0\nX002Y0\nM30\n"},
};
// clang-format on

class RepeatExpansion : public testing::TestWithParam<ExpansionCase>
{};

TEST_P(RepeatExpansion, WritesEachHoleAsTheFileWritesItsNumbers)
{
    const ExpansionCase& c = GetParam();
    const CExcellonReading reading = Read(c.header + c.body);
    const CExpandedRepeats expanded = ExpandRepeats(reading);
    EXPECT_EQ(expanded.m_strText, c.header + c.expanded);
    EXPECT_EQ(expanded.m_nRepeats, 1);
    EXPECT_EQ(expanded.m_nHoles, int(reading.m_holes.size()) - (c.body.find("T1\nR") == std::string::npos ? 1 : 0));
    EXPECT_TRUE(SameHoles(reading, Read(expanded.m_strText)));
}

INSTANTIATE_TEST_SUITE_P(Rows, RepeatExpansion, testing::ValuesIn(kExpansions), CaseName());

TEST(RepeatExpansion, AFileWithoutRepeatsStaysAsItIs)
{
    const std::string text = "M48\nMETRIC,TZ,000.000\nT1C0.5\n%\nT1\nX1000Y1000\nX2000Y1000\nM30\n";
    const CExpandedRepeats expanded = ExpandRepeats(Read(text));
    EXPECT_EQ(expanded.m_strText, text);
    EXPECT_EQ(expanded.m_nRepeats, 0);
}

// SameHoles tells a difference of place, of tool number and of count.
TEST(RepeatExpansion, SameHolesSeesEveryDifference)
{
    const std::string header = "M48\nMETRIC,TZ,000.000\nT1C0.5\nT2C0.6\n%\n";
    const CExcellonReading a = Read(header + "T1\nX1000Y1000\nX2000Y1000\nM30\n");
    EXPECT_TRUE(SameHoles(a, Read(header + "T1\nX1000Y1000\nX2000Y1000\nM30\n")));
    EXPECT_FALSE(SameHoles(a, Read(header + "T1\nX1000Y1000\nX2000Y1001\nM30\n")));
    EXPECT_FALSE(SameHoles(a, Read(header + "T1\nX1000Y1000\nT2\nX2000Y1000\nM30\n")));
    EXPECT_FALSE(SameHoles(a, Read(header + "T1\nX1000Y1000\nM30\n")));
    EXPECT_FALSE(SameHoles(a, Read(header + "T1\nX2000Y1000\nX1000Y1000\nM30\n")));
}

// A zero offset (G93) moves every hole after it; the stepped numbers
// written out carry it already, so their text reads as other holes, and
// optimize refuses rather than write them.
TEST(RepeatExpansion, AnOffsetUnderARepeatIsRefused)
{
    const std::string text = "M48\nMETRIC,TZ,000.000\nT1C0.5\n%\nG93X5000Y0\nT1\nX1000Y1000\nR2X1000\nM30\n";
    const CExcellonReading reading = Read(text);
    EXPECT_FALSE(SameHoles(reading, Read(ExpandRepeats(reading).m_strText)));

    CScratchDir dir;
    const std::string in = dir.Write("in.drl", text);
    const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", dir.Path() + "/out.drl", "--expand-repeats"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(in + ": --expand-repeats: its repeats written out would not read as the same holes"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"});
    // Without the option the file is written, its repeat where it was.
    const ProcessResult plain = RunProgram({CLI_PATH, "optimize", in, "-o", dir.Path() + "/out.drl"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(ReadWholeFile(dir.Path() + "/out.drl").find("R2X1000\n"), std::string::npos);
}

// The lines of a text, their endings dropped.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    for (std::string& line : lines)
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
    return lines;
}

// The millimetres on the summary's line that starts with `label`.
double TravelOn(const std::string& summary, const std::string& label)
{
    for (const std::string& line : LinesOf(summary))
        if (line.rfind(label, 0) == 0)
            return ParseDecimal(line.substr(label.size(), line.rfind(" mm") - label.size()));
    ADD_FAILURE() << "no line '" << label << "' in " << summary;
    return 0.0;
}

// An Allegro export whose tools are mostly repeats: 67 of them give 312 of
// its 1032 holes. Each repeat keeps its place in its tool's order unless it
// is written out; written out, the tool is ordered as a whole and the path
// is shorter. gerbv sees the same holes in IN and in OUT, OUT has no repeat
// left, and every line but the repeats' is IN's own.
TEST(RepeatExpansion, AFileOfRepeatsIsOrderedAsAWholeWhenWrittenOut)
{
    const std::string in = std::string(TEST_DATA_DIR) + "/kept/rf-pwr-div/Output/NC Drill/1-16_Power_Splitter-1-2.drl";
    CScratchDir dir;
    const std::string input = ReadWholeFile(in);
    for (const char* order : {"--greedy", "--improve"}) {
        SCOPED_TRACE(order);
        const std::string plainOut = dir.Path() + "/plain" + order + ".drl";
        const std::string out = dir.Path() + "/out" + order + ".drl";
        const ProcessResult plain = RunProgram({CLI_PATH, "optimize", in, "-o", plainOut, order});
        const ProcessResult run = RunProgram({CLI_PATH, "optimize", in, "-o", out, order, "--expand-repeats"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(LinesOf(run.out).front(), "repeats written as hole lines: 67 repeats, 312 holes");
        EXPECT_EQ(plain.out.find("repeats written"), std::string::npos);
        const std::string last = std::string(order) == "--greedy" ? "travel greedy" : "travel optimized";
        // The file's order is the same path either way: the repeats' holes
        // in the order they stepped.
        EXPECT_EQ(TravelOn(run.out, "travel in file order"), TravelOn(plain.out, "travel in file order"));
        EXPECT_LT(TravelOn(run.out, last), 0.7 * TravelOn(plain.out, last)) << plain.out << run.out;

        const std::string output = ReadWholeFile(out);
        EXPECT_EQ(output.find("\nR"), std::string::npos);
        CExcellonReading inReading, outReading;
        ASSERT_EQ(ReadExcellonFile(in, CReadOptions(), inReading), EExcellonResult::Read);
        ASSERT_EQ(ReadExcellonFile(out, CReadOptions(), outReading), EExcellonResult::Read);
        EXPECT_EQ(outReading.m_holes.size(), inReading.m_holes.size());
        // IN's lines that are not repeats or holes, in their order, are OUT's.
        auto others = [](const std::string& text) {
            std::vector<std::string> kept;
            for (const std::string& line : LinesOf(text))
                if (line.empty() || (line[0] != 'X' && line[0] != 'Y' && line[0] != 'R'))
                    kept.push_back(line);
            return kept;
        };
        EXPECT_EQ(others(output), others(input));
        if (kGerbvJudges) {
            const CGerbvDrill gerbvIn = ReadWithGerbv(in, dir.Path() + "/in.gerbv");
            const CGerbvDrill gerbvOut = ReadWithGerbv(out, dir.Path() + "/out.gerbv");
            ASSERT_TRUE(gerbvIn.m_bRead) << gerbvIn.m_strError;
            ASSERT_TRUE(gerbvOut.m_bRead) << gerbvOut.m_strError;
            // gerbv steps the repeats too: without them it would see 720 holes.
            EXPECT_GE(gerbvIn.m_holes.size(), 1032u);
            std::string why;
            EXPECT_TRUE(SameHolesAnyOrder(gerbvIn, gerbvOut, why)) << why;
        }
    }
}

} // namespace
