// Hostile input for the reader: every file below must end in a defined job or
// a reported failure, and a failure must leave the previous job exactly as
// it was. Sizes are bounded by what each file holds, never by a timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/JobText.h"
#include "platform/Raster.h"
#include "tests/support/DrillWriter.h"
#include "tests/support/PosixOnly.h"
#include "tests/support/TestCases.h"
#include "ui/LayoutDrawing.h"

namespace {

const std::string kHostileDir = std::string(TEST_DATA_DIR) + "/hostile";
const double kMax = std::numeric_limits<double>::max();
const double kMinNormal = std::numeric_limits<double>::min();
const double kMinSubnormal = std::numeric_limits<double>::denorm_min();

// A file coordinate in millimetres: the reader multiplies by 0.001.
double Mm(double fileUnits)
{
    return fileUnits * 0.001;
}

struct ExpectedTool {
    int number;
    double diameter;
    std::vector<CDrillPoint> points;
};

// name: also the file name under tests/data/hostile/
struct HostileCase : NamedCase {
    std::vector<ExpectedTool> tools;
};

// The job a user had before opening the hostile file: a failed read must
// leave all of it, selection included.
void FillPreviousJob(CDrillData& job)
{
    CDrillTool tool(9, 0.3);
    tool.Add(CDrillPoint(1.0, 2.0));
    tool.Add(CDrillPoint(3.0, 4.0));
    job.AddTool(tool);
    job.ComputeBounds();
    job.m_nSelTool = 0;
    job.m_nSelPoint = 1;
}

std::string Snapshot(const CDrillData& job)
{
    return FormatJobDump(job) + "selection " + std::to_string(job.m_nSelTool) + " " + std::to_string(job.m_nSelPoint) +
           "\n";
}

// The reader's guarantees after a successful read, whatever the file held.
void ExpectReaderGuarantees(const CDrillData& job, int previousSelPoint)
{
    EXPECT_EQ(job.m_nSelTool, -1);
    EXPECT_EQ(job.m_nSelPoint, previousSelPoint);
    EXPECT_TRUE(std::isfinite(job.m_ptMin.x) && std::isfinite(job.m_ptMin.y));
    EXPECT_TRUE(std::isfinite(job.m_ptMax.x) && std::isfinite(job.m_ptMax.y));
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        EXPECT_GT(tool.GetSize(), 0) << "tool " << t;
        EXPECT_TRUE(std::isfinite(tool.m_dDiameter)) << "tool " << t;
        for (int j = 0; j < tool.GetSize(); ++j) {
            const CDrillPoint p = tool.GetAt(j);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "tool " << t << " point " << j;
            EXPECT_TRUE(job.m_ptMin.x <= p.x && p.x <= job.m_ptMax.x) << "tool " << t << " point " << j;
            EXPECT_TRUE(job.m_ptMin.y <= p.y && p.y <= job.m_ptMax.y) << "tool " << t << " point " << j;
        }
    }
}

void ExpectTools(const CDrillData& job, const std::vector<ExpectedTool>& expected)
{
    ASSERT_EQ(job.GetSize(), int(expected.size()));
    CDrillPoint min, max;
    bool first = true;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        const ExpectedTool& want = expected[size_t(t)];
        EXPECT_EQ(tool.m_nNumber, want.number) << "tool " << t;
        EXPECT_EQ(tool.m_dDiameter, want.diameter) << "tool " << t;
        ASSERT_EQ(tool.GetSize(), int(want.points.size())) << "tool " << t;
        for (int j = 0; j < tool.GetSize(); ++j) {
            const CDrillPoint& p = want.points[size_t(j)];
            EXPECT_EQ(tool.GetAt(j).x, p.x) << "tool " << t << " point " << j;
            EXPECT_EQ(tool.GetAt(j).y, p.y) << "tool " << t << " point " << j;
            min = first ? p : CDrillPoint(std::fmin(min.x, p.x), std::fmin(min.y, p.y));
            max = first ? p : CDrillPoint(std::fmax(max.x, p.x), std::fmax(max.y, p.y));
            first = false;
        }
    }
    // The box is the tightest one around the points, (0, 0)-(0, 0) without.
    EXPECT_EQ(job.m_ptMin.x, min.x);
    EXPECT_EQ(job.m_ptMin.y, min.y);
    EXPECT_EQ(job.m_ptMax.x, max.x);
    EXPECT_EQ(job.m_ptMax.y, max.y);
}

