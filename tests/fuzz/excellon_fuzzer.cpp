// Bytes -> the file's own reading. Whatever the input, the reading either
// refuses it with a line inside the file, or gives a reading whose parts
// agree: the lines rebuild the text byte for byte, every hole is finite,
// belongs to a tool or to none, comes from a line of a hit kind and keeps
// number texts inside the file; the job and the travel follow from the holes.
// Read again with its own format stated as overrides, a one-format file
// gives the same holes: the guess and the format it names agree.
#include <cmath>
#include <string>

#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/ExcellonText.h"

namespace {

std::string_view Text(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

bool IsNumberText(std::string_view text)
{
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The lines cover the text (UTF-16 read as its UTF-8), which in the file's
// encoding again is the input.
void CheckLines(const CExcellonReading& r, const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text(r.m_bytes.Data(), r.m_bytes.Size());
    FUZZ_CHECK(r.m_encoding == ETextEncoding::Utf8 ? text == input : EncodeFileText(r.m_encoding, text) == input);
    FUZZ_CHECK(r.m_nTextEnd <= text.size());
    FUZZ_CHECK(r.m_lineKinds.size() == r.LineCount());
    FUZZ_CHECK(r.m_lineFlags.size() == r.LineCount());
    std::string rebuilt;
    for (size_t line = 0; line < r.LineCount(); ++line) {
        FUZZ_CHECK(line == 0 ? r.m_lineStarts[0] == 0 : r.m_lineStarts[line] > r.m_lineStarts[line - 1]);
        const std::string_view text = r.LineText(line), ending = r.LineEnding(line);
        FUZZ_CHECK(text.find('\n') == std::string_view::npos);
        FUZZ_CHECK(ending.empty() ? line + 1 == r.LineCount() : ending.back() == '\n' || line + 1 == r.LineCount());
        rebuilt.append(text).append(ending);
    }
    FUZZ_CHECK(rebuilt == text.substr(0, size_t(r.m_nTextEnd)));
}

void CheckHoles(const CExcellonReading& r)
{
    // Incremental moves sum their numbers: no text gives the position. G91
    // may also stand at the start of a slot's line.
    bool incremental = false;
    for (size_t line = 0; line < r.LineCount(); ++line) {
        const ELineKind kind = r.m_lineKinds[line];
        const std::string_view text = r.LineText(line);
        incremental |= kind == ELineKind::Incremental || kind == ELineKind::HoleWithCodes ||
                       text.find("G91") != std::string_view::npos || text.find("g91") != std::string_view::npos;
    }
    long long withTool = 0;
    for (const CFileHole& h : r.m_holes) {
        FUZZ_CHECK(std::isfinite(h.m_dX) && std::isfinite(h.m_dY));
        FUZZ_CHECK(h.m_nTool >= -1 && h.m_nTool < int(r.m_tools.size()));
        withTool += h.m_nTool >= 0;
        FUZZ_CHECK(h.m_nLine < r.LineCount());
        const ELineKind kind = r.m_lineKinds[h.m_nLine];
        FUZZ_CHECK(kind == ELineKind::Hole || kind == ELineKind::HoleWithCodes || kind == ELineKind::Repeat);
        for (const CTextSpan& span : {h.XText(), h.YText()}) {
            if (!span.HasText())
                continue;
            FUZZ_CHECK(span.m_nBegin + span.m_nLength <= r.m_nTextEnd);
            FUZZ_CHECK(IsNumberText(r.Text(span)));
        }
        // A plain hit in absolute mode is read from its own line's texts.
        if (kind == ELineKind::Hole && !incremental) {
            const uint64_t begin = r.m_lineStarts[h.m_nLine];
            const uint64_t end = begin + r.LineText(h.m_nLine).size();
            const CTextSpan x = h.XText(), y = h.YText();
            const bool xOnLine = x.HasText() && x.m_nBegin >= begin && x.m_nBegin < end;
            const bool yOnLine = y.HasText() && y.m_nBegin >= begin && y.m_nBegin < end;
            FUZZ_CHECK(xOnLine || yOnLine);
            // The line states what its own texts give, and the write-back plans from that.
            const uint8_t flags = r.m_lineFlags[h.m_nLine];
            FUZZ_CHECK(((flags & kStatesX) != 0) == xOnLine && ((flags & kStatesY) != 0) == yOnLine);
        }
    }
    long long counted = 0;
    for (const CFileTool& tool : r.m_tools)
        counted += tool.m_nHoles;
    FUZZ_CHECK(counted == withTool);
    for (const CFileSlot& slot : r.m_slots)
        FUZZ_CHECK(IsFinitePoint(slot.m_ptStart) && IsFinitePoint(slot.m_ptEnd) && slot.m_nLine < r.LineCount());
    for (const CFileRoute& route : r.m_routes)
        FUZZ_CHECK(route.m_nPointCount > 0 && route.m_nFirstPoint + route.m_nPointCount <= r.m_routePoints.size());
}

void CheckJob(const CExcellonReading& r)
{
    CDrillData job;
    ToDrillData(r, job);
    CheckReaderGuarantees(job);
    FUZZ_CHECK(PointCount(job) == (long long)r.m_holes.size());
    const double travel = FileOrderTravel(r);
    FUZZ_CHECK(std::isfinite(travel) && travel >= 0.0);
    FUZZ_CHECK(!DescribeReading(r).empty());
}

// The first format stated as overrides, for a file that has only one.
CReadOptions Stated(const CNumberFormat& format)
{
    CReadOptions options;
    options.m_bUnits = options.m_bZeros = options.m_bDigits = true;
    options.m_units = format.m_units;
    options.m_zeros = format.m_zeros;
    options.m_nInteger = format.m_nInteger;
    options.m_nDecimal = format.m_nDecimal;
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExcellonReading reading;
    const EExcellonResult result = ReadExcellonText(Text(data, size), reading);
    FUZZ_CHECK(result == EExcellonResult::Read || result == EExcellonResult::Refused);
    if (result == EExcellonResult::Refused) {
        FUZZ_CHECK(!reading.m_strError.empty());
        // A refusal names its line, or none when the file as a whole is no drill file.
        FUZZ_CHECK(reading.m_nErrorLine >= 0 ? size_t(reading.m_nErrorLine) <= size : reading.m_bNoReadingHelps);
        return 0;
    }
    CheckLines(reading, data, size);
    CheckHoles(reading);
    CheckJob(reading);

    if (reading.m_formats.size() == 1 && reading.m_holes.size() > 0) {
        CExcellonReading again;
        FUZZ_CHECK(ReadExcellonText(Text(data, size), again, Stated(reading.m_formats[0].m_format)) ==
                   EExcellonResult::Read);
        FUZZ_CHECK(again.m_holes.size() == reading.m_holes.size());
        for (size_t i = 0; i < again.m_holes.size(); ++i) {
            FUZZ_CHECK(again.m_holes[i].m_dX == reading.m_holes[i].m_dX);
            FUZZ_CHECK(again.m_holes[i].m_dY == reading.m_holes[i].m_dY);
        }
    }
    return 0;
}
