// The parser of one reading of an Excellon file, shared by the reading
// (ExcellonReader.cpp: lines, state, formats, holes) and the grammar of its
// codes (ExcellonCodes.cpp). Internal to the reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "excellon/ExcellonGuess.h"
#include "excellon/ExcellonNumber.h"
#include "excellon/ExcellonReader.h"

namespace excellon_parse {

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

inline bool IsStated(const CFormatPart& part)
{
    return part.m_decision == EDecision::Stated || part.m_decision == EDecision::Override;
}

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline std::string UpperText(const char* begin, const char* end)
{
    std::string s(begin, end);
    for (char& c : s)
        c = Upper(c);
    return s;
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
    bool ReadFormatComment(uint32_t line, std::string_view text);
    ELineKind ReadCode(uint32_t line, const char* begin, const char* end);
    ELineKind ReadCommand(uint32_t line, const char* begin, const char* end);
    int SplitWords(uint32_t line, const char* p, const char* end, CWord* words, const char*& comma);
    ELineKind ReadMCode(uint32_t line, int code, const char* options, const char* end);
    ELineKind ReadGCode(uint32_t line, int code, const CWord* words, int count);
    ELineKind ReadTool(uint32_t line, const CWord* words, int count);
    ELineKind ReadRepeat(uint32_t line, const CWord* words, int count);
    ELineKind ReadCoordinates(uint32_t line, const CWord* words, int count, size_t codeLength);
    void ReadUnitsOptions(uint32_t line, const char* p, const char* end, const char* what);

    void SetIncremental(bool incremental);
    void StatePosition(const CNumber* x, const CNumber* y);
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
    void NoteHoleTool(uint32_t line, int64_t holes);
    void ExpandRepeats();
    int32_t ToolIndex(uint32_t line, int32_t number);
    void SelectTool(uint32_t line, int32_t index);
    void RoutePoint(uint32_t line, ERouteMove move = ERouteMove::Line, const CDrillPoint& centre = CDrillPoint());
    CDrillPoint ArcCentre(const CDrillPoint& start, bool clockwise, const CNumber* a, const CNumber* i,
                          const CNumber* j);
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
    uint8_t m_nLineFlags = 0; // of the line being read
    bool m_bRouteMode = false;
    bool m_bEnded = false;
    int32_t m_nTool = -1;                      // index of the selected tool, -1 for none
    int32_t m_nOpenRoute = -1;                 // index of the route being drawn, -1 for none
    ERouteMove m_routeMove = ERouteMove::Line; // G01, G02 or G03 in force for bare positions
    double m_dX = 0.0, m_dY = 0.0;             // programmed position, mm
    double m_dOffsetX = 0.0, m_dOffsetY = 0.0; // G93 zero, mm
    CTextSpan m_xText, m_yText;                // the texts that set m_dX and m_dY
    // Repeats may expand a small file into many holes; a legitimate file
    // never comes near kRepeatHolesFree and kRepeatHolesPerByte a byte.
    static const int64_t kRepeatHolesFree = 65536, kRepeatHolesPerByte = 4;
    int64_t m_nRepeatHoles = 0;
    int64_t m_nRepeatLimit = 0;
    // A repeat line's holes, added to the reading's once the whole file is
    // read, their number known and allowed: a file refused for its repeats
    // never holds them. Each is a step from the one before it.
    struct CRepeat {
        size_t m_nBefore;          // the reading's holes before the first of these
        uint32_t m_nLine;          // the repeat's line
        int32_t m_nTimes;          // its holes
        int16_t m_nTool;           // as a hole's
        double m_dX, m_dY;         // the position before the first step, mm, without the zero offset
        double m_dStepX, m_dStepY; // mm
        double m_dOffsetX, m_dOffsetY;
        CTextSpan m_xText, m_yText; // as every one of the holes has them
    };
    std::vector<CRepeat> m_repeats;
    bool m_bNotedNoTool = false;
    bool m_bNotedAfterEnd = false;
    bool m_bNoteNumbers = false; // the zeros or the digits are not stated: integer texts are evidence
    bool m_bFormatUnused = true; // no number read under m_format yet
    bool m_bAnyNumber = false;   // a coordinate or diameter has been read
    std::unordered_map<int32_t, int32_t> m_toolOfNumber;
    std::unordered_map<int32_t, double> m_commentDiameters; // tool number -> mm, from ;Holesize
    // Diameters defined while the units were not stated, as written (tool
    // index, value): the first statement of units after them gives theirs.
    std::vector<std::pair<int32_t, double>> m_unitlessDiameters;
};

} // namespace excellon_parse
