#include "excellon/ExcellonReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "excellon/Companions.h"
#include "excellon/ExcellonParse.h"
#include "excellon/SplitChoice.h"
#include "platform/Numbers.h"

namespace excellon_parse {

namespace {

// Lines in the text: each '\n' ends one, and a last one may go without.
size_t CountLines(const char* text, size_t size)
{
    size_t lines = 1;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(text + size - p)))); ++p)
        ++lines;
    return lines;
}

} // namespace

CParse::CParse(const CReadOptions& options, const CGuesses& guesses, CExcellonReading& reading,
               CFormatEvidence& evidence)
    : m_options(options), m_guesses(guesses), m_r(reading), m_evidence(evidence)
{
    SettleUnstated();
    m_r.m_formats.push_back({0, m_format});
    m_nRepeatLimit = kRepeatHolesFree + kRepeatHolesPerByte * int64_t(reading.m_bytes.Size());
}

void CParse::Run()
{
    const char* const base = m_r.m_bytes.Data();
    m_pBase = base;
    const size_t size = m_r.m_bytes.Size();
    const void* ctrlZ = std::memchr(base, 0x1A, size);
    const size_t textEnd = ctrlZ ? size_t(static_cast<const char*>(ctrlZ) - base) : size;
    m_r.m_nTextEnd = textEnd;
    // The tables' room for every line (and a hole on each, which is the
    // most there can be but for repeats), counted first, so that they never
    // grow: growing copies, which for a moment holds them twice. Room never
    // written costs address space only.
    const size_t lines = CountLines(base, textEnd);
    m_r.m_lineStarts.reserve(lines);
    m_r.m_lineKinds.reserve(lines);
    m_r.m_lineFlags.reserve(lines);
    m_r.m_holes.reserve(lines);

    size_t at = 0;
    uint32_t line = 0;
    const char* const textLimit = base + textEnd;
    while (at < textEnd) {
        if (line == UINT32_MAX)
            Refuse(line, "more lines than this reading can count");
        // A UTF-8 byte-order mark before the first line is no part of it.
        const char* begin = base + at + (at == 0 ? Utf8BomLength(base, textEnd) : 0);
        m_r.m_lineStarts.push_back(uint32_t(at));
        const char* next = m_bRouteMode || m_bEnded ? nullptr : TryPlainHole(line, begin, textLimit);
        if (!next) {
            const char* lf = static_cast<const char*>(std::memchr(begin, '\n', size_t(textLimit - begin)));
            const char* end = lf ? lf : textLimit;
            const char* contentEnd = (end > begin && end[-1] == '\r') ? end - 1 : end;
            ReadLine(line, begin, contentEnd);
            next = lf ? lf + 1 : textLimit;
        }
        at = size_t(next - base);
        ++line;
        if (m_options.m_pBytesParsed && line % kProgressLines == 0)
            m_options.m_pBytesParsed->store(at, std::memory_order_relaxed);
    }
    CloseRoute();
    ExpandRepeats();
    for (CFileTool& tool : m_r.m_tools) {
        const auto comment = m_commentDiameters.find(tool.m_nNumber);
        if (tool.m_diameterFrom == EDiameterFrom::None && comment != m_commentDiameters.end()) {
            tool.m_dDiameter = comment->second;
            tool.m_diameterFrom = EDiameterFrom::Comment;
        }
    }
    if (m_options.m_pBytesParsed)
        m_options.m_pBytesParsed->store(size, std::memory_order_relaxed);
}