CDrillPoint P(double x, double y)
{
    return CDrillPoint(x, y);
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// clang-format off
const std::vector<HostileCase> kHostileCases = {
    // Not numbers in the grammar: they read as 0.
    {"inf-nan-words.drl",        {{1, 1.0, {P(0, Mm(100)), P(Mm(100), 0), P(0, 0)}}}},
    {"hex-floats.drl",           {{1, 0.0, {P(0, 0), P(Mm(7), 0), P(Mm(5), -0.0)}}}},
    // Too large for a double: no number, 0. Too small: zero.
    {"overflow-exponent.drl",    {{1, 0.0, {P(0, Mm(5)), P(0, Mm(1e308))}}}},
    {"overflow-digits.drl",      {{1, 0.0, {P(0, Mm(10)), P(0, Mm(1))}}}},
    {"exponent-digits.drl",      {{1, 0.0, {P(0, 0), P(0, Mm(1)), P(0, 0)}}}},
    {"exponent-incomplete.drl",  {{1, 0.0, {P(Mm(1), 0), P(Mm(1), 0), P(Mm(1), 0), P(0, 0),
                                            P(Mm(5), 0), P(Mm(5), 0), P(0, 0)}}}},
    // The double's limits, correctly rounded: 1.7976931348623158E308 still
    // rounds to the largest double, the subnormals survive.
    {"double-limits.drl",        {{1, 0.0, {P(Mm(kMax), Mm(-kMax)), P(Mm(kMinSubnormal), Mm(kMinNormal)),
                                            P(Mm(-kMinSubnormal), Mm(kMax))}}}},
    {"strtod-hard-cases.drl",    {{1, 0.0, {P(Mm(std::nextafter(kMinNormal, 0.0)), Mm(kMinNormal)),
                                            P(Mm(9007199254740992.0), Mm(0.1))}}}},
    {"long-mantissa.drl",        {{1, 0.0, {P(Mm(1.5), Mm(1))}}}},
    // Boxes whose spans are tiny or huge: a preview must scale them without
    // overflowing its integer conversions.
    {"span-tiny.drl",            {{1, 0.0, {P(0, 0), P(Mm(1e-315), Mm(1e-315))}}}},
    {"span-huge.drl",            {{1, 0.0, {P(Mm(-kMax), Mm(-kMax)), P(Mm(kMax), Mm(kMax))}}}},
    {"span-mixed.drl",           {{1, 0.0, {P(0, 0), P(Mm(1e308), Mm(1e-315))}}}},
    // Tool numbers wrap like a 32-bit strtoul stored in a signed integer.
    {"tool-huge-numbers.drl",    {{-1, 1.0, {P(Mm(1), Mm(1)), P(Mm(2), Mm(2)), P(Mm(3), Mm(3)), P(Mm(4), Mm(4))}}}},
    {"tool-negative-numbers.drl",{{-5, 0.5, {P(Mm(1), 0), P(Mm(1), Mm(1))}},
                                  {std::numeric_limits<int32_t>::min(), 0.0, {P(Mm(2), Mm(1)), P(Mm(2), Mm(2))}}}},
    {"tool-int-max.drl",         {{2147483647, 9.0, {P(Mm(1), Mm(1))}},
                                  {7, 0.0, {P(Mm(2), Mm(2)), P(Mm(3), Mm(3))}}}},
    {"tool-space-and-sign.drl",  {{12, 1.0, {P(Mm(1), Mm(1))}},
                                  {0, 0.0, {P(Mm(2), Mm(2)), P(Mm(3), Mm(3))}}}},
    {"diameter-odd.drl",         {{1, -0.8, {P(Mm(1), Mm(1))}}, {2, 0.0, {P(Mm(2), Mm(2))}},
                                  {3, 0.0, {P(Mm(3), Mm(3))}}, {4, 0.0, {P(Mm(4), Mm(4))}}}},
    {"tools-reselected.drl",     {{2, 0.0, {P(Mm(2), Mm(2))}}, {3, 0.0, {P(Mm(1), Mm(1))}}}},
    // Control bytes: NUL is an ordinary byte, a lone CR is no line end,
    // Ctrl-Z ends the file wherever it stands.
    {"nul-bytes.drl",            {{1, 0.8, {P(Mm(1), Mm(2)), P(0, Mm(4))}}, {2, 0.0, {P(Mm(5), Mm(5))}}}},
    {"nul-only.drl",             {}},
    {"lone-cr.drl",              {}},
    {"cr-inside-line.drl",       {{1, 0.0, {P(Mm(1), Mm(2)), P(Mm(3), Mm(4))}}}},
    {"ctrlz-at-start.drl",       {}},
    {"ctrlz-in-line.drl",        {{1, 0.0, {P(Mm(1), Mm(1)), P(Mm(2), Mm(1))}}}},
    {"ctrlz-at-end.drl",         {{1, 0.0, {P(Mm(1), Mm(1)), P(Mm(2), Mm(2))}}}},
    // Binary files and other encodings: only ASCII letters and digits count.
    {"garbage-binary.bin",       {}},
    {"garbage-with-commands.bin",{{1, 0.0, {P(0, 0), P(Mm(5), Mm(6))}}}},
    {"elf-header.bin",           {}},
    {"invalid-utf8.drl",         {{1, 0.8, {P(Mm(1), Mm(2)), P(Mm(3), Mm(4))}}}},
    {"utf8-bom-header.drl",      {{1, 0.8, {P(Mm(1000), Mm(2000))}}}},
    {"utf8-bom-tool.drl",        {{2, 0.5, {P(Mm(1), Mm(1))}}}},
    {"utf8-letters.drl",         {{1, 0.0, {P(Mm(1), Mm(2)), P(0, 0)}}, {0, 0.0, {P(Mm(7), Mm(8))}}}},
    {"utf16le.drl",              {{0, 0.0, {P(0, 0)}}}},
    // Files that carry nothing, or less than they seem to.
    {"empty.drl",                {}},
    {"whitespace-only.drl",      {}},
    {"comments-only.drl",        {}},
    {"header-only.drl",          {}},
    {"comment-cuts.drl",         {{1, 0.0, {P(Mm(2), 0)}}}},
    {"no-final-newline.drl",     {{1, 0.0, {P(Mm(1), Mm(1))}}}},
    {"points-before-tool.drl",   {{1, 0.0, {P(Mm(2), Mm(3))}}}},
    {"repeated-letters.drl",     {{1, 0.0, {P(0, 0)}}}},
    {"header-words-inside.drl",  {{1, 0.0, {P(Mm(3), Mm(4)), P(Mm(7), Mm(8))}}}},
};
// clang-format on

class HostileInput : public ::testing::TestWithParam<HostileCase>
{};

TEST_P(HostileInput, ReadsToTheExpectedJob)
{
    const HostileCase& c = GetParam();
    CDrillData job;
    FillPreviousJob(job);
    ASSERT_EQ(ReadDrillFile(job, kHostileDir + "/" + c.name), ReadResult::Read);
    ExpectReaderGuarantees(job, 1);
    ExpectTools(job, c.tools);
}

// What the reader made of a hostile file, the writer writes back exactly:
// the file it writes reads to the same job, bit for bit.
TEST_P(HostileInput, WritesBackToTheSameJob)
{
    const HostileCase& c = GetParam();
    CDrillData job;
    ASSERT_EQ(ReadDrillFile(job, kHostileDir + "/" + c.name), ReadResult::Read);
    std::string text, problem;
    ASSERT_TRUE(FormatDrillFile(job, text, problem)) << problem;
    CScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir.Path() + "/written.drl";
    WriteFile(path, text);
    CDrillData reread;
    ASSERT_EQ(ReadDrillFile(reread, path), ReadResult::Read);
    ASSERT_NO_FATAL_FAILURE(ExpectTools(reread, c.tools));
    for (int t = 0; t < job.GetSize(); ++t)
        for (int j = 0; j < job.GetTool(t)->GetSize(); ++j) {
            const CDrillPoint a = job.GetTool(t)->GetAt(j), b = reread.GetTool(t)->GetAt(j);
            EXPECT_EQ(std::signbit(a.x), std::signbit(b.x)) << "tool " << t << " point " << j;
            EXPECT_EQ(std::signbit(a.y), std::signbit(b.y)) << "tool " << t << " point " << j;
        }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, ::testing::ValuesIn(kHostileCases), [](const auto& info) {
    const std::string_view file = info.param.name;
    return TestName(file.substr(0, file.find('.')));
});

// Every committed hostile file has a row: a new file without an expected
// outcome fails here.
TEST(HostileFixtures, EveryFileHasAnExpectedOutcome)
{
    std::vector<std::string> listed;
    for (const HostileCase& c : kHostileCases)
        listed.push_back(c.name);
    std::sort(listed.begin(), listed.end());
    EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end());
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(kHostileDir))
        present.push_back(entry.path().filename().string());
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, listed);
    EXPECT_GE(present.size(), 40u);
}

