// What the write-back takes from the file's reading: the lines with their
// own endings and kinds, and for every hole the line and the number texts
// that gave it its X and Y. Also the job model and the travel of the file.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "tests/support/ExcellonText.h"

namespace {

// Mixed endings, a modal line after a tool change, a repeat, a slot, a route
// and a last line without an ending after which a Ctrl-Z hides more bytes.
const std::string kFile = "M48\r\n"         // 0
                          "INCH,LZ\n"       // 1
                          "T1C0.02\n"       // 2
                          "T2C0.04\n"       // 3
                          "%\n"             // 4
                          "G93X0Y0\n"       // 5
                          "T1\n"            // 6
                          "X0015Y002\r\n"   // 7
                          "X15\n"           // 8
                          "T2\n"            // 9
                          "Y003 ;modal X\n" // 10
                          "R02X001\n"       // 11
                          "Y004\n"          // 12
                          "G91X001\n"       // 13
                          "G90\n"           // 14
                          "X01Y01G85X02\n"  // 15
                          "G00X03Y03\n"     // 16
                          "M15\n"           // 17
                          "G01X04\n"        // 18
                          "M16\n"           // 19
                          "G05\n"           // 20
                          "M30"             // 21
                          "\x1A"
                          "tail\n";

TEST(ExcellonLines, KeepEndingsAndKinds)
{
    CExcellonReading r;
    ASSERT_EQ(ReadExcellonText(kFile, r), EExcellonResult::Read) << r.m_strError;
    ASSERT_EQ(r.LineCount(), 22u);
    EXPECT_EQ(r.m_nTextEnd, kFile.find('\x1A'));
    EXPECT_EQ(std::string(r.m_bytes.Data(), r.m_bytes.Size()), kFile);
    EXPECT_EQ(r.LineText(0), "M48");
    EXPECT_EQ(r.LineEnding(0), "\r\n");
    EXPECT_EQ(r.LineText(7), "X0015Y002");
    EXPECT_EQ(r.LineEnding(7), "\r\n");
    EXPECT_EQ(r.LineEnding(8), "\n");
    EXPECT_EQ(r.LineText(21), "M30");
    EXPECT_EQ(r.LineEnding(21), "");
    const std::vector<ELineKind> kinds = {ELineKind::Header,         ELineKind::Units,
                                          ELineKind::ToolDefinition, ELineKind::ToolDefinition,
                                          ELineKind::Header,         ELineKind::ZeroSet,
                                          ELineKind::ToolSelection,  ELineKind::Hole,
                                          ELineKind::Hole,           ELineKind::ToolSelection,
                                          ELineKind::Hole,           ELineKind::Repeat,
                                          ELineKind::Hole,           ELineKind::HoleWithCodes,
                                          ELineKind::Absolute,       ELineKind::Slot,
                                          ELineKind::Route,          ELineKind::RouteTool,
                                          ELineKind::Route,          ELineKind::RouteTool,
                                          ELineKind::DrillMode,      ELineKind::End};
    EXPECT_EQ(r.m_lineKinds, kinds);
    // The coordinates each line states of its first position, and the
    // lines that switch between absolute and incremental coordinates.
    const uint8_t x = kStatesX, y = kStatesY, xy = x | y;
    const std::vector<uint8_t> flags = {
        0, 0, 0, 0, 0, 0, 0, xy, x, 0, y, 0, y, uint8_t(x | kSetsIncremental), kSetsAbsolute, xy, xy, 0, x, 0, 0, 0};
    EXPECT_EQ(r.m_lineFlags, flags);
}

TEST(ExcellonLines, HolesKeepTheirTexts)
{
    CExcellonReading r;
    ASSERT_EQ(ReadExcellonText(kFile, r), EExcellonResult::Read) << r.m_strError;
    struct Expected {
        uint32_t line;
        int toolNumber;
        EHoleKind kind;
        const char* x; // nullptr: no text
        const char* y;
        double xIn, yIn;
    };
    const std::vector<Expected> expected = {
        {7, 1, EHoleKind::Plain, "0015", "002", 0.15, 0.2},
        // X15 and X0015 are not the same place under LZ.
        {8, 1, EHoleKind::Plain, "15", "002", 15.0, 0.2},
        // The modal X carries across the tool change, with its text.
        {10, 2, EHoleKind::Plain, "15", "003", 15.0, 0.3},
        {11, 2, EHoleKind::Repeat, nullptr, "003", 15.1, 0.3},
        {11, 2, EHoleKind::Repeat, nullptr, "003", 15.2, 0.3},
        // After a repeat the stepped X comes from no text.
        {12, 2, EHoleKind::Plain, nullptr, "004", 15.2, 0.4},
        // A summed coordinate neither.
        {13, 2, EHoleKind::WithCodes, nullptr, "004", 15.3, 0.4},
    };
    ASSERT_EQ(r.m_holes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CFileHole& h = r.m_holes[i];
        const Expected& e = expected[i];
        EXPECT_EQ(h.m_nLine, e.line) << i;
        ASSERT_GE(h.m_nTool, 0) << i;
        EXPECT_EQ(r.m_tools[size_t(h.m_nTool)].m_nNumber, e.toolNumber) << i;
        EXPECT_EQ(r.KindOf(h), e.kind) << i;
        EXPECT_EQ(h.XText().HasText(), e.x != nullptr) << i;
        EXPECT_EQ(h.YText().HasText(), e.y != nullptr) << i;
        if (e.x) {
            EXPECT_EQ(r.Text(h.XText()), e.x) << i;
        }
        if (e.y) {
            EXPECT_EQ(r.Text(h.YText()), e.y) << i;
        }
        EXPECT_NEAR(h.m_dX, e.xIn * 25.4, 1e-9) << i;
        EXPECT_NEAR(h.m_dY, e.yIn * 25.4, 1e-9) << i;
    }
    // A text span points into the file's own bytes.
    EXPECT_EQ(r.m_holes[0].XText().m_nBegin, kFile.find("X0015") + 1);

    ASSERT_EQ(r.m_selections.size(), 2u);
    EXPECT_EQ(r.m_selections[0].m_nLine, 6u);
    EXPECT_EQ(r.m_selections[1].m_nLine, 9u);
    EXPECT_EQ(r.m_tools[size_t(r.m_selections[1].m_nTool)].m_nNumber, 2);
    EXPECT_NEAR(r.m_tools[1].m_dDiameter, 0.04 * 25.4, 1e-12);
    EXPECT_EQ(r.m_tools[1].m_nHoles, 5);
    EXPECT_EQ(r.m_tools[1].m_nSlots, 1);
    EXPECT_EQ(r.m_tools[1].m_nRoutes, 1);

    ASSERT_EQ(r.m_slots.size(), 1u);
    EXPECT_NEAR(r.m_slots[0].m_ptStart.x, 1.0 * 25.4, 1e-9);
    EXPECT_NEAR(r.m_slots[0].m_ptEnd.x, 2.0 * 25.4, 1e-9);
    EXPECT_NEAR(r.m_slots[0].m_ptEnd.y, 1.0 * 25.4, 1e-9);
    ASSERT_EQ(r.m_routes.size(), 1u);
    EXPECT_TRUE(r.m_routes[0].m_bCut);
    ASSERT_EQ(r.m_routes[0].m_nPointCount, 2u);
    EXPECT_EQ(r.m_routePoints[0].m_nLine, 16u);
    EXPECT_NEAR(r.m_routePoints[1].m_pt.x, 4.0 * 25.4, 1e-9);
    EXPECT_NEAR(r.m_routePoints[1].m_pt.y, 3.0 * 25.4, 1e-9);
}

// Another thread may show how far the reading has come; at the end the
// counter holds the whole file, Ctrl-Z tail included.
TEST(ExcellonLines, CountsTheBytesParsed)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "X" + std::to_string(i) + "Y1\n";
    text += "\x1A tail";
    std::atomic<uint64_t> parsed(0);
    CReadOptions options;
    options.m_pBytesParsed = &parsed;
    CExcellonReading r;
    ASSERT_EQ(ReadExcellonText(text, r, options), EExcellonResult::Read);
    EXPECT_EQ(parsed.load(), text.size());
}