// The commonest line by far, X..Y.. in drill mode, read without the general
// parse or a search for the line's end. Returns where the next line starts,
// or null to leave the line (anything else, or anything wrong) to ReadLine.
const char* CParse::TryPlainHole(uint32_t line, const char* p, const char* textEnd)
{
    if (*p != 'X' && *p != 'Y')
        return nullptr;
    CNumber x, y;
    bool hasX = false, hasY = false;
    if (*p == 'X') {
        p = ScanNumber(p + 1, textEnd, x);
        hasX = true;
    }
    if (p < textEnd && *p == 'Y') {
        p = ScanNumber(p + 1, textEnd, y);
        hasY = true;
    }
    const char* next;
    if (p == textEnd)
        next = p;
    else if (*p == '\n')
        next = p + 1;
    else if (*p == '\r' && p + 1 < textEnd && p[1] == '\n')
        next = p + 2;
    else
        return nullptr;
    auto fits = [](const CNumber& n) { return n.m_nDigits && n.m_nLength <= kMaxNumberText && !n.m_bTooLong; };
    if ((hasX && !fits(x)) || (hasY && !fits(y)))
        return nullptr;
    MoveTo(hasX ? &x : nullptr, hasY ? &y : nullptr);
    NoteOmitted(hasX, hasY);
    AddHole(line);
    m_r.m_lineKinds.push_back(ELineKind::Hole);
    m_r.m_lineFlags.push_back(uint8_t((hasX ? kStatesX : 0) | (hasY ? kStatesY : 0)));
    return next;
}

void CParse::ReadLine(uint32_t line, const char* begin, const char* end)
{
    const char* code = begin;
    while (code < end && IsBlank(*code))
        ++code;
    const char* found = std::find(code, end, ';');
    const char* semicolon = found == end ? nullptr : found;
    const char* codeEnd = found;
    while (codeEnd > code && IsBlank(codeEnd[-1]))
        --codeEnd;
    ELineKind kind;
    m_nLineFlags = 0;
    if (code == codeEnd) {
        kind = semicolon ? ELineKind::Comment : ELineKind::Blank;
        if (semicolon && !m_bEnded && ReadComment(line, semicolon + 1, end))
            kind = ELineKind::FormatComment;
    } else if (m_bEnded) {
        kind = ELineKind::AfterEnd;
        if (!m_bNotedAfterEnd) {
            m_bNotedAfterEnd = true;
            m_r.m_notes.push_back("line " + std::to_string(line + 1) + " and after: after M30, not read");
        }
    } else {
        kind = ReadCode(line, code, codeEnd);
    }
    m_r.m_lineKinds.push_back(kind);
    m_r.m_lineFlags.push_back(m_nLineFlags);
}

// ;FILE_FORMAT=I:D states the digits (returns true). An Allegro tool comment
// (";T01 Holesize 1. = 12.000000 Tolerance = ... PLATED MILS Quantity = 241")
// gives a tool's diameter and the units the file was written in.
// Mentor's header comment "; Format  : 3.3 / Absolute / MM / Leading" states
// the digits (its last word is the zeros suppressed, which its header's
// METRIC,TZ or INCH,LZ states too). Returns true for such a comment.
bool CParse::ReadFormatComment(uint32_t line, std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (text.substr(i, 6) != "Format")
        return false;
    i += 6;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i >= text.size() || text[i] != ':')
        return false;
    ++i;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i + 4 >= text.size() || !(text[i] >= '1' && text[i] <= '9') || text[i + 1] != '.' ||
        !(text[i + 2] >= '0' && text[i + 2] <= '9') || text.substr(i + 3, 2) != " /")
        return false;
    StateDigits(line, text[i] - '0', text[i + 2] - '0', "the ; Format comment");
    return true;
}

bool CParse::ReadComment(uint32_t line, const char* begin, const char* end)
{
    const std::string_view text(begin, size_t(end - begin));
    const size_t format = text.find("FILE_FORMAT");
    if (format != std::string_view::npos) {
        size_t i = format + 11;
        auto skipBlanks = [&] {
            while (i < text.size() && text[i] == ' ')
                ++i;
        };
        skipBlanks();
        if (i >= text.size() || text[i] != '=')
            return false;
        ++i;
        skipBlanks();
        if (i + 2 >= text.size() + 0 || !(text[i] >= '1' && text[i] <= '9') || text[i + 1] != ':' ||
            !(text[i + 2] >= '0' && text[i + 2] <= '9'))
            return false;
        StateDigits(line, text[i] - '0', text[i + 2] - '0', ";FILE_FORMAT");
        return true;
    }
    if (ReadFormatComment(line, text))
        return true;
    const size_t holesize = text.find("Holesize");
    if (holesize == std::string_view::npos)
        return false;
    const bool mils = text.find(" MILS") != std::string_view::npos;
    const bool mm = text.find(" MM") != std::string_view::npos;
    if (mils == mm)
        return false;
    ++(mils ? m_evidence.m_nHolesizeMils : m_evidence.m_nHolesizeMm);
    size_t i = 0;
    while (i < holesize && text[i] == ' ')
        ++i;
    if (i >= holesize || text[i] != 'T')
        return false; // no tool number to give the diameter to
    int32_t number = 0;
    for (++i; i < holesize && text[i] >= '0' && text[i] <= '9' && number < kMaxToolNumber; ++i)
        number = number * 10 + (text[i] - '0');
    const size_t equals = text.find('=', holesize);
    if (equals == std::string_view::npos)
        return false;
    const double size = ParseDecimal(text.substr(equals + 1));
    if (size > 0.0 && size < 1e6)
        m_commentDiameters[number] = mils ? size * 0.001 * kMmPerInch : size;
    return false;
}

