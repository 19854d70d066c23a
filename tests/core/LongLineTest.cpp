// Lines longer than the line reader's buffer come in parts, and the reader
// keeps only what it interprets of them. Read in parts (a small buffer cuts
// every line), a file must give bit for bit the job that whole lines give.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"

namespace {

const size_t kPartSizes[] = {2, 3, 7, 64, 1000};

std::string Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[40];
    std::snprintf(text, sizeof text, "%016" PRIx64 " (%g)", bits, value);
    return text;
}

// The job with every double as its bits, so that -0 and 0 differ.
std::string JobBits(const CDrillData& job)
{
    std::string text;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        text += "T" + std::to_string(tool.m_nNumber) + " D" + Bits(tool.m_dDiameter) + "\n";
        for (int j = 0; j < tool.GetSize(); ++j)
            text += "  " + Bits(tool.GetAt(j).x) + " " + Bits(tool.GetAt(j).y) + "\n";
    }
    return text + "box " + Bits(job.m_ptMin.x) + " " + Bits(job.m_ptMin.y) + " " + Bits(job.m_ptMax.x) + " " +
           Bits(job.m_ptMax.y) + "\n";
}

std::string ReadBits(const std::string& path, size_t chunk)
{
    CDrillData job;
    if (ReadDrillFile(job, path, chunk) != ReadResult::Read)
        return "not read";
    return JobBits(job);
}

// Whole lines (lines under the default buffer's 32 KiB) against parts.
void ExpectPartsReadAsWholeLines(const std::string& path, const std::string& what)
{
    const std::string whole = ReadBits(path, 0);
    ASSERT_NE(whole, "not read") << what;
    for (const size_t chunk : kPartSizes)
        EXPECT_EQ(ReadBits(path, chunk), whole) << what << ", read in parts of " << chunk << " bytes";
}

std::string Repeat(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// 1 + 2^-53, halfway between 1 and the next double: its exact decimal text.
const std::string kHalfAboveOne = "1.00000000000000011102230246251565404236316680908203125";

} // namespace

TEST(LongLines, CorpusAndFixturesReadInPartsAsWholeLines)
{
    std::vector<std::string> files = CorpusFiles();
    for (const char* folder : {"", "/hostile"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TEST_DATA_DIR) + folder))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
    ASSERT_GT(files.size(), 40u);
    for (const std::string& file : files)
        ExpectPartsReadAsWholeLines(file, file);
}

// Numbers far longer than what is kept of them as text (1 KiB), header words
// and comment marks at every place a part can end.
TEST(LongLines, LongNumbersReadInPartsAsWholeLines)
{
    const std::string zeros = std::string(3000, '0');
    struct Row {
        const char* name;
        std::string line;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"leading zeros",                 "X" + zeros + "1234Y" + zeros + "5"},
        {"zeros after the point",         "X0." + zeros + "5e3004Y-." + zeros + "1e+3002"},
        {"above halfway only far out",    "X" + kHalfAboveOne + zeros + "1Y1"},
        {"exactly halfway, long",         "X" + kHalfAboveOne + zeros + "Y1"},
        {"too large",                     "X-" + std::string(2000, '9') + "Y3"},
        {"long exponent",                 "X1e" + zeros + "2Y1E-" + zeros + "3"},
        {"exponent that underflows",      "X1e-" + std::string(2000, '9') + "Y-1e-" + std::string(2000, '9')},
        {"exponent that overflows",       "X1e" + std::string(2000, '9') + "Y2"},
        {"white space before the number", "X" + std::string(3000, ' ') + "7Y\t\v\f\r8"},
        {"many significant digits",       "X" + Repeat("1234567890", 120) + "e-1190Y" + Repeat("9", 1500) + "e-1500"},
        {"subnormal",                     "X" + Repeat("4", 1100) + "e-1420Y" + Repeat("2", 1100) + "e-1423"},
        {"only zeros with a point",       "X." + zeros + "e5Y-" + zeros + ".0"},
        {"sign and point without digits", "X-." + std::string(2000, ' ') + "Y+"},
        {"exponent without digits",       "X5e+Y3E-" + zeros},
        {"lower-case letters",            "x" + zeros + "1y" + zeros + "2"},
        {"comment ends the line",         "X5" + zeros + ";Y7" + zeros},
        {"percent comment",               "Y1" + std::string(2000, ' ') + "%X7"},
        {"METRIC far out",                std::string(3000, ' ') + "METRIC" + zeros + "X1"},
        {"M48 after a long number",       "X1" + zeros + "M48"},
        {"header word after a comment",   "X1" + zeros + ";METRIC"},
        {"header word in lower case",     "X1" + zeros + "metric"},
        {"number at the kept length",     "X" + std::string(1022, '0') + "7Y" + std::string(1023, '0') + "8"},
        {"number past the kept length",   "X" + std::string(1024, '0') + "7Y" + std::string(1025, '0') + "8"},
        {"long tool number",              "T" + zeros + "5C" + zeros + "1.5\nX1Y1"},
        {"tool number too large",         "T" + std::string(3000, '1') + "\nX1Y1"},
        {"negative long tool number",     "T-" + zeros + "1C.8\nX2Y2"},
        {"tool number of zeros",          "T" + zeros + "\nX3Y3"},
        {"tool number with a fraction",   "T" + zeros + "12." + zeros + "5\nX4Y4"},
        {"tool line with X far out",      "T7" + zeros + "X1"},
    };
    // clang-format on
    CScratchDir dir;
    for (const Row& row : rows) {
        const std::string path = dir.Write("long.drl", "T1C0.5\n" + row.line + "\nX9\nT1\nX10\n");
        ExpectPartsReadAsWholeLines(path, row.name);
    }
}

// A few of the cases above with their values, so that both readings are
// known to be right and not merely alike.
TEST(LongLines, LongNumbersHaveTheirValues)
{
    const std::string zeros(3000, '0');
    struct Row {
        const char* name;
        std::string line;
        double x, y;
    };
    const double aboveOne = std::nextafter(1.0, 2.0);
    const std::vector<Row> rows = {
        {"leading zeros", "X" + zeros + "1234Y" + zeros + "5", 1.234, 0.005},
        {"above halfway only far out", "X" + kHalfAboveOne + zeros + "1Y1", aboveOne * 0.001, 0.001},
        {"exactly halfway rounds to even", "X" + kHalfAboveOne + zeros + "Y1", 0.001, 0.001},
        {"underflow keeps the sign", "X1e-" + std::string(2000, '9') + "Y-1e-" + std::string(2000, '9'), 0.0, -0.0},
        {"too large is no number", "X-" + std::string(2000, '9') + "Y3", 0.0, 0.003},
    };
    CScratchDir dir;
    for (const Row& row : rows) {
        const std::string path = dir.Write("value.drl", "T1\n" + row.line + "\n");
        for (const size_t chunk : {size_t(0), size_t(7)}) {
            CDrillData job;
            ASSERT_EQ(ReadDrillFile(job, path, chunk), ReadResult::Read) << row.name;
            ASSERT_EQ(job.GetSize(), 1) << row.name;
            ASSERT_EQ(job.GetTool(0)->GetSize(), 1) << row.name;
            EXPECT_EQ(Bits(job.GetTool(0)->GetAt(0).x), Bits(row.x)) << row.name << ", chunk " << chunk;
            EXPECT_EQ(Bits(job.GetTool(0)->GetAt(0).y), Bits(row.y)) << row.name << ", chunk " << chunk;
        }
    }
}
