// The grammar of an Excellon line: a code line split into its words and
// read as the command, M or G code, tool, repeat or coordinates it is.
#include <cmath>
#include <cstring>

#include "excellon/ExcellonParse.h"
#include "platform/Numbers.h"

namespace excellon_parse {

namespace {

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

} // namespace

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
            SetIncremental(true);
            return ELineKind::Incremental;
        }
        if (options == "OFF") {
            SetIncremental(false);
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
    if (code == 92) {
        // Altium's re-exports begin with a bare G92: a zero set that names
        // no position sets nothing. One that names one moves every hole.
        if (count > 0)
            Refuse(line, "G92 with coordinates sets a new zero, which this reading does not follow");
        m_r.m_notes.push_back("line " + std::to_string(line + 1) + ": G92 without coordinates sets nothing; read on");
        return ELineKind::Setting;
    }
    const CNumber* x = nullptr;
    const CNumber* y = nullptr;
    const CNumber* arcWords[3] = {nullptr, nullptr, nullptr}; // A, I, J
    const bool arc = code == 2 || code == 3;
    for (int i = 0; i < count; ++i) {
        const char letter = words[i].m_cLetter;
        const bool coordinate = letter == 'X' || letter == 'Y';
        const bool arcWord = letter == 'A' || letter == 'I' || letter == 'J';
        const bool allowed = (coordinate && (code <= 3 || code == 93)) || (arc && arcWord);
        if (!allowed)
            Refuse(line, std::string("unexpected ") + letter + " after G" + FormatC("%02d", code));
        if (words[i].m_number.m_nDigits == 0)
            Refuse(line, std::string(1, letter) + " without a number");
        const CNumber*& slot = coordinate ? (letter == 'X' ? x : y)
                                          : arcWords[letter == 'A'   ? 0
                                                     : letter == 'I' ? 1
                                                                     : 2];
        if (slot)
            Refuse(line, std::string("two ") + letter + " on one line");
        slot = &words[i].m_number;
    }
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
        m_bRouteMode = true;
        m_routeMove = code == 2 ? ERouteMove::ArcCW : code == 3 ? ERouteMove::ArcCCW : ERouteMove::Line;
        if (x || y) {
            StatePosition(x, y);
            const CDrillPoint start(m_dX + m_dOffsetX, m_dY + m_dOffsetY);
            MoveTo(x, y);
            const CDrillPoint centre =
                arc ? ArcCentre(start, code == 2, arcWords[0], arcWords[1], arcWords[2]) : CDrillPoint();
            RoutePoint(line, m_routeMove, centre);
        }
        return ELineKind::Route;
    case 5:
    case 81:
        CloseRoute();
        m_bRouteMode = false;
        return ELineKind::DrillMode;
    case 90:
        SetIncremental(false);
        return ELineKind::Absolute;
    case 91:
        SetIncremental(true);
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
        const double value = FileValue(*diameter, m_format.m_zeros, m_format.m_nInteger, m_format.m_nDecimal);
        const double mm = ToMm(value, m_format.m_units);
        const int32_t index = ToolIndex(line, number);
        CFileTool& tool = m_r.m_tools[size_t(index)];
        if (tool.m_diameterFrom == EDiameterFrom::Stated) {
            if (std::fabs(tool.m_dDiameter - mm) > 1e-9 * std::max(1.0, mm))
                Refuse(line, "T" + std::to_string(number) + " defined again with another diameter (" +
                                 FormatC("%.4f", mm) + " mm, first " + FormatC("%.4f", tool.m_dDiameter) + " mm)");
        } else {
            tool.m_dDiameter = mm;
            tool.m_diameterFrom = EDiameterFrom::Stated;
            if (!IsStated(m_format.m_unitsPart))
                m_unitlessDiameters.emplace_back(index, value);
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
        Refuse(line, "repeats expand to more holes than a file of this size can mean (at most " +
                         std::to_string(kRepeatHolesFree) + " and " + std::to_string(kRepeatHolesPerByte) +
                         " a byte of the file: " + std::to_string(m_nRepeatLimit) + " here)");
    if (int64_t(m_r.m_holes.size()) + m_nRepeatHoles > INT32_MAX)
        Refuse(line, "more holes than this reading can count");
    const double dx = x ? ValueMm(*x) : 0.0;
    const double dy = y ? ValueMm(*y) : 0.0;
    // A stepped coordinate comes from no text any more.
    if (dx != 0.0)
        m_xText = CTextSpan();
    if (dy != 0.0)
        m_yText = CTextSpan();
    // The holes come once the file is read (ExpandRepeats); the position
    // moves on as they will.
    m_repeats.push_back({m_r.m_holes.size(), line, times, int16_t(m_nTool), m_dX, m_dY, dx, dy, m_dOffsetX, m_dOffsetY,
                         m_xText, m_yText});
    for (int32_t k = 0; k < times; ++k) {
        m_dX += dx;
        m_dY += dy;
        m_evidence.NoteHole(m_dX + m_dOffsetX, m_dY + m_dOffsetY);
    }
    NoteHoleTool(line, times);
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
            SetIncremental(g == 91);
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
    StatePosition(x, y);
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
        // A bare position after G02/G03 gives no centre: the arc's centre
        // stays unknown, and whatever cuts it must refuse it.
        RoutePoint(line, m_routeMove, m_routeMove == ERouteMove::Line ? CDrillPoint() : CDrillPoint(NAN, NAN));
        return ELineKind::Route;
    }
    // A plain hit is X and Y words only, without blanks, in either case
    // (a moved hole keeps its own line's text).
    size_t written = 0;
    for (int k = 0; k < count; ++k)
        written += 1 + words[k].m_number.m_nLength;
    const bool plain = !withCodes && written == codeLength;
    if (plain)
        NoteOmitted(x != nullptr, y != nullptr);
    AddHole(line);
    return plain ? ELineKind::Hole : ELineKind::HoleWithCodes;
}

} // namespace excellon_parse