void CParse::SetIncremental(bool incremental)
{
    m_bIncremental = incremental;
    m_evidence.m_bIncremental |= incremental;
    m_nLineFlags |= incremental ? kSetsIncremental : kSetsAbsolute;
}

void CParse::StatePosition(const CNumber* x, const CNumber* y)
{
    m_nLineFlags |= uint8_t((x ? kStatesX : 0) | (y ? kStatesY : 0));
}

void CParse::StateUnits(uint32_t line, EUnits units, const char* why)
{
    m_format.m_units = units;
    m_format.m_unitsPart = {EDecision::Stated, int32_t(line), why};
    SettleUnstated();
    FormatChanged(line);
    // A header that lists its tools before it says its units (M71 after
    // the header, as VeriBest writes) means those units for them too.
    for (const auto& [tool, value] : m_unitlessDiameters)
        m_r.m_tools[size_t(tool)].m_dDiameter = ToMm(value, units);
    m_unitlessDiameters.clear();
}

void CParse::StateZeros(uint32_t line, EZeros zeros, const char* why)
{
    m_format.m_zeros = zeros;
    m_format.m_zerosPart = {EDecision::Stated, int32_t(line), why};
    SettleUnstated();
    FormatChanged(line);
}

void CParse::StateDigits(uint32_t line, int integer, int decimal, const char* why)
{
    m_format.m_nInteger = integer;
    m_format.m_nDecimal = decimal;
    m_format.m_digitsPart = {EDecision::Stated, int32_t(line), why};
    SettleUnstated();
    FormatChanged(line);
}

// The parts the file has not stated take the guess where one was made, the
// default otherwise; the caller's overrides replace everything.
void CParse::SettleUnstated()
{
    const CReadOptions& o = m_options;
    const CGuesses& g = m_guesses;
    if (o.m_bUnits) {
        m_format.m_units = o.m_units;
        m_format.m_unitsPart = {EDecision::Override, -1, "as told"};
    } else if (!IsStated(m_format.m_unitsPart)) {
        m_format.m_units = g.m_bUnits ? g.m_units : EUnits::Inch;
        m_format.m_unitsPart = g.m_bUnits ? CFormatPart{g.m_unitsDecision, -1, g.m_strUnitsWhy}
                                          : CFormatPart{EDecision::Default, -1, "by default"};
    }
    if (o.m_bZeros) {
        m_format.m_zeros = o.m_zeros;
        m_format.m_zerosPart = {EDecision::Override, -1, "as told"};
    } else if (g.m_bZerosAgainstStatement && m_format.m_zerosPart.m_decision == EDecision::Stated) {
        m_format.m_zeros = g.m_zeros;
        m_format.m_zerosPart = {EDecision::Guessed, m_format.m_zerosPart.m_nLine, g.m_strZerosWhy};
    } else if (!IsStated(m_format.m_zerosPart)) {
        m_format.m_zeros = g.m_bZeros ? g.m_zeros : EZeros::Trailing;
        m_format.m_zerosPart = g.m_bZeros ? CFormatPart{g.m_zerosDecision, -1, g.m_strZerosWhy}
                                          : CFormatPart{EDecision::Default, -1, "by default"};
    }
    if (o.m_bDigits) {
        m_format.m_nInteger = o.m_nInteger;
        m_format.m_nDecimal = o.m_nDecimal;
        m_format.m_digitsPart = {EDecision::Override, -1, "as told"};
    } else if (!IsStated(m_format.m_digitsPart)) {
        m_format.m_nInteger = g.m_bDigits ? g.m_nInteger : DefaultInteger(m_format.m_units);
        m_format.m_nDecimal = g.m_bDigits ? g.m_nDecimal : DefaultDecimal(m_format.m_units);
        m_format.m_digitsPart = g.m_bDigits ? CFormatPart{g.m_digitsDecision, -1, g.m_strDigitsWhy}
                                            : CFormatPart{EDecision::Default, -1, "by default"};
    }
    const bool zerosStated = IsStated(m_format.m_zerosPart), digitsStated = IsStated(m_format.m_digitsPart);
    m_bNoteNumbers = !zerosStated || !digitsStated;
    m_bFormatUnused = true;
}

