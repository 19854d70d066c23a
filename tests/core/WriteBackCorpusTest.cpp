// pertolan-cli optimize over every real drill file: written (with the tools
// it keeps and why) or refused (at which line), and every written file judged
// by other readers, IN against OUT: gerbv's drill export and a small reader
// of the texts must see the same holes, and every line that is not a hole
// line must be the input's, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "excellon/ReadingText.h"
#include "platform/Numbers.h"
#include "tests/support/GerbvDrill.h"
#include "tests/support/TestCases.h"
#include "tests/support/TextPositions.h"

namespace {

struct CorpusOutcome {
    const char* file;
    int refusedLine; // 0: written
    // The summary's lines under --greedy for blocks that keep the file's
    // order, their greedy order being longer.
    std::vector<std::string> keptGreedy;
    // Those under the search, which starts from what the greedy order kept:
    // a block it cannot shorten from the file's order still keeps it.
    std::vector<std::string> keptSearched = {};
    bool gerbvJudges = true; // false where gerbv crashes on IN: the text reader judges alone
};

std::ostream& operator<<(std::ostream& os, const CorpusOutcome& row)
{
    return os << row.file;
}

// clang-format off
const std::vector<CorpusOutcome> kOutcomes = {
    {"gerbonara__Drill.drl", 0, {"T7 keeps the file's order in lines 596 to 607: the new one is longer"},
                                {"T7 keeps the file's order in lines 596 to 607: the new one is longer"}},
    {"gerbonara__Gerber_Drill_PTH.DRL", 0, {}},
    {"gerbonara__IRNASIoTbank1.2.Drill", 0, {}},
    {"gerbonara__LimeSDR-QPCIe_1v2-RoundHoles.TXT", 0, {}},
    {"gerbonara__LimeSDR-QPCIe_1v2-SlotHoles.TXT", 0, {}},
    {"gerbonara__ZXINET.DRL", 0, {"T8 keeps the file's order in lines 371 to 372: the new one is longer"},
                                 {"T8 keeps the file's order in lines 371 to 372: the new one is longer"}},
    {"gerbonara__arena_12-12_v6_L1-L6.drl", 0, {}},
    {"gerbonara__combined.txt", 0, {}},
    {"gerbonara__controller.plated-drill.cnc", 0, {}},
    {"gerbonara__design_export.drl", 0, {}},
    {"gerbonara__drills.xln", 0, {}},
    {"gerbonara__ncdrill-1-4.drl", 0, {}},
    {"gerbonara__panel.drl", 0, {"T2 keeps the file's order in lines 23 to 44: the new one is longer",
                                "T4 keeps the file's order in lines 49 to 76: the new one is longer"}},
    {"gerbonara__power-art.xln", 0, {}},
    // Not text: an EIA-style binary file (gerbv crashes on it).
    {"gerbv__SE_SG_IF_V2.DRL", 1, {}, {}, false},
    {"gerbv__SE_SG_IF_V2.TXT", 0, {}},
    {"gerbv__ThruHolePlated.ncd", 0, {}},
    // Tools drilled in several blocks, each ordered on its own.
    {"gerbv__drill0.exc", 0, {"T20 keeps the file's order in lines 75 to 76: the new one is longer",
                             "T7 keeps the file's order in lines 78 to 87: the new one is longer"},
                            {"T20 keeps the file's order in lines 75 to 76: the new one is longer"}},
    {"gerbv__hellboard.plated-drill.cnc", 0, {}},
    {"gerbv__jj1.drl", 0, {}},
    {"gerbv__numpres.pcb.output_plated-drill.grb", 0, {}},
    {"gerbv__thruhole.tap", 0, {}},
    {"kicadqa__48DMVQAD1_SGB-20250729a4-1-8.drl", 0, {"T5 keeps the file's order in lines 214 to 219: the new one is longer"}},
    {"kicadqa__basic_test_excellon_default.drl", 0, {}},
    // gerbv crashes on its header line TCST,OFF (it reads the file without
    // that line), though not in every environment: its reading of the line
    // is undefined.
    {"kicadqa__sonde_xilinx.drl", 0, {"T4 keeps the file's order in lines 98 to 103: the new one is longer"}, {}, false},
    {"minnowboard__80101_0125_F200_ThruHolePlated.ncd", 0, {}},
    {"minnowboard__Minnow_RevA_NCDRILL.drl", 0, {"T1 keeps the file's order in lines 757 to 759: the new one is longer"}},
    {"olimex__A64-OlinuXino_Rev_G-PTH.drl", 0, {}},
    // No tool selection at all: M00 stops separate its two hole sizes
    // (gerbv crashes on it).
    {"parallella__PC2230_6-1-4.drl", 9, {}, {}, false},
    {"pcb2gcode-slotsin__slots.drl", 0, {}},
    {"pcb2gcode-slotsmm__slots.drl", 0, {}},
    {"pcb2gcode__Gerber_Drill_PTH.DRL", 0, {}},
    {"pcb2gcode__testCNC-NPTH.drl", 0, {}},
    {"tracespace__BusPirate-v3.6a-SSOP.drd", 0, {"T5 keeps the file's order in lines 105 to 119: the new one is longer"}},
    {"tracespace__arduino-uno.drd", 0, {"T2 keeps the file's order in lines 87 to 148: the new one is longer",
                                       "T3 keeps the file's order in lines 150 to 169: the new one is longer"}},
    {"tracespace__clockblock.drl", 0, {}},
    {"tracespace__mchck.drl", 0, {}},
    {"tracespace__mixtape.txt", 0, {"T4 keeps the file's order in lines 82 to 87: the new one is longer"}},
    {"tracespace__pic18f14k50.txt", 0, {"T1 keeps the file's order in lines 14 to 30: the new one is longer"}},
};
// clang-format on

std::string BaseName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// The lines without their endings.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    for (std::string& line : lines)
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
    return lines;
}