struct HostileDrawing : NamedCase {
    const char* file;
    int width, height; // the client rectangle, in pixels
    bool drawn;        // false: the whole client shows the margin colour
};

class HostileDraw : public ::testing::TestWithParam<HostileDrawing>
{};

// Boxes at the double's limits and client rectangles without room drawn on
// a bitmap with a guard band right of and below the client rectangle: the
// guard band stays black, the outer three pixels of the margin keep the
// margin colour, and the picture holds only the preview's colours.
TEST_P(HostileDraw, StaysInsideTheClientRectangle)
{
    const HostileDrawing& c = GetParam();
    const int kGuard = 8;
    const int kFrame = 3;
    CDrillData job;
    ASSERT_EQ(ReadDrillFile(job, kHostileDir + "/" + c.file), ReadResult::Read);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(c.width + kGuard, c.height + kGuard));
    CDC dc;
    ASSERT_TRUE(dc.CreateMemoryDC());
    dc.SelectObject(&bitmap);
    RenderLayout(dc, CRect(0, 0, c.width, c.height), job);
    int margin = 0, points = 0, others = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const COLORREF color = bitmap.GetPixel(x, y);
            if (x >= c.width || y >= c.height) {
                ASSERT_EQ(color, RGB(0, 0, 0)) << "guard band at " << x << "," << y;
                continue;
            }
            if (x < kFrame || y < kFrame || x >= c.width - kFrame || y >= c.height - kFrame) {
                ASSERT_EQ(color, kMarginColor) << "frame at " << x << "," << y;
            }
            if (color == kMarginColor)
                ++margin;
            else if (color == kPointColor)
                ++points;
            else if (color == kAreaColor || color == kSolidPenColor)
                ++others;
            else
                ADD_FAILURE() << "colour " << color << " at " << x << "," << y;
        }
    }
    if (c.drawn) {
        EXPECT_GT(points, 0);
    } else {
        EXPECT_EQ(margin, c.width * c.height);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Spans, HostileDraw, ::testing::Values(
    // The scale w / span overflows to infinity: no finite picture, margin only.
    HostileDrawing{"TinySpan",           "span-tiny.drl",         60, 40, false},
    HostileDrawing{"HugeSpan",           "span-huge.drl",         60, 40, true},
    HostileDrawing{"HugeByTinySpan",     "span-mixed.drl",        60, 40, true},
    HostileDrawing{"DoubleLimits",       "double-limits.drl",     60, 40, true},
    HostileDrawing{"WrappedToolNumbers", "tool-huge-numbers.drl", 64, 48, true},
    // Clients no wider or higher than the two 5-pixel margins have no room.
    HostileDrawing{"OnePixelClient",     "invalid-utf8.drl",       1,  1, false},
    HostileDrawing{"NarrowClient",       "invalid-utf8.drl",       2, 14, false},
    HostileDrawing{"MarginsOnlyClient",  "invalid-utf8.drl",      10, 10, false},
    HostileDrawing{"OnePixelOfRoom",     "invalid-utf8.drl",      11, 11, true}),
    CaseName());