// A new entry only where the numbers are read otherwise from here on: a
// statement of what was already in force changes nothing for the holes.
void CParse::FormatChanged(uint32_t line)
{
    CFormatChange& last = m_r.m_formats.back();
    if (!m_bAnyNumber || last.m_nLine == line) {
        last.m_format = m_format;
        return;
    }
    if (!last.m_format.SameValues(m_format))
        m_r.m_formats.push_back({line, m_format});
}

double CParse::ValueMm(const CNumber& n)
{
    m_bAnyNumber = true;
    if (m_bFormatUnused) {
        // The first number under this format: the parts it leaves unstated
        // are in use.
        m_bFormatUnused = false;
        m_evidence.m_bUnitsUnstated |= !IsStated(m_format.m_unitsPart);
        m_evidence.m_bZerosUnstated |= !IsStated(m_format.m_zerosPart);
        m_evidence.m_bDigitsUnstated |= !IsStated(m_format.m_digitsPart);
    }
    if (n.m_bPoint) {
        ++m_r.m_nDecimalNumbers;
    } else {
        ++m_r.m_nIntegerNumbers;
        if (m_bNoteNumbers)
            m_evidence.NoteInteger(n);
    }
    return ToMm(FileValue(n, m_format.m_zeros, m_format.m_nInteger, m_format.m_nDecimal), m_format.m_units);
}

CTextSpan CParse::Span(const CNumber& n) const
{
    CTextSpan span;
    span.m_nBegin = uint64_t(n.m_pBegin - m_pBase);
    span.m_nLength = n.m_nLength;
    return span;
}

void CParse::MoveTo(const CNumber* x, const CNumber* y)
{
    if (x) {
        const double v = ValueMm(*x);
        m_dX = m_bIncremental ? m_dX + v : v;
        m_xText = m_bIncremental ? CTextSpan() : Span(*x);
    }
    if (y) {
        const double v = ValueMm(*y);
        m_dY = m_bIncremental ? m_dY + v : v;
        m_yText = m_bIncremental ? CTextSpan() : Span(*y);
    }
}

// The write-back writes a plain hit with both coordinates: the one its line
// omits is evidence too, so that a file and its write-back show the same.
void CParse::NoteOmitted(bool hasX, bool hasY)
{
    if (!m_bNoteNumbers || (hasX && hasY))
        return;
    for (const CTextSpan* span : {hasX ? nullptr : &m_xText, hasY ? nullptr : &m_yText}) {
        if (!span || !span->HasText())
            continue;
        CNumber n;
        ScanNumber(m_pBase + span->m_nBegin, m_pBase + span->m_nBegin + span->m_nLength, n);
        if (!n.m_bPoint)
            m_evidence.NoteInteger(n);
    }
}

void CParse::AddHole(uint32_t line)
{
    CFileHole hole;
    hole.m_dX = m_dX + m_dOffsetX;
    hole.m_dY = m_dY + m_dOffsetY;
    hole.m_nTool = int16_t(m_nTool);
    hole.m_nLine = line;
    hole.SetTexts(m_xText, m_yText);
    m_r.m_holes.push_back(hole);
    m_evidence.NoteHole(hole.m_dX, hole.m_dY);
    NoteHoleTool(line, 1);
}

