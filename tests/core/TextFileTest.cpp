// The line reader on its own: line endings that straddle any read boundary,
// Ctrl-Z, and the padding promised after every line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/TextFile.h"

namespace {

std::vector<std::string> ReadAllLines(const std::string& path, CTextFileReader::Status* last = nullptr)
{
    CTextFileReader file;
    EXPECT_TRUE(file.Open(path)) << path;
    std::vector<std::string> lines;
    std::string_view line;
    CTextFileReader::Status status;
    while ((status = file.ReadLine(line)) == CTextFileReader::Status::Line) {
        // The padding after the line is readable (AddressSanitizer checks it).
        volatile char past = line.data()[line.size() + CTextFileReader::kLinePadding - 1];
        (void)past;
        lines.emplace_back(line);
    }
    if (last)
        *last = status;
    return lines;
}

} // namespace

// For every power of two from 1 KiB to 4 MiB, a CR LF pair is split across
// that offset; at three times each, a line ending is the last byte before
// it. Whatever the reader's chunk size, both happen at a chunk boundary.
TEST(TextFile, LineEndingsAcrossEveryPowerOfTwoOffset)
{
    struct Split { size_t boundary; bool crBefore; };
    std::vector<Split> splits;
    for (size_t power = 1024; power <= (4u << 20); power *= 2) {
        splits.push_back({power, true});
        splits.push_back({3 * power, false});
    }
    std::sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) { return a.boundary < b.boundary; });
    std::string text;
    std::vector<std::string> expected;
    for (const Split& split : splits) {
        // A filler line, then a line whose CR or LF is the last byte before the boundary.
        const std::string content = "X" + std::to_string(split.boundary);
        const size_t lastByte = split.boundary - 1;
        const size_t contentEnd = split.crBefore ? lastByte : lastByte - 1; // index of the CR
        const std::string filler(contentEnd - text.size() - content.size() - 1, 'a');
        text += filler + "\n" + content + "\r\n";
        ASSERT_EQ(text[lastByte], split.crBefore ? '\r' : '\n');
        expected.push_back(filler);
        expected.push_back(content);
    }
    text += "last"; // no final line ending
    expected.push_back("last");
    CScratchDir dir;
    CTextFileReader::Status last;
    EXPECT_EQ(ReadAllLines(dir.Write("boundaries.txt", text), &last), expected);
    EXPECT_EQ(last, CTextFileReader::Status::End);
}

TEST(TextFile, LineCases)
{
    struct Row { const char* name; std::string text; std::vector<std::string> lines; };
    const std::vector<Row> rows = {
        {"empty file", "", {}},
        {"one LF", "\n", {""}},
        {"CR only before LF is removed", "a\r\nb\rc\n\r\r\n", {"a", "b\rc", "\r"}},
        {"last line without ending", "a\nb", {"a", "b"}},
        {"last line ending in CR", "a\nb\r", {"a", "b\r"}},
        {"Ctrl-Z at the start", "\x1a" "a\n", {}},
        {"Ctrl-Z inside a line ends it there", "a\nb\x1a" "c\nd\n", {"a", "b"}},
        {"Ctrl-Z after a CR", "a\r\x1a", {"a\r"}},
        {"Ctrl-Z right after a line ending adds no line", "a\n\x1a", {"a"}},
        {"Ctrl-Z right after CR LF", "a\r\n\x1a" "b", {"a"}},
        {"NUL bytes are kept", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string("\0", 1)}},
    };
    CScratchDir dir;
    for (const Row& row : rows)
        EXPECT_EQ(ReadAllLines(dir.Write("case.txt", row.text)), row.lines) << row.name;
}

TEST(TextFile, CtrlZAfterALongStretchEndsTheFile)
{
    const std::string longLine(3u << 20, 'q');
    CScratchDir dir;
    const std::vector<std::string> lines = ReadAllLines(dir.Write("z.txt", "a\n" + longLine + "\x1a" "b\nc\n"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], longLine);
}