// clang-format on

struct UnreadablePath : NamedCase {
    std::string path;
    ReadResult expected;
};

class HostilePath : public ::testing::TestWithParam<UnreadablePath>
{};

// Paths that are not drill files: refused or failed, never blocking, and the
// previous job stays as it was.
TEST_P(HostilePath, FailsAndKeepsThePreviousJob)
{
    const UnreadablePath& c = GetParam();
    CDrillData job;
    FillPreviousJob(job);
    const std::string before = Snapshot(job);
    EXPECT_EQ(ReadDrillFile(job, c.path), c.expected);
    EXPECT_EQ(Snapshot(job), before);
}

std::vector<UnreadablePath> UnreadablePaths()
{
    // clang-format off
    std::vector<UnreadablePath> paths = {
        {"Directory",       kHostileDir,                              ReadResult::CannotOpen},
        {"Missing",         kHostileDir + "/no-such-file.drl",        ReadResult::CannotOpen},
        {"EmptyPath",       "",                                       ReadResult::CannotOpen},
        // The name stops at the NUL for the system, so it names another file.
        {"NulInPath",       kHostileDir + "/empty.drl" + std::string(1, '\0') + "x", ReadResult::CannotOpen},
#ifdef _WIN32
        // Devices, which every folder names.
        {"DevNul",          kHostileDir + "/NUL",                     ReadResult::CannotOpen},
        {"DevCon",          "CON",                                    ReadResult::CannotOpen},
        // Not UTF-8: no name on Windows.
        {"NotUtf8",         kHostileDir + "/\xff\xfe.drl",            ReadResult::CannotOpen},
#else
        {"DevZero",         "/dev/zero",                              ReadResult::CannotOpen},
        {"DevNull",         "/dev/null",                              ReadResult::CannotOpen},
        // A regular file whose first read fails (EIO): a failure in mid-file.
        {"ReadErrorProcMem", "/proc/self/mem",                        ReadResult::ReadFailed},
#endif
    };
    // clang-format on
    return paths;
}