// Counts holes of the selected tool, or notes the first without a tool.
void CParse::NoteHoleTool(uint32_t line, int64_t holes)
{
    if (m_nTool >= 0) {
        m_r.m_tools[size_t(m_nTool)].m_nHoles += int32_t(holes);
    } else if (!m_bNotedNoTool) {
        m_bNotedNoTool = true;
        m_r.m_notes.push_back("line " + std::to_string(line + 1) + ": holes with no tool selected");
    }
}

// The repeats' holes in their places among the others, each position the
// sum of the steps before it, added one at a time as the file's reading
// moved: the same doubles as the parse's own position.
void CParse::ExpandRepeats()
{
    if (m_repeats.empty())
        return;
    std::vector<CFileHole> holes;
    holes.reserve(m_r.m_holes.size() + size_t(m_nRepeatHoles));
    size_t taken = 0;
    for (const CRepeat& r : m_repeats) {
        holes.insert(holes.end(), m_r.m_holes.begin() + std::ptrdiff_t(taken),
                     m_r.m_holes.begin() + std::ptrdiff_t(r.m_nBefore));
        taken = r.m_nBefore;
        CFileHole hole;
        hole.m_nTool = r.m_nTool;
        hole.m_nLine = r.m_nLine;
        hole.SetTexts(r.m_xText, r.m_yText);
        double x = r.m_dX, y = r.m_dY;
        for (int32_t k = 0; k < r.m_nTimes; ++k) {
            x += r.m_dStepX;
            y += r.m_dStepY;
            hole.m_dX = x + r.m_dOffsetX;
            hole.m_dY = y + r.m_dOffsetY;
            holes.push_back(hole);
        }
    }
    holes.insert(holes.end(), m_r.m_holes.begin() + std::ptrdiff_t(taken), m_r.m_holes.end());
    m_r.m_holes.swap(holes);
}

int32_t CParse::ToolIndex(uint32_t line, int32_t number)
{
    const auto found = m_toolOfNumber.find(number);
    if (found != m_toolOfNumber.end())
        return found->second;
    if (m_r.m_tools.size() >= size_t(INT16_MAX))
        Refuse(line, "more tools than this reading can count");
    CFileTool tool;
    tool.m_nNumber = number;
    tool.m_nFirstLine = int32_t(line);
    const int32_t index = int32_t(m_r.m_tools.size());
    m_r.m_tools.push_back(tool);
    m_toolOfNumber.emplace(number, index);
    return index;
}

void CParse::SelectTool(uint32_t line, int32_t index)
{
    CloseRoute();
    m_nTool = index;
    m_r.m_selections.push_back({line, index});
}

void CParse::RoutePoint(uint32_t line, ERouteMove move, const CDrillPoint& centre)
{
    if (m_nOpenRoute < 0) {
        m_nOpenRoute = int32_t(m_r.m_routes.size());
        m_r.m_routes.push_back({m_nTool, uint32_t(m_r.m_routePoints.size()), 0, false});
        move = ERouteMove::Line; // where the route starts: no move of its own
    }
    m_r.m_routePoints.push_back({CDrillPoint(m_dX + m_dOffsetX, m_dY + m_dOffsetY), line, move, centre});
    ++m_r.m_routes[size_t(m_nOpenRoute)].m_nPointCount;
}

// The centre of an arc from `start` to the position now: I and J offset it
// from the start; A is the radius of the arc of at most 180 degrees, whose
// centre lies right of the chord for G02 and left of it for G03.
CDrillPoint CParse::ArcCentre(const CDrillPoint& start, bool clockwise, const CNumber* a, const CNumber* i,
                              const CNumber* j)
{
    const CDrillPoint end(m_dX + m_dOffsetX, m_dY + m_dOffsetY);
    if (i || j)
        return CDrillPoint(start.x + (i ? ValueMm(*i) : 0.0), start.y + (j ? ValueMm(*j) : 0.0));
    if (!a)
        return CDrillPoint(NAN, NAN);
    const double radius = ValueMm(*a);
    const double dx = (end.x - start.x) / 2.0, dy = (end.y - start.y) / 2.0;
    const double half = std::hypot(dx, dy);
    // A radius written a rounding short of half the chord is half a circle.
    const double slack = 1e-6;
    if (!(radius >= half - slack) || half == 0.0)
        return CDrillPoint(NAN, NAN);
    const double f = radius > half ? std::sqrt(radius * radius - half * half) / half : 0.0;
    const double side = clockwise ? 1.0 : -1.0; // right of the chord: (dy, -dx)
    return CDrillPoint(start.x + dx + side * f * dy, start.y + dy - side * f * dx);
}

