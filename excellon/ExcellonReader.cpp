#include "excellon/ExcellonReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "excellon/ExcellonGuess.h"
#include "excellon/ExcellonNumber.h"
#include "platform/Numbers.h"

namespace {

// A number text longer than this is refused: no writer needs it, and a hole
// keeps the length of its texts in one byte.
const uint32_t kMaxNumberText = 64;
const int32_t kMaxRepeat = 65535;
const int32_t kMaxToolNumber = 99999999;
const int kMaxWords = 16;
// Lines between two stores of the progress counter.
const uint32_t kProgressLines = 4096;

struct CRefusal {
    uint32_t m_nLine;
    std::string m_strReason;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string UpperText(const char* begin, const char* end)
{
    std::string s(begin, end);
    for (char& c : s)
        c = Upper(c);
    return s;
}

bool SameValues(const CNumberFormat& a, const CNumberFormat& b)
{
    return a.m_units == b.m_units && a.m_zeros == b.m_zeros && a.m_nInteger == b.m_nInteger &&
           a.m_nDecimal == b.m_nDecimal;
}

bool IsStated(const CFormatPart& part)
{
    return part.m_decision == EDecision::Stated || part.m_decision == EDecision::Override;
}

// Header commands that change nothing this reading follows.
bool IsHarmlessCommand(const std::string& name)
{
    static const char* const kNames[] = {
        "AFS",   "ATC",    "BLKD",     "CCW", "CP",  "DETECT", "DN", "DTMDIST", "EXDA", "FSB",  "HPCK", "NCSL", "OM48",
        "OSTOP", "OTCLMP", "PCKPARAM", "PF",  "PPR", "PVS",    "R",  "SBK",     "SG",   "TCST", "UP",   "VER"};
    for (const char* n : kNames)
        if (name == n)
            return true;
    return false;
}

// One word of a line: a letter and the number after it (perhaps empty).
struct CWord {
    char m_cLetter;
    CNumber m_number;
};

enum class ESection { None, Header, Body };

class CParse
{
public:
    CParse(const CReadOptions& options, const CGuesses& guesses, CExcellonReading& reading, CFormatEvidence& evidence);
    void Run();

private:
    void ReadLine(uint32_t line, const char* begin, const char* end);
    const char* TryPlainHole(uint32_t line, const char* p, const char* textEnd);
    bool ReadComment(uint32_t line, const char* begin, const char* end);
    ELineKind ReadCode(uint32_t line, const char* begin, const char* end);
    ELineKind ReadCommand(uint32_t line, const char* begin, const char* end);
    int SplitWords(uint32_t line, const char* p, const char* end, CWord* words, const char*& comma);
    ELineKind ReadMCode(uint32_t line, int code, const char* options, const char* end);
    ELineKind ReadGCode(uint32_t line, int code, const CWord* words, int count);
    ELineKind ReadTool(uint32_t line, const CWord* words, int count);
    ELineKind ReadRepeat(uint32_t line, const CWord* words, int count);
    ELineKind ReadCoordinates(uint32_t line, const CWord* words, int count, size_t codeLength);
    void ReadUnitsOptions(uint32_t line, const char* p, const char* end, const char* what);

    void StateUnits(uint32_t line, EUnits units, const char* why);
    void StateZeros(uint32_t line, EZeros zeros, const char* why);
    void StateDigits(uint32_t line, int integer, int decimal, const char* why);
    void SettleUnstated();
    void FormatChanged(uint32_t line);

    double ValueMm(const CNumber& n);
    void MoveTo(const CNumber* x, const CNumber* y);
    CTextSpan Span(const CNumber& n) const;
    void NoteOmitted(bool hasX, bool hasY);
    void AddHole(uint32_t line);
    int32_t ToolIndex(uint32_t line, int32_t number);
    void SelectTool(uint32_t line, int32_t index);
    void RoutePoint(uint32_t line);
    void CloseRoute();
    int32_t WholeNumber(uint32_t line, const CWord& word, int32_t largest);

    [[noreturn]] void Refuse(uint32_t line, const std::string& reason) const { throw CRefusal{line, reason}; }

    const CReadOptions& m_options;
    const CGuesses& m_guesses;
    CExcellonReading& m_r;
    CFormatEvidence& m_evidence;
    const char* m_pBase = nullptr; // the file's first byte

