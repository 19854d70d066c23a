// Every real drill file of the corpus, read as it says itself: how it was
// read, its holes, slots and routes, its first holes, the extent of all it
// drills and routes, and the diameter of each tool it drills or routes with,
// in millimetres. Each row was checked by hand against
// the file's own evidence: tool diameters in the same units, board sizes
// known from elsewhere, steps between neighbouring holes on the pitches of
// parts (0.1 inch and its halves, 1.27 mm, 1 mm). And against gerbv's drill
// export (`gerbv -x drill`), where gerbv reads the file right: there both
// readings must give the same holes. Where gerbv reads a file otherwise, the
// row says why gerbv is wrong there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "platform/Numbers.h"
#include "tests/support/GerbvDrill.h"

namespace {

struct CorpusRow {
    const char* file;
    const char* reading; // the first line of DescribeReading
    size_t holes, slots;
    int routes;
    std::vector<CDrillPoint> first; // the first holes, millimetres
    double extent[4];               // min x, min y, max x, max y, millimetres
    const char* gerbv;              // nullptr where gerbv gives the same holes; else why it is wrong
    const char* diameters;          // "T01=0.381 T02=0.457": each tool that drills or routes, millimetres
};

// clang-format off
const std::vector<CorpusRow> kRows = {
    {"gerbonara__Drill.drl",
     "INCH guessed (from the tool diameters, the largest 0.116), leading zeros guessed (1212 numbers keep a leading 0, none ends in 0), 2.4 digits by default",
     606, 0, 0, {{27.8130, 26.8224}, {27.8130, 32.2580}}, {27.813, 26.822, 93.040, 126.746},
     "gerbv takes a file that states no zeros as dropping leading ones: X01095 is 0.1095 in to it. These numbers all keep a leading 0 and none of 1212 ends in 0, so it is the trailing ones that are dropped; read so, 209 steps between neighbouring holes fall on a standard pitch, 2 the way gerbv reads them",
     "T01=0.381 T02=0.457 T03=0.800 T04=0.940 T05=1.100 T06=1.651 T07=1.778 T08=1.803 T09=2.946"},
    {"gerbonara__Gerber_Drill_PTH.DRL",
     "INCH, leading zeros, 2.4 digits from ;FILE_FORMAT (line 3)",
     94, 0, 0, {{28.1940, 48.2600}, {28.1940, 45.8470}}, {-8.999, 0.000, 81.001, 70.000},
     "INCH,LZ then ;FILE_FORMAT=2:4: gerbv 2.9 puts the 4 decimals where the 2 integer digits belong when it reads a number from the left, and every hole comes out 100 times too far (X011100 is 111 in to it)",
     "T01=0.305 T02=0.914 T03=2.108 T04=2.540 T05=3.099"},
    {"gerbonara__IRNASIoTbank1.2.Drill",
     "METRIC, decimal numbers",
     436, 0, 0, {{12.8150, 47.0950}, {12.1800, 46.4600}}, {0.885, 3.180, 64.250, 71.225},
     nullptr,
     "T01=0.300 T02=0.400 T03=0.500 T04=0.800 T05=0.900 T06=1.000 T07=1.100 T08=3.100"},
    {"gerbonara__LimeSDR-QPCIe_1v2-RoundHoles.TXT",
     "METRIC, leading zeros, 4.4 digits from ;FILE_FORMAT (line 3)",
     4255, 0, 0, {{23.6500, 15.9755}, {24.2000, 15.8255}}, {0.050, 7.000, 190.025, 111.200},
     ";FILE_FORMAT=4:4 before METRIC,LZ turns off gerbv 2.9's reading of ,LZ (gerbv issue 174, fixed after 2.9.6): it drops leading zeros instead, so a number that lost trailing zeros shrinks; 504 of its 4255 holes agree",
     "T01=0.200 T02=0.381 T04=1.000 T06=1.250 T07=1.900 T08=2.400 T09=3.000 T10=3.100 T11=0.900 T12=1.000 T13=1.300 T14=3.180"},
    {"gerbonara__LimeSDR-QPCIe_1v2-SlotHoles.TXT",
     "METRIC, leading zeros, 4.4 digits from ;FILE_FORMAT (line 3)",
     0, 0, 3, {}, {178.925, 94.795, 185.225, 100.875},
     nullptr,
     "T03=0.800 T05=1.000"},
    {"gerbonara__ZXINET.DRL",
     "METRIC, trailing zeros, 3.3 digits from the METRIC template (line 3)",
     353, 0, 0, {{26.0000, 438.4000}, {32.7000, 428.3000}}, {19.600, 403.050, 139.513, 454.900},
     nullptr,
     "T01=0.500 T03=0.900 T04=0.965 T06=1.000 T07=1.100 T08=1.600 T09=2.500 T11=3.500 T02=0.600 T05=1.000 T10=3.200"},
    // T04C139.7 and its ;Holesize comment agree: one hole of 139.7 mm.
    {"gerbonara__arena_12-12_v6_L1-L6.drl",
     "METRIC, numbers written in full, 6 digits, 3.3 digits by default",
     859, 0, 0, {{-108.1280, -12.0140}, {-102.5140, -12.0900}}, {-112.370, -113.868, 110.985, 110.490},
     "gerbv keeps the inch default of 4 decimals for a METRIC line without ,LZ or ,TZ: every hole 10 times too close to the origin. At 3.3, 292 steps between neighbouring holes fall on a standard pitch (the 1.016 mm pins 2.54 mm apart); at gerbv's 0.254 mm those pins would overlap",
     "T01=0.330 T02=1.016 T03=4.305 T04=139.700 T05=1.191"},
    {"gerbonara__combined.txt",
     "METRIC, numbers written in full, 6 digits, 3.3 digits from the METRIC template (line 3)",
     482, 0, 0, {{19.0180, 3.4810}, {24.0170, 63.4810}}, {3.222, 3.481, 95.257, 96.257},
     nullptr,
     "T01=3.200 T100=0.760 T101=0.890 T102=0.800 T103=0.970 T104=0.900 T105=0.500"},
    {"gerbonara__controller.plated-drill.cnc",
     "INCH, numbers written in full, 6 digits, 2.4 digits by default",
     267, 0, 0, {{27.9400, 33.0200}, {8.8900, 63.5000}}, {2.540, 5.080, 165.100, 66.040},
     nullptr,
     "T47=2.997 T46=0.762 T45=0.991 T44=0.787"},
    {"gerbonara__design_export.drl",
     "METRIC, decimal numbers",
     63, 0, 0, {{-33.9750, 29.5750}, {-50.2450, 29.6750}}, {-69.000, -17.540, -33.975, 35.425},
     nullptr,
     "T01=0.635 T02=0.850 T03=0.900 T04=1.000 T05=1.016 T06=1.100 T07=1.150"},
    {"gerbonara__drills.xln",
     "METRIC, trailing zeros, 3.3 digits from the METRIC template (line 6)",
     39, 0, 0, {{25.6790, 9.4490}, {16.5100, 2.5400}}, {8.890, 1.270, 58.420, 19.050},
     nullptr,
     "T02=0.813 T01=1.016"},
    {"gerbonara__ncdrill-1-4.drl",
     "INCH guessed (from the ;Holesize comments in MILS), numbers written in full, 6 digits, 2.4 digits by default",
     287, 0, 0, {{11.3030, 0.5080}, {25.0800, 5.1460}}, {0.000, -0.457, 85.176, 49.426},
     nullptr,
     "T01=0.305 T02=0.762 T03=0.889 T04=1.143 T05=2.032 T06=3.175"},
    {"gerbonara__panel.drl",
     "METRIC, numbers written in full, 6 digits, 4.2 digits from the METRIC template (line 2)",
     73, 0, 0, {{43.9800, 38.4200}, {42.0700, 38.5800}}, {12.860, 11.110, 75.630, 42.390},
     nullptr,
     "T01=0.600 T02=0.700 T03=0.800 T04=0.900 T05=1.200 T06=2.600 T07=3.200"},
    {"gerbonara__power-art.xln",
     "INCH, numbers written in full, 6 digits, 2.4 digits by default",
     88, 0, 0, {{71.1987, 198.3740}, {76.2000, 198.3740}}, {40.386, 140.716, 107.696, 233.934},
     nullptr,
     "T17=0.711 T16=0.965 T15=0.660 T14=0.787 T13=1.626 T12=0.991 T11=1.067"},
    {"gerbv__SE_SG_IF_V2.TXT",
     "INCH, leading zeros, 2.3 digits from ;FILE_FORMAT (line 3)",
     427, 0, 0, {{38.6080, 11.5570}, {77.0890, 42.1640}}, {0.889, 2.845, 101.346, 102.032},
     ";FILE_FORMAT=2:3 before INCH,LZ: gerbv 2.9 ignores the LZ (issue 174); none of its 664 numbers ends in 0 and all keep a leading 0, as LZ says; 144 of 427 holes agree",
     "T01=0.305 T02=0.406 T03=0.610 T04=0.711 T05=0.787 T06=0.889 T07=0.991 T08=1.295 T09=2.997 T10=3.200"},
    // Its header lists the tools (T01C.864) before anything states units;
    // the M71 after the header states them for those too: 0.864 mm, not
    // 21.946 (the pins step 2.54 mm, and a 22 mm bit drills no such board).
    {"gerbv__ThruHolePlated.ncd",
     "METRIC, trailing zeros guessed (181 numbers end in 0, none keeps a leading 0), 3.3 digits by default",
     94, 0, 0, {{40.5000, 6.2700}, {40.5000, 3.7300}}, {5.400, 3.730, 95.830, 73.500},
     nullptr,
     "T01=0.864 T02=0.864 T03=1.092 T04=1.194 T05=1.524 T06=1.956"},
    {"gerbv__drill0.exc",
     "INCH, trailing zeros guessed (3929 numbers end in 0, none keeps a leading 0), 2.4 digits by default",
     2704, 0, 0, {{177.0990, 27.1501}, {111.0996, 27.1501}}, {38.369, 27.076, 196.601, 124.181},
     nullptr,
     "T01=0.305 T03=0.508 T04=0.610 T05=0.711 T06=0.787 T07=0.889 T08=0.991 T14=1.600 T18=2.007 T20=2.210 T23=2.489 T25=2.794"},
    {"gerbv__hellboard.plated-drill.cnc",
     "INCH, trailing zeros, 2.4 digits by default",
     360, 0, 0, {{1.6891, 59.6900}, {1.7399, 54.6100}}, {1.283, 3.810, 88.608, 100.330},
     nullptr,
     "T13=0.711"},
    {"gerbv__jj1.drl",
     "METRIC, trailing zeros, 3.3 digits from the ; Format comment (line 5)",
     0, 0, 3, {}, {2.550, 77.300, 8.550, 82.700},
     "gerbv does not read routed strokes (G00, M15, G01, M16): it exports 3 holes at none of the routes' points; the file has no hole",
     "T03=0.800 T02=1.000"},
    {"gerbv__numpres.pcb.output_plated-drill.grb",
     "INCH, trailing zeros, format guessed 2.3 (48 of 85 steps to the nearest hole on a standard pitch, 0.7 by chance; 0 under 2.4)",
     85, 0, 0, {{77.9780, 51.0540}, {77.9780, 61.2140}}, {41.910, 29.210, 93.726, 61.214},
     "gEDA PCB 1.7 wrote mils under INCH,TZ: its numpres.pcb is 6000 x 5000 mils and the pins step 100 units, 2.54 mm (68 steps on a pitch at 2.3, none at 2.4); gerbv's 2.4 default makes the board 10 times too small",
     "T01=0.508 T02=0.711 T03=0.762 T04=2.540"},
    {"gerbv__thruhole.tap",
     "INCH guessed (from the tool diameters, the largest 0.039), numbers written in full, 6 digits, 2.4 digits by default; a weak guess: 2 readings give a possible board",
     13, 0, 0, {{5.7150, 5.8420}, {6.0960, 9.7790}}, {5.715, 5.588, 25.400, 15.240},
     nullptr,
     "T01=0.711 T02=0.864 T03=0.991"},
    {"kicadqa__48DMVQAD1_SGB-20250729a4-1-8.drl",
     "METRIC, numbers written in full, 8 digits, format guessed 4.4 (30 of 203 steps to the nearest hole on a standard pitch, 2.2 by chance; 0 under 3.5)",
     272, 0, 0, {{4.2400, 8.2700}, {4.2450, 7.5550}}, {0.762, 0.755, 52.578, 67.820},
     nullptr,
     "T03=0.203 T04=1.050 T05=1.210 T06=0.500 T07=0.800 T08=3.200"},
    {"kicadqa__basic_test_excellon_default.drl",
     "METRIC, decimal numbers",
     4, 0, 0, {{200.0000, -148.0000}, {200.0000, -153.0000}}, {200.000, -153.000, 215.000, -147.000},
     nullptr,
     "T01=0.400"},
    // T1C0.002 (inch) is what the file says of its tool 1.
    {"kicadqa__sonde_xilinx.drl",
     "INCH, decimal numbers",
     81, 0, 0, {{102.8700, 67.3100}, {102.8700, 110.4900}}, {102.870, 67.310, 184.150, 110.490},
     "gerbv 2.9 crashes on this file (segmentation fault after its R,T header line)",
     "T01=0.051 T02=0.635 T03=0.813 T04=1.524"},
    {"minnowboard__80101_0125_F200_ThruHolePlated.ncd",
     "INCH, leading zeros, 2.4 digits from the ; Format comment (line 5)",
     1941, 0, 0, {{89.7103, 1.5621}, {88.6943, 1.5621}}, {1.270, 1.562, 97.790, 72.644},
     nullptr,
     "T01=0.203 T05=0.914 T03=0.965 T08=1.016 T11=1.067 T13=1.575 T04=2.311 T12=3.175 T02=3.962"},
    {"minnowboard__Minnow_RevA_NCDRILL.drl",
     "INCH guessed (from the ;Holesize comments in MILS), numbers written in full, 8 digits, format guessed 3.5 (791 of 2158 steps to the nearest hole on a standard pitch, 14.2 by chance; 0 under 2.6)",
     2914, 0, 0, {{85.1050, 51.9600}, {84.1050, 49.9600}}, {-6.350, 1.016, 113.030, 105.791},
     "Allegro states no format: 8-digit numbers, sizes in MILS comments. At 3.5 the 125 mil holes mark the corners of a square 0.15 in inside the 4.2 in MinnowBoard, the BGA repeats step 0.03937 in (1 mm) and two tooling holes sit outside the board; gerbv's 2.4 default makes it 33.5 in wide",
     "T01=0.178 T02=0.203 T03=0.635 T04=0.813 T05=0.838 T06=0.889 T07=0.965 T08=1.016 T09=1.575 T10=3.175 T11=0.787 T12=1.168 T13=1.600 T14=2.997 T15=3.175"},
    {"olimex__A64-OlinuXino_Rev_G-PTH.drl",
     "INCH, decimal numbers",
     1248, 0, 13, {{111.3790, -71.8820}, {114.7445, -72.1995}}, {100.838, -99.314, 189.357, -38.989},
     nullptr,
     "T01=0.201 T02=0.254 T03=0.300 T04=0.399 T05=0.500 T06=0.599 T07=0.800 T08=0.899 T09=1.001 T10=1.100 T11=1.199 T12=1.501 T13=3.299"},
    // Allegro's 7 digits with a pitch too rare to decide (4 steps against 2
    // by chance): longer numbers add decimals, 2.5. Its 8 mil vias then stand
    // in rows 0.1 in apart (R02X0010000), its four 40 mil holes at the
    // corners of 0.74 x 1.81 in; at 3.4 that would be 7.4 x 18.1 in.
    {"parallella__PC2230_6-1-4.drl",
     "INCH guessed (from the ;Holesize comments in MILS), numbers written in full, 7 digits, format guessed 2.5 (numbers of 7 digits, 5 taken as decimals); a weak guess: 3 readings give a possible board",
     116, 0, 0, {{464.8200, 382.5875}, {462.9099, 360.3574}}, {450.850, 325.120, 489.358, 386.397},
     "gerbv does not take it for a drill file (no tool selection) and crashes",
     ""},
    {"pcb2gcode-slotsin__slots.drl",
     "INCH, decimal numbers",
     22, 3, 0, {{86.3600, -72.3900}, {86.3600, -80.5510}}, {82.550, -84.549, 119.380, -60.701},
     nullptr,
     "T01=0.406 T02=0.991 T03=2.997"},
    {"pcb2gcode-slotsmm__slots.drl",
     "METRIC, decimal numbers",
     22, 3, 0, {{86.3600, -72.3900}, {86.3600, -80.5500}}, {82.550, -84.550, 119.380, -60.700},
     nullptr,
     "T01=0.400 T02=1.001 T03=3.000"},
    {"pcb2gcode__Gerber_Drill_PTH.DRL",
     "METRIC, leading zeros, 3.3 digits from the METRIC template (line 6)",
     722, 0, 0, {{39.7510, 17.7800}, {39.7510, 16.5100}}, {0.762, 0.762, 78.740, 46.228},
     nullptr,
     "T01=0.320 T02=0.520 T03=0.915 T04=0.920 T05=1.200 T06=1.901 T07=2.301"},
    {"pcb2gcode__testCNC-NPTH.drl",
     "METRIC, no coordinates",
     0, 0, 0, {}, {0.000, 0.000, 0.000, 0.000},
     nullptr,
     ""},
    {"tracespace__BusPirate-v3.6a-SSOP.drd",
     "INCH, trailing zeros, 2.4 digits by default",
     107, 0, 0, {{19.1414, 12.6873}, {24.6431, 16.6853}}, {12.141, 12.687, 70.142, 47.686},
     nullptr,
     "T01=0.508 T02=0.635 T03=0.762 T04=0.899 T05=1.016 T06=3.200"},
    {"tracespace__arduino-uno.drd",
     "INCH, trailing zeros, 2.4 digits from ;FILE_FORMAT (line 4)",
     169, 0, 0, {{42.9514, 27.4574}, {38.1254, 31.5214}}, {24.003, 27.178, 88.697, 75.438},
     nullptr,
     "T01=0.610 T02=0.851 T03=0.950 T04=1.300 T05=2.200 T06=3.200"},
    {"tracespace__clockblock.drl",
     "INCH, trailing zeros, 2.4 digits by default",
     206, 0, 0, {{4.0640, 55.3720}, {5.0800, 46.9900}}, {2.667, 17.145, 102.235, 89.535},
     nullptr,
     "T01=0.381 T02=0.508 T03=0.889 T04=2.489 T05=3.607"},
    {"tracespace__mchck.drl",
     "METRIC, decimal numbers",
     73, 0, 0, {{41.7000, -51.7000}, {42.1100, -50.6200}}, {40.630, -58.547, 73.660, -43.053},
     nullptr,
     "T01=0.300 T02=1.016 T03=3.401"},
    {"tracespace__mixtape.txt",
     "INCH, trailing zeros guessed (7 numbers end in 0, none keeps a leading 0), 2.4 digits by default",
     85, 0, 0, {{17.7876, 6.8123}, {28.9636, 10.3683}}, {7.120, 4.171, 97.988, 39.832},
     nullptr,
     "T01=0.500 T02=0.599 T03=0.851 T04=1.016 T05=1.100 T06=1.199 T07=1.501 T08=1.999"},
    {"tracespace__pic18f14k50.txt",
     "INCH, leading zeros, 2.4 digits from ;FILE_FORMAT (line 3)",
     40, 0, 0, {{80.8990, 71.3003}, {79.4004, 74.3001}}, {55.900, 71.001, 87.399, 82.451},
     ";FILE_FORMAT=2:4 before INCH,LZ: gerbv 2.9 ignores the LZ (issue 174) and reads X03185 as 0.3185 in beside X031378 at 3.1378 in; 36 of 40 holes agree",
     "T01=0.711 T02=0.899 T03=1.049 T04=1.626 T05=1.100"},
};
// clang-format on

// gerbv's export writes INCH,TZ with four decimals, 0.0001 inch: half of it
// and a little for the sums.
const double kGerbvTolerance = 0.0015;

std::vector<CDrillPoint> GerbvHoles(const std::string& exported)
{
    std::vector<CDrillPoint> holes;
    std::ifstream in(exported);
    const std::regex hit(R"(^X([-+]?\d+)Y([-+]?\d+)\r?$)");
    bool inch = false;
    for (std::string line; std::getline(in, line);) {
        inch |= line.rfind("INCH", 0) == 0;
        std::smatch m;
        if (std::regex_match(line, m, hit))
            holes.emplace_back(std::stod(m[1]) * 1e-4 * 25.4, std::stod(m[2]) * 1e-4 * 25.4);
    }
    EXPECT_TRUE(holes.empty() || inch) << exported << ": gerbv no longer exports in inches";
    return holes;
}

// The same holes within the tolerance, in any order.
bool SameHoles(std::vector<CDrillPoint> a, std::vector<CDrillPoint> b)
{
    if (a.size() != b.size())
        return false;
    auto byX = [](const CDrillPoint& p, const CDrillPoint& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); };
    std::sort(a.begin(), a.end(), byX);
    std::sort(b.begin(), b.end(), byX);
    std::vector<bool> used(b.size(), false);
    for (const CDrillPoint& p : a) {
        bool found = false;
        auto it = std::lower_bound(b.begin(), b.end(), CDrillPoint(p.x - kGerbvTolerance, -1e300), byX);
        for (size_t i = size_t(it - b.begin()); i < b.size() && b[i].x <= p.x + kGerbvTolerance; ++i)
            if (!used[i] && std::fabs(b[i].y - p.y) <= kGerbvTolerance) {
                used[i] = found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

TEST(ExcellonCorpus, EveryFileHasARow)
{
    std::vector<std::string> named;
    for (const CorpusRow& row : kRows)
        named.push_back(std::string(CORPUS_DIR) + "/" + row.file);
    named.push_back(std::string(CORPUS_DIR) + "/gerbv__SE_SG_IF_V2.DRL"); // refused, below
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, CorpusFiles());
}

TEST(ExcellonCorpus, ReadsEachFileAsCheckedByHand)
{
    for (const CorpusRow& row : kRows) {
        CExcellonReading reading;
        const std::string path = std::string(CORPUS_DIR) + "/" + row.file;
        ASSERT_EQ(ReadExcellonFile(path, CReadOptions(), reading), EExcellonResult::Read)
            << row.file << ": line " << reading.m_nErrorLine + 1 << ": " << reading.m_strError;
        const std::string description = DescribeReading(reading);
        EXPECT_EQ(description.substr(0, description.find('\n')), row.reading) << row.file;
        EXPECT_EQ(reading.m_holes.size(), row.holes) << row.file;
        EXPECT_EQ(reading.m_slots.size(), row.slots) << row.file;
        EXPECT_EQ(reading.CountRoutesCut(), row.routes) << row.file;
        std::string diameters;
        for (const CFileTool& tool : reading.m_tools)
            if (tool.m_nHoles || tool.m_nSlots || tool.m_nRoutes)
                diameters += (diameters.empty() ? "T" : " T") + FormatC("%02d", tool.m_nNumber) + "=" +
                             FormatC("%.3f", tool.m_dDiameter);
        EXPECT_EQ(diameters, row.diameters) << row.file;
        for (size_t i = 0; i < row.first.size() && i < reading.m_holes.size(); ++i) {
            EXPECT_NEAR(reading.m_holes[i].m_dX, row.first[i].x, 5e-5) << row.file << " hole " << i;
            EXPECT_NEAR(reading.m_holes[i].m_dY, row.first[i].y, 5e-5) << row.file << " hole " << i;
        }
        CDrillPoint min, max;
        ASSERT_TRUE(ReadingExtent(reading, min, max) || row.holes + row.slots == 0) << row.file;
        if (row.holes + row.slots + size_t(row.routes) == 0)
            continue;
        EXPECT_NEAR(min.x, row.extent[0], 5e-4) << row.file;
        EXPECT_NEAR(min.y, row.extent[1], 5e-4) << row.file;
        EXPECT_NEAR(max.x, row.extent[2], 5e-4) << row.file;
        EXPECT_NEAR(max.y, row.extent[3], 5e-4) << row.file;
    }
}

TEST(ExcellonCorpus, TheBinaryFileIsRefusedAtItsFirstLine)
{
    CExcellonReading reading;
    EXPECT_EQ(ReadExcellonFile(std::string(CORPUS_DIR) + "/gerbv__SE_SG_IF_V2.DRL", CReadOptions(), reading),
              EExcellonResult::Refused);
    EXPECT_EQ(reading.m_nErrorLine, 0);
    EXPECT_NE(reading.m_strError.find("binary data"), std::string::npos) << reading.m_strError;
}

// gerbv is installed by scripts/setup.sh; without it this test fails rather
// than pass unchecked.
TEST(ExcellonCorpus, GivesGerbvsHolesWhereGerbvReadsTheFileRight)
{
    if (!kGerbvJudges)
        GTEST_SKIP() << "gerbv is a Linux program; on Windows the outputs are compared with the Linux ones";
    ASSERT_STRNE(GERBV_PATH, "") << "gerbv was not found when the tests were configured";
    CScratchDir dir;
    int compared = 0;
    for (const CorpusRow& row : kRows) {
        if (row.gerbv)
            continue;
        const std::string path = std::string(CORPUS_DIR) + "/" + row.file;
        const std::string exported = dir.Path() + "/" + row.file + ".exc";
        const ProcessResult run = RunProgram({GERBV_PATH, "-x", "drill", "-o", exported, path});
        ASSERT_EQ(run.status, 0) << "gerbv -x drill " << row.file << ": " << run.err;
        CExcellonReading reading;
        ASSERT_EQ(ReadExcellonFile(path, CReadOptions(), reading), EExcellonResult::Read) << row.file;
        std::vector<CDrillPoint> ours;
        for (const CFileHole& hole : reading.m_holes)
            ours.emplace_back(hole.m_dX, hole.m_dY);
        EXPECT_TRUE(SameHoles(ours, GerbvHoles(exported))) << row.file;
        ++compared;
    }
    EXPECT_EQ(compared, 27);
}

} // namespace