std::vector<std::string> KeptLines(const std::string& summary)
{
    std::vector<std::string> kept;
    for (const std::string& line : Lines(summary))
        if (line.find(" keeps the file's order ") != std::string::npos)
            kept.push_back(line);
    return kept;
}

// The last travel of the summary: that of the order written.
std::string LastTravel(const std::string& summary)
{
    std::string last;
    for (const std::string& line : Lines(summary))
        if (line.rfind("travel ", 0) == 0)
            last = line.substr(line.find_first_not_of(' ', line.find("  ")));
    return last.substr(0, last.find(' '));
}

// The millimetres after a label of the travel summary.
std::string TravelAfter(const std::string& summary, const std::string& label)
{
    for (const std::string& line : Lines(summary))
        if (line.rfind(label, 0) == 0)
            return LastTravel(line);
    return "(no line '" + label + "')";
}

TEST(WriteBackCorpus, EveryFileHasAnOutcome)
{
    std::vector<std::string> listed, found;
    for (const CorpusOutcome& o : kOutcomes)
        listed.push_back(o.file);
    for (const std::string& path : CorpusFiles())
        found.push_back(BaseName(path));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, found);
    const auto written =
        std::count_if(kOutcomes.begin(), kOutcomes.end(), [](const CorpusOutcome& o) { return o.refusedLine == 0; });
    EXPECT_GE(written, 34);
}

class WriteBackCorpusFile : public testing::TestWithParam<CorpusOutcome>
{};