    CNumberFormat m_format;
    ESection m_section = ESection::None;
    bool m_bIncremental = false;
    bool m_bRouteMode = false;
    bool m_bEnded = false;
    int32_t m_nTool = -1;                      // index of the selected tool, -1 for none
    int32_t m_nOpenRoute = -1;                 // index of the route being drawn, -1 for none
    double m_dX = 0.0, m_dY = 0.0;             // programmed position, mm
    double m_dOffsetX = 0.0, m_dOffsetY = 0.0; // G93 zero, mm
    CTextSpan m_xText, m_yText;                // the texts that set m_dX and m_dY
    int64_t m_nRepeatHoles = 0;
    int64_t m_nRepeatLimit = 0;
    bool m_bNotedNoTool = false;
    bool m_bNotedAfterEnd = false;
    bool m_bNoteNumbers = false; // the zeros or the digits are not stated: integer texts are evidence
    bool m_bFormatUnused = true; // no number read under m_format yet
    bool m_bAnyNumber = false;   // a coordinate or diameter has been read
    std::unordered_map<int32_t, int32_t> m_toolOfNumber;
    std::unordered_map<int32_t, double> m_commentDiameters; // tool number -> mm, from ;Holesize
};

CParse::CParse(const CReadOptions& options, const CGuesses& guesses, CExcellonReading& reading,
               CFormatEvidence& evidence)
    : m_options(options), m_guesses(guesses), m_r(reading), m_evidence(evidence)
{
    SettleUnstated();
    m_r.m_formats.push_back({0, m_format});
    // Repeats may expand a small file into many holes; a legitimate file
    // never comes near this.
    m_nRepeatLimit = 65536 + 4 * int64_t(reading.m_bytes.Size());
}

void CParse::Run()
{
    const char* const base = m_r.m_bytes.Data();
    m_pBase = base;
    const size_t size = m_r.m_bytes.Size();
    const void* ctrlZ = std::memchr(base, 0x1A, size);
    const size_t textEnd = ctrlZ ? size_t(static_cast<const char*>(ctrlZ) - base) : size;
    m_r.m_nTextEnd = textEnd;
    // Room for a line (and a hole) every 12 bytes, which hit lines rarely
    // undercut; the tables grow past it where they do. Reserved room costs
    // address space only until it is written, and counting the lines first
    // would cost a pass over the file.
    const size_t lines = textEnd / 12 + 64;
    m_r.m_lineStarts.reserve(lines);
    m_r.m_lineKinds.reserve(lines);
    m_r.m_holes.reserve(lines);

    size_t at = 0;
    uint32_t line = 0;
    const char* const textLimit = base + textEnd;
    while (at < textEnd) {
        if (line == UINT32_MAX)
            Refuse(line, "more lines than this reading can count");
        const char* begin = base + at;
        m_r.m_lineStarts.push_back(uint32_t(at));
        const char* next = m_bRouteMode || m_bEnded ? nullptr : TryPlainHole(line, begin, textLimit);
        if (!next) {
            const char* lf = static_cast<const char*>(std::memchr(begin, '\n', textEnd - at));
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
}

// ;FILE_FORMAT=I:D states the digits (returns true). An Allegro tool comment
// (";T01 Holesize 1. = 12.000000 Tolerance = ... PLATED MILS Quantity = 241")
// gives a tool's diameter and the units the file was written in.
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

ELineKind CParse::ReadCode(uint32_t line, const char* begin, const char* end)
{
    if (*begin == '%') {
        if (end - begin != 1)
            Refuse(line, "unknown code '" + std::string(begin, end) + "'");
        if (m_section == ESection::Header)
            m_section = ESection::Body;
        return ELineKind::Header;
    }
    if (*begin == '/') {
        if (end - begin != 1)
            Refuse(line, "optional block skip '/': whether the line runs depends on a switch of the machine");
        return ELineKind::Setting;
    }
    // M47 and M45 carry text for the operator, in any characters.
    if (end - begin >= 3 && Upper(begin[0]) == 'M' && begin[1] == '4' && (begin[2] == '7' || begin[2] == '5') &&
        (end - begin == 3 || !(begin[3] >= '0' && begin[3] <= '9')))
        return ELineKind::Message;
    if (IsLetter(*begin) && end - begin >= 2 && (IsLetter(begin[1]) || begin[1] == ','))
        return ReadCommand(line, begin, end);
    CWord words[kMaxWords];
    const char* comma = nullptr;
    const int count = SplitWords(line, begin, end, words, comma);
    if (count == 0)
        Refuse(line, "unexpected ','");
    const char first = words[0].m_cLetter;
    if (comma && !(count == 1 && first == 'M'))
        Refuse(line, "unexpected ','");
    switch (first) {
    case 'M':
        if (count != 1)
            Refuse(line, "more than one code on an M line");
        return ReadMCode(line, WholeNumber(line, words[0], 999), comma, end);
    case 'G': {
        const int32_t g = WholeNumber(line, words[0], 999);
        const bool modeThenHit = (g == 5 || g == 81 || g == 90 || g == 91) && count >= 2;
        if (!modeThenHit && g != 85)
            return ReadGCode(line, g, words + 1, count - 1);
        break;
    }
    case 'T':
        if (count < 2 || (words[1].m_cLetter != 'X' && words[1].m_cLetter != 'Y'))
            return ReadTool(line, words, count);
        break;
    case 'R':
        return ReadRepeat(line, words, count);
    case 'X':
    case 'Y':
        break;
    default:
        Refuse(line, std::string("unknown code '") + first + "'");
    }
    return ReadCoordinates(line, words, count, size_t(end - begin));
}

// Splits "G00X1.5Y-2" into letters and numbers. Stops at a ',' (the options
// of M71,TZ), setting `comma` to it. Refuses any other character.
int CParse::SplitWords(uint32_t line, const char* p, const char* end, CWord* words, const char*& comma)
{
    int count = 0;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsBlank(*p)) {
            ++p;
            continue;
        }
        if (c == ',') {
            comma = p;
            break;
        }
        if (!IsLetter(*p)) {
            if (c < 0x20 || c >= 0x7F)
                Refuse(line, "binary data: this is not a text drill file; export it as Excellon text");
            Refuse(line, std::string("unexpected character '") + *p + "'");
        }
        if (count == kMaxWords)
            Refuse(line, "more codes on one line than any drill file writes");
        CWord& w = words[count++];
        w.m_cLetter = Upper(*p);
        p = ScanNumber(p + 1, end, w.m_number);
        if (w.m_number.m_nLength > kMaxNumberText || w.m_number.m_bTooLong)
            Refuse(line, std::string("the number after ") + w.m_cLetter + " is too long");
    }
    return count;
}

int32_t CParse::WholeNumber(uint32_t line, const CWord& word, int32_t largest)
{
    const CNumber& n = word.m_number;
    if (n.m_nDigits == 0 || n.m_bPoint || n.m_bNegative || n.m_pBegin[0] == '+' || n.m_nMantissa > uint64_t(largest))
        Refuse(line, std::string("expected a whole number after ") + word.m_cLetter);
    return int32_t(n.m_nMantissa);
}

// Named commands: INCH and METRIC with their options, ICI, FMAT, and the
// header settings that change nothing here.
ELineKind CParse::ReadCommand(uint32_t line, const char* begin, const char* end)
{
    const char* comma = static_cast<const char*>(std::memchr(begin, ',', size_t(end - begin)));
    const char* nameEnd = comma ? comma : end;
    const std::string name = UpperText(begin, nameEnd);
    const std::string options = comma ? UpperText(comma + 1, end) : std::string();
    if (name == "INCH" || name == "METRIC") {
        StateUnits(line, name == "INCH" ? EUnits::Inch : EUnits::Metric, name.c_str());
        ReadUnitsOptions(line, nameEnd, end, name.c_str());
        return ELineKind::Units;
    }
    if (name == "ICI") {
        if (options.empty() || options == "ON") {
            m_bIncremental = true;
            m_evidence.m_bIncremental = true;
            return ELineKind::Incremental;
        }
        if (options == "OFF") {
            m_bIncremental = false;
            return ELineKind::Absolute;
        }
    } else if (name == "FMAT") {
        if (options == "2")
            return ELineKind::Setting;
        if (options == "1")
            Refuse(line, "FMAT,1: Excellon format 1 codes are not read");
    } else if (IsHarmlessCommand(name)) {
        return ELineKind::Setting;
    }
    Refuse(line, "unknown command '" + std::string(begin, end) + "'");
}

// ",LZ", ",TZ" and a digit template such as ",000.000" after INCH, METRIC,
// M71 or M72.
void CParse::ReadUnitsOptions(uint32_t line, const char* p, const char* end, const char* what)
{
    while (p < end && *p == ',') {
        const char* option = ++p;
        while (p < end && *p != ',')
            ++p;
        const std::string text = UpperText(option, p);
        if (text == "LZ") {
            StateZeros(line, EZeros::Leading, what);
        } else if (text == "TZ") {
            StateZeros(line, EZeros::Trailing, what);
        } else if (!text.empty() && text.find_first_not_of("0.") == std::string::npos &&
                   std::count(text.begin(), text.end(), '.') == 1) {
            const size_t point = text.find('.');
            const int integer = int(point), decimal = int(text.size() - point - 1);
            if (integer < 1 || integer > 9 || decimal > 9)
                Refuse(line, "digit template '" + text + "' out of range");
            StateDigits(line, integer, decimal, (std::string("the ") + what + " template").c_str());
        } else {
            Refuse(line, "unknown option '" + text + "' of " + what);
        }
    }
    if (p != end)
        Refuse(line, std::string("unexpected text after ") + what);
}

ELineKind CParse::ReadMCode(uint32_t line, int code, const char* options, const char* end)
{
    // Units take options; canned text takes its text ("M97,ABC").
    if (options && code != 71 && code != 72 && code != 97 && code != 98)
        Refuse(line, "unexpected ','");
    switch (code) {
    case 48:
        m_section = ESection::Header;
        return ELineKind::Header;
    case 95:
        if (m_section == ESection::Header)
            m_section = ESection::Body;
        return ELineKind::Header;
    case 30:
        m_bEnded = true;
        CloseRoute();
        return ELineKind::End;
    case 0: // program stop, the operator starts it again
    case 6: // optional stop
    case 9: // stop for inspection
        return ELineKind::Stop;
    case 71:
    case 72: {
        const char* name = code == 71 ? "M71" : "M72";
        StateUnits(line, code == 71 ? EUnits::Metric : EUnits::Inch, name);
        if (options)
            ReadUnitsOptions(line, options, end, name);
        return ELineKind::Units;
    }
    case 15: // tool down: the cut starts where the tool stands
        m_bRouteMode = true;
        if (m_nOpenRoute < 0)
            RoutePoint(line);
        m_r.m_routes[size_t(m_nOpenRoute)].m_bCut = true;
        return ELineKind::RouteTool;
    case 16: // tool up
    case 17: // tool up, no retract
        CloseRoute();
        return ELineKind::RouteTool;
    case 18: // tool tip check
        return ELineKind::Setting;
    case 1:
    case 2:
    case 8:
    case 25:
    case 26:
        Refuse(line,
               "step-and-repeat or pattern code M" + FormatC("%02d", code) + ": expand the patterns in your CAM tool");
    case 70:
    case 80:
    case 90:
        Refuse(line, "mirror or axis-swap code M" + FormatC("%02d", code) +
                         ": mirror the board in your CAM tool and export the file without it");
    case 97:
    case 98:
        Refuse(line, "canned text code M" + FormatC("%02d", code) +
                         ": export the text as holes in your CAM tool, or leave it out");
    default:
        Refuse(line, "unknown code M" + FormatC("%02d", code));
    }
}

ELineKind CParse::ReadGCode(uint32_t line, int code, const CWord* words, int count)
{
    const CNumber* x = nullptr;
    const CNumber* y = nullptr;
    const bool arc = code == 2 || code == 3;
    for (int i = 0; i < count; ++i) {
        const char letter = words[i].m_cLetter;
        const bool coordinate = letter == 'X' || letter == 'Y';
        const bool allowed =
            (coordinate && (code <= 3 || code == 93)) || (arc && (letter == 'A' || letter == 'I' || letter == 'J'));
        if (!allowed)
            Refuse(line, std::string("unexpected ") + letter + " after G" + FormatC("%02d", code));
        if (words[i].m_number.m_nDigits == 0)
            Refuse(line, std::string(1, letter) + " without a number");
        const CNumber*& slot = letter == 'X' ? x : y;
        if (coordinate) {
            if (slot)
                Refuse(line, std::string("two ") + letter + " on one line");
            slot = &words[i].m_number;
        }
    }
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
        m_bRouteMode = true;
        if (x || y) {
            MoveTo(x, y);
            RoutePoint(line);
        }
        return ELineKind::Route;
    case 5:
    case 81:
        CloseRoute();
        m_bRouteMode = false;
        return ELineKind::DrillMode;
    case 90:
        m_bIncremental = false;
        return ELineKind::Absolute;
    case 91:
        m_bIncremental = true;
        m_evidence.m_bIncremental = true;
        return ELineKind::Incremental;
    case 93:
        // The machine's zero moves to the given point: later positions are
        // taken from there. The machine does not move.
        if (x)
            m_dOffsetX = ValueMm(*x);
        if (y)
            m_dOffsetY = ValueMm(*y);
        if (m_dOffsetX != 0.0 || m_dOffsetY != 0.0)
            m_r.m_notes.push_back("line " + std::to_string(line + 1) + ": G93 moves the zero to (" +
                                  FormatC("%.4f", m_dOffsetX) + ", " + FormatC("%.4f", m_dOffsetY) + ") mm");
        return ELineKind::ZeroSet;
    case 40: // cutter compensation off
        return ELineKind::Setting;
    case 41:
    case 42:
        Refuse(line, "cutter compensation G" + FormatC("%02d", code));
    default:
        Refuse(line, "unknown code G" + FormatC("%02d", code));
    }
}

// T<n> with C (diameter), F, S, B, H, Z: in the header a definition, in the
// body a selection that may define the tool too. T0 unloads unless a tool 0
// is defined.
ELineKind CParse::ReadTool(uint32_t line, const CWord* words, int count)
{
    const int32_t number = WholeNumber(line, words[0], kMaxToolNumber);
    const CNumber* diameter = nullptr;
    for (int i = 1; i < count; ++i) {
        const char letter = words[i].m_cLetter;
        if (!std::strchr("CFSBHZ", letter))
            Refuse(line, std::string("unknown tool parameter ") + letter);
        if (words[i].m_number.m_nDigits == 0)
            Refuse(line, std::string("tool parameter ") + letter + " without a number");
        if (letter == 'C')
            diameter = &words[i].m_number;
    }
    if (diameter) {
        if (diameter->m_bNegative)
            Refuse(line, "a negative tool diameter");
        if (diameter->m_bPoint) {
            m_evidence.m_dLargestDiameter =
                std::max(m_evidence.m_dLargestDiameter, FileValue(*diameter, EZeros::Trailing, 0, 0));
            ++m_evidence.m_nDiameters;
        }
        m_bAnyNumber = true;
        const double mm =
            ToMm(FileValue(*diameter, m_format.m_zeros, m_format.m_nInteger, m_format.m_nDecimal), m_format.m_units);
        const int32_t index = ToolIndex(line, number);
        CFileTool& tool = m_r.m_tools[size_t(index)];
        if (tool.m_diameterFrom == EDiameterFrom::Stated) {
            if (std::fabs(tool.m_dDiameter - mm) > 1e-9 * std::max(1.0, mm))
                Refuse(line, "T" + std::to_string(number) + " defined again with another diameter (" +
                                 FormatC("%.4f", mm) + " mm, first " + FormatC("%.4f", tool.m_dDiameter) + " mm)");
        } else {
            tool.m_dDiameter = mm;
            tool.m_diameterFrom = EDiameterFrom::Stated;
        }
        if (m_section == ESection::Header)
            return ELineKind::ToolDefinition;
        SelectTool(line, index);
        return ELineKind::ToolDefinition;
    }
    const auto known = m_toolOfNumber.find(0);
    if (number == 0 &&
        (known == m_toolOfNumber.end() || m_r.m_tools[size_t(known->second)].m_diameterFrom != EDiameterFrom::Stated)) {
        SelectTool(line, -1);
        return ELineKind::Unload;
    }
    SelectTool(line, ToolIndex(line, number));
    return ELineKind::ToolSelection;
}

// R<n>X..Y..: n more holes, each a step from the one before.
ELineKind CParse::ReadRepeat(uint32_t line, const CWord* words, int count)
{
    if (m_bRouteMode)
        Refuse(line, "a repeat in route mode");
    const int32_t times = WholeNumber(line, words[0], kMaxRepeat);
    const CNumber* x = nullptr;
    const CNumber* y = nullptr;
    for (int i = 1; i < count; ++i) {
        const char letter = words[i].m_cLetter;
        if (letter != 'X' && letter != 'Y')
            Refuse(line, std::string("unexpected ") + letter + " in a repeat");
        const CNumber*& slot = letter == 'X' ? x : y;
        if (slot)
            Refuse(line, std::string("two ") + letter + " in a repeat");
        if (words[i].m_number.m_nDigits == 0)
            Refuse(line, std::string(1, letter) + " without a number");
        slot = &words[i].m_number;
        if (m_evidence.m_repeatSteps.size() < 1000)
            m_evidence.m_repeatSteps.push_back(Span(*slot));
    }
    m_nRepeatHoles += times;
    if (m_nRepeatHoles > m_nRepeatLimit)
        Refuse(line, "repeats expand to more holes than a file of this size can mean");
    const double dx = x ? ValueMm(*x) : 0.0;
    const double dy = y ? ValueMm(*y) : 0.0;
    // A stepped coordinate comes from no text any more.
    if (dx != 0.0)
        m_xText = CTextSpan();
    if (dy != 0.0)
        m_yText = CTextSpan();
    for (int32_t k = 0; k < times; ++k) {
        m_dX += dx;
        m_dY += dy;
        AddHole(line);
    }
    return ELineKind::Repeat;
}

// [T<n> | G05 | G81 | G90 | G91] [X..][Y..] [G85 [X..][Y..]]: a hit, a slot,
// or in route mode a move.
ELineKind CParse::ReadCoordinates(uint32_t line, const CWord* words, int count, size_t codeLength)
{
    int i = 0;
    bool withCodes = false;
    if (words[0].m_cLetter == 'T') {
        SelectTool(line, ToolIndex(line, WholeNumber(line, words[0], kMaxToolNumber)));
        withCodes = true;
        ++i;
    } else if (words[0].m_cLetter == 'G' && words[0].m_number.m_nMantissa != 85) {
        const int g = int(words[0].m_number.m_nMantissa);
        if (g == 5 || g == 81) {
            CloseRoute();
            m_bRouteMode = false;
        } else {
            m_bIncremental = g == 91;
            m_evidence.m_bIncremental |= m_bIncremental;
        }
        withCodes = true;
        ++i;
    }
    auto readXY = [&](const CNumber*& x, const CNumber*& y) {
        for (; i < count && (words[i].m_cLetter == 'X' || words[i].m_cLetter == 'Y'); ++i) {
            const CNumber*& slot = words[i].m_cLetter == 'X' ? x : y;
            if (slot)
                Refuse(line, std::string("two ") + words[i].m_cLetter + " on one line");
            if (words[i].m_number.m_nDigits == 0)
                Refuse(line, std::string(1, words[i].m_cLetter) + " without a number");
            slot = &words[i].m_number;
        }
    };
    const CNumber* x = nullptr;
    const CNumber* y = nullptr;
    readXY(x, y);
    if (i < count && words[i].m_cLetter == 'G' && words[i].m_number.m_nMantissa == 85 &&
        words[i].m_number.m_nDigits == 2) {
        ++i;
        const CNumber* x2 = nullptr;
        const CNumber* y2 = nullptr;
        readXY(x2, y2);
        if (i < count)
            Refuse(line, std::string("unexpected ") + words[i].m_cLetter + " after a slot");
        // A coordinate after G85 may be left out when it equals the start's,
        // but not both: where the slot ends would be a guess.
        if (!x2 && !y2)
            Refuse(line, "a slot without its end (no X or Y after G85)");
        MoveTo(x, y);
        const CDrillPoint start(m_dX + m_dOffsetX, m_dY + m_dOffsetY);
        MoveTo(x2, y2);
        m_r.m_slots.push_back({start, CDrillPoint(m_dX + m_dOffsetX, m_dY + m_dOffsetY), m_nTool, line});
        if (m_nTool >= 0)
            ++m_r.m_tools[size_t(m_nTool)].m_nSlots;
        return ELineKind::Slot;
    }
    if (i < count)
        Refuse(line, std::string("unexpected ") + words[i].m_cLetter + " on a coordinate line");
    if (!x && !y)
        Refuse(line, "a code without coordinates");
    MoveTo(x, y);
    if (m_bRouteMode) {
        RoutePoint(line);
        return ELineKind::Route;
    }
    // A plain hit is X and Y words only, upper case and without blanks.
    size_t written = 0;
    for (int k = 0; k < count; ++k)
        written += 1 + words[k].m_number.m_nLength;
    const bool upper = (!x || x->m_pBegin[-1] == 'X') && (!y || y->m_pBegin[-1] == 'Y');
    const bool plain = !withCodes && written == codeLength && upper;
    if (plain)
        NoteOmitted(x != nullptr, y != nullptr);
    AddHole(line);
    return plain ? ELineKind::Hole : ELineKind::HoleWithCodes;
}

void CParse::StateUnits(uint32_t line, EUnits units, const char* why)
{
    m_format.m_units = units;
    m_format.m_unitsPart = {EDecision::Stated, int32_t(line), why};
    SettleUnstated();
    FormatChanged(line);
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
        m_format.m_unitsPart = g.m_bUnits ? CFormatPart{EDecision::Guessed, -1, g.m_strUnitsWhy}
                                          : CFormatPart{EDecision::Default, -1, "by default"};
    }
    if (o.m_bZeros) {
        m_format.m_zeros = o.m_zeros;
        m_format.m_zerosPart = {EDecision::Override, -1, "as told"};
    } else if (!IsStated(m_format.m_zerosPart)) {
        m_format.m_zeros = g.m_bZeros ? g.m_zeros : EZeros::Trailing;
        m_format.m_zerosPart = g.m_bZeros ? CFormatPart{EDecision::Guessed, -1, g.m_strZerosWhy}
                                          : CFormatPart{EDecision::Default, -1, "by default"};
    }
    if (o.m_bDigits) {
        m_format.m_nInteger = o.m_nInteger;
        m_format.m_nDecimal = o.m_nDecimal;
        m_format.m_digitsPart = {EDecision::Override, -1, "as told"};
    } else if (!IsStated(m_format.m_digitsPart)) {
        m_format.m_nInteger = g.m_bDigits ? g.m_nInteger : DefaultInteger(m_format.m_units);
        m_format.m_nDecimal = g.m_bDigits ? g.m_nDecimal : DefaultDecimal(m_format.m_units);
        m_format.m_digitsPart = g.m_bDigits ? CFormatPart{EDecision::Guessed, -1, g.m_strDigitsWhy}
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
    if (!SameValues(last.m_format, m_format))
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
    if (m_nTool >= 0) {
        ++m_r.m_tools[size_t(m_nTool)].m_nHoles;
    } else if (!m_bNotedNoTool) {
        m_bNotedNoTool = true;
        m_r.m_notes.push_back("line " + std::to_string(line + 1) + ": holes with no tool selected");
    }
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

void CParse::RoutePoint(uint32_t line)
{
    if (m_nOpenRoute < 0) {
        m_nOpenRoute = int32_t(m_r.m_routes.size());
        m_r.m_routes.push_back({m_nTool, uint32_t(m_r.m_routePoints.size()), 0, false});
    }
    m_r.m_routePoints.push_back({CDrillPoint(m_dX + m_dOffsetX, m_dY + m_dOffsetY), line});
    ++m_r.m_routes[size_t(m_nOpenRoute)].m_nPointCount;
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

void ClearReading(CExcellonReading& reading)
{
    CFileBytes bytes = std::move(reading.m_bytes);
    reading = CExcellonReading();
    reading.m_bytes = std::move(bytes);
}

EExcellonResult Parse(const CReadOptions& options, const CGuesses& guesses, CExcellonReading& reading,
                      CFormatEvidence& evidence)
{
    ClearReading(reading);
    try {
        CParse parse(options, guesses, reading, evidence);
        parse.Run();
    } catch (const CRefusal& refusal) {
        reading.m_nErrorLine = int32_t(refusal.m_nLine);
        reading.m_strError = refusal.m_strReason;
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
        const CGuesses guesses = DecideFormat(evidence, reading);
        if (guesses.Any()) {
            CFormatEvidence again;
            result = Parse(options, guesses, reading, again);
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
    return ReadExcellonBytes(std::move(bytes), options, reading);
}