void CParse::CloseRoute()
{
    if (m_nOpenRoute < 0)
        return;
    const CFileRoute& route = m_r.m_routes[size_t(m_nOpenRoute)];
    if (route.m_bCut && route.m_nTool >= 0)
        ++m_r.m_tools[size_t(route.m_nTool)].m_nRoutes;
    m_nOpenRoute = -1;
}

} // namespace excellon_parse

namespace {

void ClearReading(CExcellonReading& reading)
{
    CFileBytes bytes = std::move(reading.m_bytes);
    const ETextEncoding encoding = reading.m_encoding;
    reading = CExcellonReading();
    reading.m_bytes = std::move(bytes);
    reading.m_encoding = encoding;
}

// A refusal of a file that is no drill file says what it is instead, and
// one of a file of lone carriage returns why it is one line; neither is
// read better another way.
void ExplainRefusal(CExcellonReading& reading)
{
    const char* data = reading.m_bytes.Data();
    const size_t size = reading.m_bytes.Size();
    if (LooksLikeGerber(data, size)) {
        reading.m_nErrorLine = -1;
        reading.m_strError = "this is a Gerber (RS-274X) file, not a drill file";
        reading.m_bNoReadingHelps = true;
    } else if (reading.m_strError.rfind("binary data", 0) == 0) {
        reading.m_bNoReadingHelps = true;
    } else if (HasLoneCarriageReturns(data, size)) {
        reading.m_strError += " (the file's lines end in a carriage return alone, so it reads as one line)";
        reading.m_bNoReadingHelps = true;
    }
}

EExcellonResult Parse(const CReadOptions& options, const CGuesses& guesses, CExcellonReading& reading,
                      CFormatEvidence& evidence)
{
    ClearReading(reading);
    try {
        excellon_parse::CParse parse(options, guesses, reading, evidence);
        parse.Run();
    } catch (const excellon_parse::CRefusal& refusal) {
        reading.m_nErrorLine = int32_t(refusal.m_nLine);
        reading.m_strError = refusal.m_strReason;
        ExplainRefusal(reading);
        return EExcellonResult::Refused;
    }
    return EExcellonResult::Read;
}

} // namespace

void CFileHole::SetTexts(const CTextSpan& x, const CTextSpan& y)
{
    m_nXBegin = x.HasText() ? uint32_t(x.m_nBegin) : UINT32_MAX;
    m_nXLength = uint8_t(x.m_nLength);
    m_nYBegin = y.HasText() ? uint32_t(y.m_nBegin) : UINT32_MAX;
    m_nYLength = uint8_t(y.m_nLength);
}

bool CNumberFormat::SameValues(const CNumberFormat& other) const
{
    return m_units == other.m_units && m_zeros == other.m_zeros && m_nInteger == other.m_nInteger &&
           m_nDecimal == other.m_nDecimal;
}