INSTANTIATE_TEST_SUITE_P(Paths, HostilePath, ::testing::ValuesIn(UnreadablePaths()), CaseName());

TEST(HostileFiles, FifoIsRefusedWithoutBlocking)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY("a FIFO is a POSIX file; Windows pipes are not files in a folder");
#else
    CScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string fifo = dir.Path() + "/pipe.drl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CDrillData job;
    FillPreviousJob(job);
    const std::string before = Snapshot(job);
    // Nobody writes to the FIFO: opening it for a blocking read would hang.
    EXPECT_EQ(ReadDrillFile(job, fifo), ReadResult::CannotOpen);
    EXPECT_EQ(Snapshot(job), before);
#endif
}

// A million distinct tool lines: every number is looked up once more at the
// end, and only the tools that got points remain, in the order of creation.
TEST(HostileFiles, MillionDistinctToolLines)
{
    CScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    std::string text;
    text.reserve(12 << 20);
    for (int n = 1; n <= 1000000; ++n)
        text += "T" + std::to_string(n) + "C0." + std::to_string(n % 10) + "\n";
    text += "T999999\nX1Y1\nT1\nX2Y2\nT1000000C5\nX3Y3\n";
    const std::string path = dir.Path() + "/million-tools.drl";
    WriteFile(path, text);
    CDrillData job;
    FillPreviousJob(job);
    ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
    ExpectReaderGuarantees(job, 1);
    ExpectTools(job,
                {{1, 0.1, {P(Mm(2), Mm(2))}}, {999999, 0.9, {P(Mm(1), Mm(1))}}, {1000000, 0.0, {P(Mm(3), Mm(3))}}});
}

// One line of about 100 MB: white space, then an X whose number has 40 million
// leading zeros, then a Y, then more white space. Memory is bound by the line.
TEST(HostileFiles, HundredMegabyteLine)
{
    CScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir.Path() + "/long-line.drl";
    {
        std::string line = "T1\n";
        line.append(30000000, ' ');
        line += "X";
        line.append(40000000, '0');
        line += "1Y2";
        line.append(30000000, '\t');
        line += "\nX3Y4";
        WriteFile(path, line);
    }
    CDrillData job;
    FillPreviousJob(job);
    ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
    ExpectReaderGuarantees(job, 1);
    ExpectTools(job, {{1, 0.0, {P(Mm(1), Mm(2)), P(Mm(3), Mm(4))}}});
}

// A file cut shorter by another thread while the reader runs, at whatever
// moments the threads meet. A cut after the open fails the read and leaves
// the previous job; a read can succeed only when every cut came before the
// open, and then the file was empty. Forced interleavings are in
// TextFileTest.cpp, where the reads are under the test's control.
TEST(HostileFiles, FileTruncatedWhileRead)
{
#ifdef _WIN32
    PERTOLAN_POSIX_ONLY(
        "on Windows nobody can change the file while it is read (InputFile.FileBeingReadIsSharedWithNobody)");
#else
    CScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir.Path() + "/shrinking.drl";
    const size_t kLine = 16;
    const size_t kLines = 1 << 20; // 16 MiB
    std::string text = "T1             \n";
    ASSERT_EQ(text.size(), kLine);
    for (size_t i = 1; i < kLines; ++i)
        text += "X1Y1           \n";
    for (int round = 0; round < 4; ++round) {
        WriteFile(path, text);
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::thread cutter([&] {
            for (size_t size = text.size(); size > 0; size -= (kLines / 16) * kLine)
                ASSERT_EQ(::ftruncate(fd, off_t(size - (kLines / 16) * kLine)), 0);
        });
        CDrillData job;
        FillPreviousJob(job);
        const std::string before = Snapshot(job);
        const ReadResult result = ReadDrillFile(job, path);
        cutter.join();
        ::close(fd);
        if (result == ReadResult::Read) {
            ExpectReaderGuarantees(job, 1);
            EXPECT_EQ(job.GetSize(), 0);
        } else {
            EXPECT_EQ(result, ReadResult::ReadFailed);
            EXPECT_EQ(Snapshot(job), before);
        }
    }
#endif
}

} // namespace
