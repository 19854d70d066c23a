// The line reader on its own: line endings that straddle any read boundary,
// Ctrl-Z, lines longer than the buffer, the padding promised after every
// line, and files that change while they are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/TextFile.h"

namespace {

// Reads every line, joining the parts of long ones. Every part fits the
// buffer of `chunk` bytes, and only a line that does not fit comes in parts.
std::vector<std::string> ReadAllLines(const std::string& path, CTextFileReader::Status* last = nullptr,
                                      size_t chunk = 0)
{
    CTextFileReader file(chunk);
    EXPECT_TRUE(file.Open(path)) << path;
    std::vector<std::string> lines;
    std::string joined;
    bool inParts = false;
    std::string_view line;
    CTextFileReader::Status status;
    while ((status = file.ReadLine(line)) == CTextFileReader::Status::Line || status == CTextFileReader::Status::Part) {
        // The padding after the line is readable (AddressSanitizer checks it).
        volatile char past = line.data()[line.size() + CTextFileReader::kLinePadding - 1];
        (void)past;
        if (chunk) {
            EXPECT_LE(line.size(), chunk);
        }
        joined.append(line);
        if (status == CTextFileReader::Status::Part) {
            EXPECT_TRUE(chunk == 0 || line.size() + 1 >= chunk) << "a part of a line that fits the buffer";
            inParts = true;
            continue;
        }
        if (chunk && inParts) {
            EXPECT_GE(joined.size() + 2, chunk) << "a line in parts that fits the buffer";
        }
        lines.push_back(joined);
        joined.clear();
        inParts = false;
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
    struct Split {
        size_t boundary;
        bool crBefore;
    };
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
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"empty file", "", {}},
        {"one LF", "\n", {""}},
        {"CR only before LF is removed", "a\r\nb\rc\n\r\r\n", {"a", "b\rc", "\r"}},
        {"last line without ending", "a\nb", {"a", "b"}},
        {"last line ending in CR", "a\nb\r", {"a", "b\r"}},
        {"Ctrl-Z at the start",
         "\x1a"
         "a\n",
         {}},
        {"Ctrl-Z inside a line ends it there",
         "a\nb\x1a"
         "c\nd\n",
         {"a", "b"}},
        {"Ctrl-Z after a CR", "a\r\x1a", {"a\r"}},
        {"Ctrl-Z right after a line ending adds no line", "a\n\x1a", {"a"}},
        {"Ctrl-Z right after CR LF",
         "a\r\n\x1a"
         "b",
         {"a"}},
        {"NUL bytes are kept", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string("\0", 1)}},
    };
    CScratchDir dir;
    for (const Row& row : rows)
        for (const size_t chunk : {size_t(0), size_t(2), size_t(3), size_t(5)})
            EXPECT_EQ(ReadAllLines(dir.Write("case.txt", row.text), nullptr, chunk), row.lines)
                << row.name << ", chunk " << chunk;
}

// Lines longer than the buffer come in parts: a CR LF split between two
// parts, a CR that is the last byte of a part but not of the line, a part
// that ends right before the LF, and a last line without ending.
TEST(TextFile, LongLinesInParts)
{
    const size_t chunk = 8;
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"CR LF after a full buffer", "0123456\r\nab\n", {"0123456", "ab"}},
        {"CR inside a long line", "0123456\rXYZ\n", {"0123456\rXYZ"}},
        {"LF right after a full buffer", "01234567\nab", {"01234567", "ab"}},
        {"long last line without ending",
         "0123456789abcdef"
         "ghi",
         {"0123456789abcdefghi"}},
        {"long last line ending in CR", "0123456789\r", {"0123456789\r"}},
        {"long lines of CRs",
         "\r\r\r\r\r\r\r\r\r\r\n\r\r\r\r\r\r\r\r\r\r",
         {std::string(9, '\r'), std::string(10, '\r')}},
        {"Ctrl-Z inside a long line",
         "0123456789abc\x1a"
         "def\n",
         {"0123456789abc"}},
    };
    CScratchDir dir;
    for (const Row& row : rows)
        for (const size_t size : {chunk - 1, chunk, chunk + 1})
            EXPECT_EQ(ReadAllLines(dir.Write("long.txt", row.text), nullptr, size), row.lines)
                << row.name << ", chunk " << size;
}

namespace {

// What can happen to a file between two reads.
struct Change {
    const char* name;
    std::function<bool(const std::string& path)> apply; // false when refused
};

const std::vector<Change>& Changes()
{
    static const std::vector<Change> changes = {
        {"cut to a line boundary", [](const std::string& path) { return TruncateFile(path, 64); }},
        {"cut inside a line", [](const std::string& path) { return TruncateFile(path, 61); }},
        {"cut to nothing", [](const std::string& path) { return TruncateFile(path, 0); }},
        {"grown", [](const std::string& path) { return AppendToFile(path, "X1Y1\n"); }},
        {"rewritten in place", RewriteInPlace},
    };
    return changes;
}

// 200 lines of 16 bytes, and optionally a Ctrl-Z after them.
std::string Lines(bool ctrlZ)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "X" + std::to_string(1000 + i) + "Y" + std::to_string(2000 + i) + "     \n";
    return ctrlZ ? text + "\x1a"
                          "tail\n"
                 : text;
}

} // namespace

// The file is changed after the first line was read, with a buffer of 16
// bytes, so that most of the file is still to be read. The reader must end
// in Error, never in End; the same file left alone reads to End. On Windows
// the reader shares the file with no other opener, so the change itself is
// refused and the reading goes on to the end.
TEST(TextFile, FileChangedWhileReadIsAnError)
{
    CScratchDir dir;
    for (const bool ctrlZ : {false, true}) {
        for (const Change& change : Changes()) {
            const std::string what = std::string(change.name) + (ctrlZ ? ", Ctrl-Z" : "");
            const std::string path = dir.Write("changing.txt", Lines(ctrlZ));
            CTextFileReader file(16);
            ASSERT_TRUE(file.Open(path));
            std::string_view line;
            ASSERT_EQ(file.ReadLine(line), CTextFileReader::Status::Line);
            const bool changed = change.apply(path);
            CTextFileReader::Status status;
            int lines = 1;
            while ((status = file.ReadLine(line)) == CTextFileReader::Status::Line)
                ++lines;
#ifdef _WIN32
            EXPECT_FALSE(changed) << what;
            EXPECT_EQ(status, CTextFileReader::Status::End) << what;
            EXPECT_EQ(lines, 200) << what;
#else
            ASSERT_TRUE(changed) << what;
            EXPECT_EQ(status, CTextFileReader::Status::Error) << what;
#endif
        }
        CTextFileReader::Status last;
        EXPECT_EQ(ReadAllLines(dir.Write("same.txt", Lines(ctrlZ)), &last, 16).size(), 200u);
        EXPECT_EQ(last, CTextFileReader::Status::End);
    }
}