TEST(ExcellonLines, JobAndTravel)
{
    const std::string text = "M48\nMETRIC,TZ\nT2C1.0\nT1C0.5\nT3C0.7\n%\n"
                             "X1000\n" // no tool yet
                             "T1\nX3000Y4000\n"
                             "T2\nX1000Y1000\nX2000Y1000G85X2000Y3000\nX5000Y3000\n"
                             "M30\n";
    CExcellonReading r;
    ASSERT_EQ(ReadExcellonText(text, r), EExcellonResult::Read) << r.m_strError;
    CDrillData job;
    ToDrillData(r, job);
    // The holes without a tool first, then in the order the file names the
    // tools; T3 has no holes and is dropped.
    ASSERT_EQ(job.GetSize(), 3);
    EXPECT_EQ(job.GetTool(0)->m_nNumber, -1);
    EXPECT_EQ(job.GetTool(1)->m_nNumber, 2);
    EXPECT_EQ(job.GetTool(1)->GetSize(), 2);
    EXPECT_DOUBLE_EQ(job.GetTool(1)->m_dDiameter, 1.0);
    EXPECT_EQ(job.GetTool(2)->m_nNumber, 1);
    EXPECT_DOUBLE_EQ(job.m_ptMin.x, 1.0);
    EXPECT_DOUBLE_EQ(job.m_ptMax.y, 4.0);
    // Origin -> (1,0) -> (3,4) -> (1,1) -> slot (2,1)-(2,3) -> (5,3),
    // each step the larger axis distance: 1 + 4 + 3 + 1 + 2 + 3.
    EXPECT_DOUBLE_EQ(FileOrderTravel(r), 14.0);
}

} // namespace