std::string_view CExcellonReading::CodeText(size_t line) const
{
    std::string_view text = LineText(line);
    text = text.substr(0, std::min(text.size(), text.find(';')));
    while (!text.empty() && excellon_parse::IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && excellon_parse::IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void CExcellonReading::DropText()
{
    m_bytes = CFileBytes();
    m_lineStarts = std::vector<uint32_t>();
    m_lineKinds = std::vector<ELineKind>();
    m_lineFlags = std::vector<uint8_t>();
}

std::string_view CExcellonReading::LineText(size_t line) const
{
    const std::string_view whole = LineWithEnding(line);
    return whole.substr(0, whole.size() - LineEnding(line).size());
}

std::string_view CExcellonReading::LineWithEnding(size_t line) const
{
    const uint64_t begin = m_lineStarts[line];
    const uint64_t end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : m_nTextEnd;
    return std::string_view(m_bytes.Data() + begin, size_t(end - begin));
}

std::string_view CExcellonReading::LineEnding(size_t line) const
{
    const std::string_view whole = LineWithEnding(line);
    size_t ending = 0;
    if (!whole.empty() && whole.back() == '\n')
        ending = (whole.size() >= 2 && whole[whole.size() - 2] == '\r') ? 2 : 1;
    else if (!whole.empty() && whole.back() == '\r')
        ending = 1;
    return whole.substr(whole.size() - ending);
}

std::string_view CExcellonReading::Text(const CTextSpan& span) const
{
    if (!span.HasText())
        return {};
    return std::string_view(m_bytes.Data() + span.m_nBegin, span.m_nLength);
}

const CNumberFormat& CExcellonReading::FormatAt(uint32_t line) const
{
    auto after = std::upper_bound(m_formats.begin(), m_formats.end(), line,
                                  [](uint32_t l, const CFormatChange& c) { return l < c.m_nLine; });
    return after == m_formats.begin() ? m_formats.front().m_format : (after - 1)->m_format;
}

const CNumberFormat& CExcellonReading::FirstFormat() const
{
    return FormatAt(m_holes.empty() ? 0 : m_holes.front().m_nLine);
}

EHoleKind CExcellonReading::KindOf(const CFileHole& hole) const
{
    switch (m_lineKinds[hole.m_nLine]) {
    case ELineKind::Repeat:
        return EHoleKind::Repeat;
    case ELineKind::HoleWithCodes:
        return EHoleKind::WithCodes;
    default:
        return EHoleKind::Plain;
    }
}

int CExcellonReading::CountRoutesCut() const
{
    return int(std::count_if(m_routes.begin(), m_routes.end(), [](const CFileRoute& r) { return r.m_bCut; }));
}

EExcellonResult ReadExcellonBytes(CFileBytes bytes, const CReadOptions& options, CExcellonReading& reading)
{
    reading = CExcellonReading();
    reading.m_bytes = std::move(bytes);
    if (reading.m_bytes.Size() < UINT32_MAX)
        reading.m_encoding = DecodeFileText(reading.m_bytes);
    if (reading.m_bytes.Size() >= UINT32_MAX) {
        reading.m_strError = "files of 4 GiB and more are not read";
        return EExcellonResult::Refused;
    }
    try {
        CFormatEvidence evidence;
        const CGuesses none;
        EExcellonResult result = Parse(options, none, reading, evidence);
        if (result != EExcellonResult::Read)
            return result;
        CGuesses guesses = DecideFormat(evidence, reading, options.m_pCompanions);
        CFormatEvidence again;
        if (guesses.Any())
            result = Parse(options, guesses, reading, again);
        CFormatChoice choice;
        if (result == EExcellonResult::Read && ChooseSplit(reading, options.m_pCompanions, guesses, choice))
            result = Parse(options, guesses, reading, again);
        if (result == EExcellonResult::Read) {
            reading.m_choice = std::move(choice);
            reading.m_notes.insert(reading.m_notes.end(), guesses.m_notes.begin(), guesses.m_notes.end());
        }
        return result;
    } catch (const std::bad_alloc&) {
        CFileBytes kept = std::move(reading.m_bytes);
        reading = CExcellonReading();
        reading.m_bytes = std::move(kept);
        return EExcellonResult::OutOfMemory;
    }
}

EExcellonResult ReadExcellonFile(const std::string& path, const CReadOptions& options, CExcellonReading& reading)
{
    reading = CExcellonReading();
    CFileBytes bytes;
    switch (ReadFileBytes(path, bytes)) {
    case FileBytesResult::Read:
        break;
    case FileBytesResult::CannotOpen:
        return EExcellonResult::CannotOpen;
    case FileBytesResult::ReadFailed:
        return EExcellonResult::ReadFailed;
    case FileBytesResult::OutOfMemory:
        return EExcellonResult::OutOfMemory;
    }
    if (!options.m_bFindCompanions || options.m_pCompanions)
        return ReadExcellonBytes(std::move(bytes), options, reading);
    CCompanions companions;
    FindCompanions(path, companions);
    CReadOptions withCompanions = options;
    withCompanions.m_pCompanions = &companions;
    return ReadExcellonBytes(std::move(bytes), withCompanions, reading);
}