TEST_P(WriteBackCorpusFile, WrittenOrRefusedAsTheTableSays)
{
    const CorpusOutcome& row = GetParam();
    const std::string in = std::string(CORPUS_DIR) + "/" + row.file;
    const std::string input = ReadWholeFile(in);
    CScratchDir dir;
    CGerbvDrill gerbvIn;
    const bool gerbvJudges = row.gerbvJudges && kGerbvJudges;
    if (gerbvJudges && !row.refusedLine) {
        gerbvIn = ReadWithGerbv(in, dir.Path() + "/in.gerbv");
        ASSERT_TRUE(gerbvIn.m_bRead) << gerbvIn.m_strError;
    }
    // info reports what optimize achieves: its travels, or its refusal.
    const ProcessResult infoIn = RunProgram({CLI_PATH, "info", in});
    if (row.refusedLine == 1) {
        EXPECT_EQ(infoIn.status, 1); // the reading refuses it too
    } else if (row.refusedLine) {
        EXPECT_NE(infoIn.out.find("travel optimized      none, optimize refuses this file (line " +
                                  std::to_string(row.refusedLine) + ")\n"),
                  std::string::npos)
            << infoIn.out;
        EXPECT_EQ(infoIn.out.find("saving"), std::string::npos) << infoIn.out;
    }
    // The default order (the local search after the greedy pass), the same
    // asked for by --improve, its old spelling, and the greedy pass alone.
    std::string defaultOutput;
    for (const char* option : {"", "--improve", "--greedy"}) {
        SCOPED_TRACE(*option ? option : "by default");
        const std::string out = dir.Path() + "/out" + option + ".drl";
        std::vector<std::string> argv = {CLI_PATH, "optimize", in, "-o", out};
        if (*option)
            argv.push_back(option);
        const ProcessResult run = RunProgram(argv);
        if (row.refusedLine) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(in + ": line " + std::to_string(row.refusedLine) + ": "), std::string::npos)
                << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string last = std::string(option) == "--greedy" ? "travel greedy" : "travel optimized";
        EXPECT_EQ(TravelAfter(infoIn.out, last), TravelAfter(run.out, last)) << infoIn.out << run.out;
        EXPECT_LE(ParseDecimal(TravelAfter(run.out, last)), ParseDecimal(TravelAfter(run.out, "travel greedy")));
        // The search depends on the file alone: the same bytes every time.
        if (!*option) {
            defaultOutput = ReadWholeFile(out);
        } else if (std::string(option) == "--improve") {
            EXPECT_EQ(ReadWholeFile(out), defaultOutput);
        }
        // Nothing on standard error (for a file of routes or slots alone too)
        // but the warning for the one file with no coordinates at all, and
        // the one for a reading that nothing singles out.
        const bool empty = std::string(row.file) == "pcb2gcode__testCNC-NPTH.drl";
        CExcellonReading reading;
        ASSERT_EQ(ReadExcellonFile(in, CReadOptions(), reading), EExcellonResult::Read);
        const std::string guess = DescribeWeakGuess(reading);
        const std::string guessWarning =
            guess.empty() || reading.m_holes.empty()
                ? ""
                : "pertolan-cli: " + in + ": warning: " + guess + "; OUT keeps the file's own numbers\n";
        EXPECT_EQ(run.err, empty ? "pertolan-cli: " + in + ": warning: no holes found\n" : guessWarning);
        EXPECT_EQ(KeptLines(run.out), std::string(option) == "--greedy" ? row.keptGreedy : row.keptSearched) << run.out;
        // Never longer than the file as it is.
        EXPECT_LE(ParseDecimal(TravelAfter(run.out, last)), ParseDecimal(TravelAfter(run.out, "travel in file order")));

        const std::string output = ReadWholeFile(out);
        std::string why;
        EXPECT_TRUE(OnlyHoleLinesDiffer(input, output, why)) << why;
        EXPECT_TRUE(SamePositions(input, output, why)) << "the text reader sees " << why;
        if (gerbvJudges) {
            const CGerbvDrill gerbvOut = ReadWithGerbv(out, dir.Path() + "/out.gerbv");
            ASSERT_TRUE(gerbvOut.m_bRead) << gerbvOut.m_strError;
            EXPECT_TRUE(SameHolesAnyOrder(gerbvIn, gerbvOut, why)) << "gerbv: " << why;
        }
        // The travel printed last is that of the file as written: info OUT
        // says so, and the file's reading of OUT to the last bit.
        const ProcessResult info = RunProgram({CLI_PATH, "info", out});
        ASSERT_EQ(info.status, 0) << info.err;
        const size_t at = info.out.find("travel in file order");
        ASSERT_NE(at, std::string::npos) << info.out;
        EXPECT_EQ(LastTravel(info.out.substr(at, info.out.find('\n', at) - at)), LastTravel(run.out)) << info.out;
        // OUT is optimised already: a saving that rounds to zero (a travel a
        // few bits longer, as on gerbv__drill0.exc) prints without a sign.
        EXPECT_EQ(info.out.find("-0.0 %"), std::string::npos) << info.out;
        CExcellonReading written;
        ASSERT_EQ(ReadExcellonFile(out, CReadOptions(), written), EExcellonResult::Read) << written.m_strError;
        EXPECT_EQ(LastTravel(run.out), FormatC("%.3f", FileOrderTravel(written))) << run.out;
        // OUT reads in IN's format, guesses included: they do not depend on
        // the order of the holes.
        CExcellonReading read;
        ASSERT_EQ(ReadExcellonFile(in, CReadOptions(), read), EExcellonResult::Read) << read.m_strError;
        EXPECT_EQ(DescribeReading(written), DescribeReading(read));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, WriteBackCorpusFile, testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return TestName(info.param.file); });

} // namespace
