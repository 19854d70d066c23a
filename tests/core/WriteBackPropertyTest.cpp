// The write-back over generated files of every dialect and construct it
// accepts: writing keeps every hole and every other line, the path written
// is never longer than the file's, and writing the
// written file again changes nothing after the greedy pass and only the
// order of hole lines after the local search (which, started again from the
// greedy order of an already improved file, may end elsewhere, even longer).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "tests/support/ExcellonText.h"
#include "tests/support/TextPositions.h"

namespace {

// A seeded file: a header in one of four dialects, then blocks of tools with
// full and modal hole lines, comments, blank lines, stops, and now and then
// a slot, a repeat or a route; each line ends in LF or CRLF.
class CFileGenerator
{
public:
    explicit CFileGenerator(unsigned seed) : m_random(seed) {}

    std::string Generate()
    {
        m_strText.clear();
        m_bDecimal = Chance(25);
        static const char* const kHeaders[] = {"METRIC,TZ,000.000", "INCH,LZ\n;FILE_FORMAT=2:4", "METRIC,LZ",
                                               "INCH,TZ"};
        Line("M48");
        Line(m_bDecimal ? (Chance(50) ? "METRIC" : "INCH") : kHeaders[Pick(4)]);
        const int tools = 1 + Pick(4);
        for (int t = 1; t <= tools; ++t)
            Line("T" + std::to_string(t) + "C0." + std::to_string(3 + t));
        Line("%");
        Line("G90");
        if (Chance(30))
            Line("G93X0Y0");
        Line("G05");
        const int blocks = 1 + Pick(8);
        for (int b = 0; b < blocks; ++b) {
            Line((Chance(50) ? "T" : "T0") + std::to_string(1 + Pick(tools)));
            const int holes = 1 + Pick(12);
            for (int h = 0; h < holes; ++h)
                Body();
        }
        Line("M30");
        if (Chance(20)) // no ending on the last line
            m_strText.resize(m_strText.size() -
                             (m_strText.size() >= 2 && m_strText[m_strText.size() - 2] == '\r' ? 2 : 1));
        return m_strText;
    }

private:
    bool Chance(int percent) { return int(m_random() % 100) < percent; }
    int Pick(int n) { return int(m_random() % unsigned(n)); }

    void Line(const std::string& text) { m_strText += text + (Chance(20) ? "\r\n" : "\n"); }

    // A coordinate: integers with or without leading zeros, or decimals.
    std::string Number()
    {
        const int value = Pick(20000) - 2000;
        if (m_bDecimal)
            return std::to_string(value / 100) + "." + std::to_string(std::abs(value) % 100);
        std::string digits = std::to_string(std::abs(value));
        if (Chance(30))
            digits = std::string(size_t(Pick(3)), '0') + digits;
        return (value < 0 ? "-" : Chance(10) ? "+" : "") + digits;
    }

    void Body()
    {
        const int what = Pick(100);
        if (what < 60)
            Line("X" + Number() + "Y" + Number() + (Chance(10) ? " ;hole" : ""));
        else if (what < 70)
            Line("X" + Number());
        else if (what < 80)
            Line("Y" + Number());
        else if (what < 84)
            Line(Chance(50) ? "" : ";a comment");
        else if (what < 87)
            Line("M00");
        else if (what < 90)
            Line("X" + Number() + "Y" + Number() + "G85X" + Number() + "Y" + Number());
        else if (what < 93)
            Line("R" + std::to_string(1 + Pick(3)) + "X" + Number());
        else if (what < 96)
            for (const std::string& route : {"G00X" + Number() + "Y" + Number(), std::string("M15"), "G01X" + Number(),
                                             std::string("M16"), std::string("G05")})
                Line(route);
        else
            Line("T" + std::to_string(1 + Pick(2)) + "X" + Number() + "Y" + Number());
    }

    std::mt19937 m_random;
    std::string m_strText;
    bool m_bDecimal = false;
};

struct CWriteOnce {
    std::string m_strText;
    double m_dTravel = 0.0;
};

bool WriteOnce(const std::string& input, bool improve, CWriteOnce& result, CExcellonReading& reading)
{
    if (ReadExcellonText(input, reading) != EExcellonResult::Read) {
        ADD_FAILURE() << reading.m_strError << "\n" << input;
        return false;
    }
    CWriteBack plan;
    PlanWriteBack(reading, EGeometry::File, plan);
    if (plan.Refused()) {
        ADD_FAILURE() << plan.m_strError << "\n" << input;
        return false;
    }
    OrderBlocksGreedy(plan);
    if (improve)
        ImproveBlocks(plan, CImproveControl());
    KeepFileOrderWhereShorter(reading, plan);
    result.m_dTravel = PathTravel(plan);
    result.m_strText = WriteBackText(reading, plan);
    return true;
}

// Each tool's holes, by value, in any order.
std::map<int, std::vector<std::pair<double, double>>> HolesByTool(const CExcellonReading& reading)
{
    std::map<int, std::vector<std::pair<double, double>>> holes;
    for (const CFileHole& h : reading.m_holes)
        holes[h.m_nTool].emplace_back(h.m_dX, h.m_dY);
    for (auto& entry : holes)
        std::sort(entry.second.begin(), entry.second.end());
    return holes;
}

// The lines without their endings, which stay in place while hole lines move.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    for (std::string& line : lines)
        line.erase(line.find_last_not_of("\r\n") + 1);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(WriteBackProperty, GeneratedFilesKeepTheirHolesAndWriteBackStably)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const std::string input = CFileGenerator(seed).Generate();
        SCOPED_TRACE("seed " + std::to_string(seed) + ":\n" + input);
        for (const bool improve : {false, true}) {
            CExcellonReading in, out, again;
            CWriteOnce first, second;
            ASSERT_TRUE(WriteOnce(input, improve, first, in));
            ASSERT_TRUE(WriteOnce(first.m_strText, improve, second, out));
            std::string why;
            ASSERT_TRUE(OnlyHoleLinesDiffer(input, first.m_strText, why)) << why;
            ASSERT_TRUE(SamePositions(input, first.m_strText, why)) << why;
            EXPECT_EQ(HolesByTool(in), HolesByTool(out));
            EXPECT_EQ(FileOrderTravel(out), first.m_dTravel);
            // Never longer than the file (the sums differ in their last bits at most).
            EXPECT_LE(first.m_dTravel, FileOrderTravel(in) * (1 + 1e-9));
            if (!improve) {
                EXPECT_EQ(second.m_strText, first.m_strText);
            } else {
                EXPECT_TRUE(OnlyHoleLinesDiffer(first.m_strText, second.m_strText, why)) << why;
                EXPECT_EQ(SortedLines(second.m_strText), SortedLines(first.m_strText));
            }
        }
    }
}

} // namespace
