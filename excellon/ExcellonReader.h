// The file's own reading of an Excellon drill file: units, zeros and digits
// as the file states them (or, where it states nothing, as its numbers
// show), absolute and incremental coordinates, modal X and Y, zero offsets,
// repeats, slots and routes; every hole in real millimetres, with the line
// and the number texts that gave it. The window keeps its one fixed dialect
// (model/DrillReader.h); this reading serves the command line and the
// write-back, which keeps the file's bytes and moves only its hole lines.
//
// A file this reading cannot follow faithfully (step-and-repeat, patterns,
// mirror and text codes, unknown codes, binary data) is refused with the
// line and the reason, never guessed at.
//
// Costs: one pass over the bytes (a second one only when the numbers show
// that a default was wrong); 32 bytes a hole and 6 a line besides the
// file's bytes, which the reading holds. Files of 4 GiB and more are
// refused: offsets are 32 bits.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "excellon/FileText.h"
#include "model/DrillData.h"
#include "platform/FileBytes.h"

enum class EUnits : uint8_t { Inch, Metric };

struct CCompanions;

// Which zeros the file writes: LZ keeps leading zeros and drops trailing
// ones (a number is read from its left end: integer digits first); TZ keeps
// trailing zeros and drops leading ones (read from its right end).
enum class EZeros : uint8_t { Leading, Trailing };

// How one part of the number format came to be.
enum class EDecision : uint8_t {
    Stated,    // by the file, on m_nLine
    Default,   // the format's documented default (inch 2.4, metric 3.3)
    Guessed,   // from the file's own evidence, said in m_strWhy
    Override,  // by the caller
    Companion, // by a file of the same export, named in m_strWhy
};

struct CFormatPart {
    EDecision m_decision = EDecision::Default;
    int32_t m_nLine = -1; // the stating line (0-based), -1 for none
    std::string m_strWhy; // what stated it or what the guess rests on
};

// The number format in force from one line on.
struct CNumberFormat {
    EUnits m_units = EUnits::Inch;
    EZeros m_zeros = EZeros::Trailing;
    int m_nInteger = 2; // digits before the implied decimal point
    int m_nDecimal = 4; // digits after it
    CFormatPart m_unitsPart, m_zerosPart, m_digitsPart;

    // The same units, zeros and digits, however each came to be.
    bool SameValues(const CNumberFormat& other) const;
};

// What a line of the file is to this reading.
enum class ELineKind : uint8_t {
    Blank,          // nothing but white space
    Comment,        // only a ';' comment
    Header,         // M48, M95, '%'
    Setting,        // FMAT, VER, ATC, R,T and the like: no effect on positions
    Units,          // INCH, METRIC, M71, M72 (with zeros or digits)
    FormatComment,  // ;FILE_FORMAT=I:D
    ToolDefinition, // T<n>C<d>... in the header, or inline in the body
    ToolSelection,  // T<n> in the body
    Unload,         // T0 when no tool 0 is defined
    Hole,           // X<n>, Y<n> or X<n>Y<n> and nothing else: a movable hit
    HoleWithCodes,  // a hit on a line that also carries other codes
    Repeat,         // R<n>X..Y..: n more holes, each a step from the one before
    Slot,           // X..Y..G85X..Y..: a drilled slot
    Route,          // a move in route mode: G00, G01, G02, G03 or a bare X/Y
    RouteTool,      // M15, M16, M17: tool down, up
    DrillMode,      // G05, G81
    Absolute,       // G90, ICI,OFF
    Incremental,    // G91, ICI,ON
    ZeroSet,        // G93X..Y..: moves the origin, drills nothing
    Stop,           // M00, M06, M09: operator stops without effect on holes
    Message,        // M47, M45: text for the operator
    End,            // M30: the end of the program
    AfterEnd,       // any line after M30, not read
};

// True for a line that only spaces or comments the file: holes may move
// across it (CExcellonReading::m_lineKinds). Every other line is a command
// that may depend on where the machine stands or on which holes came before.
inline bool IsSpacing(ELineKind kind)
{
    return kind == ELineKind::Blank || kind == ELineKind::Comment;
}

// What a line states besides its kind, as bits (CExcellonReading::m_lineFlags).
enum ELineFlag : uint8_t {
    // The line writes the X (the Y) of its first position: a hole's, a
    // slot's start, a route move's. A line without both starts from the
    // position before it for the other. Repeats and M15 never state one.
    kStatesX = 1,
    kStatesY = 2,
    // The line switches to absolute (incremental) coordinates: G90 or G91,
    // alone or leading a coordinate line, ICI,OFF or ICI,ON. A coordinate of
    // its own line is read in the new mode.
    kSetsAbsolute = 4,
    kSetsIncremental = 8,
};

// Where a number text stands in the file's bytes.
struct CTextSpan {
    uint64_t m_nBegin = UINT64_MAX; // UINT64_MAX: no text gave the value
    uint32_t m_nLength = 0;

    bool HasText() const { return m_nBegin != UINT64_MAX; }
};

// What kind of line a hole came from (see CExcellonReading::KindOf).
enum class EHoleKind : uint8_t {
    Plain,     // a Hole line: X/Y words only
    WithCodes, // a HoleWithCodes line
    Repeat,    // one of the holes of a Repeat line
};

// One hole, in file order. 32 bytes: files hold millions.
class CFileHole
{
public:
    double m_dX = 0.0, m_dY = 0.0; // real millimetres, zero offset included
    uint32_t m_nLine = 0;          // 0-based line it came from
    int16_t m_nTool = -1;          // index into the reading's tools; -1: no tool selected

    // The number texts that gave the hole its X and its Y: its own line's,
    // or, for a coordinate the line omits, those of the line that set it
    // last. None where no text did: a repeat's stepped coordinate, an axis
    // never set, a value summed in incremental mode.
    CTextSpan XText() const { return Span(m_nXBegin, m_nXLength); }
    CTextSpan YText() const { return Span(m_nYBegin, m_nYLength); }
    void SetTexts(const CTextSpan& x, const CTextSpan& y);

private:
    static CTextSpan Span(uint32_t begin, uint8_t length)
    {
        CTextSpan span;
        if (begin != UINT32_MAX) {
            span.m_nBegin = begin;
            span.m_nLength = length;
        }
        return span;
    }
    uint8_t m_nXLength = 0, m_nYLength = 0;
    // Offsets into the file, which is below 4 GiB; UINT32_MAX for none.
    uint32_t m_nXBegin = UINT32_MAX, m_nYBegin = UINT32_MAX;
};
static_assert(sizeof(CFileHole) == 32, "a hole takes 32 bytes");

enum class EDiameterFrom : uint8_t {
    None,    // the file gives no diameter: 0
    Stated,  // the C of a tool definition
    Comment, // an Allegro-style ";T01 Holesize 1. = 12.0 ... MILS" comment
};

class CFileTool
{
public:
    int32_t m_nNumber = 0;
    double m_dDiameter = 0.0; // millimetres
    EDiameterFrom m_diameterFrom = EDiameterFrom::None;
    int32_t m_nFirstLine = -1; // the line that first names the tool
    int32_t m_nHoles = 0, m_nSlots = 0, m_nRoutes = 0;
};

// A tool selection: from this line on, holes go to m_nTool (-1 for an unload).
struct CToolSelection {
    uint32_t m_nLine;
    int32_t m_nTool;
};

struct CFileSlot {
    CDrillPoint m_ptStart, m_ptEnd; // millimetres
    int32_t m_nTool;
    uint32_t m_nLine;
};

// How a route moves to a point from the one before it.
enum class ERouteMove : uint8_t {
    Line,   // G00, G01 or a bare position after them
    ArcCW,  // G02
    ArcCCW, // G03
};

struct CRoutePoint {
    CDrillPoint m_pt; // millimetres
    uint32_t m_nLine;
    ERouteMove m_move = ERouteMove::Line; // of a route's first point: none, it is where the route starts
    // An arc's centre (mm): from I and J (offsets from the arc's start) or,
    // with A (the radius), that of the arc of at most 180 degrees. Not finite
    // where the line gives neither, or a radius shorter than half the chord.
    CDrillPoint m_ptCentre;
};

// The moves of route mode from one tool-up position to the next: where the
// tool goes down (M15) and every point it cuts through until it goes up
// (M16, M17), or back to drill mode. Moves with the tool up count too: the
// machine goes through them.
struct CFileRoute {
    int32_t m_nTool;
    uint32_t m_nFirstPoint, m_nPointCount; // in CExcellonReading::m_routePoints
    bool m_bCut;                           // the tool went down: a routed slot or outline
};

struct CFormatChange {
    uint32_t m_nLine; // first line under the format
    CNumberFormat m_format;
};

enum class EExcellonResult {
    Read,
    CannotOpen,  // missing, not a regular file, no permission
    ReadFailed,  // an error while reading
    OutOfMemory, // no memory for what the file holds
    Refused,     // the file says something this reading cannot follow
};

struct CReadOptions {
    // Each set part replaces what the file states about it, everywhere.
    bool m_bUnits = false;
    EUnits m_units = EUnits::Inch;
    bool m_bZeros = false;
    EZeros m_zeros = EZeros::Trailing;
    bool m_bDigits = false;
    int m_nInteger = 0, m_nDecimal = 0;

    // What the export's other files say (excellon/Companions.h), for the
    // parts the file leaves open; none when null. A reader given a path
    // looks for them itself when m_bFindCompanions is set.
    const CCompanions* m_pCompanions = nullptr;
    bool m_bFindCompanions = false;

    // When set, the bytes parsed so far, stored (relaxed) every few
    // thousand lines and at the end, for another thread to show progress.
    std::atomic<uint64_t>* m_pBytesParsed = nullptr;
};

// A reading of the file's numbers that the decision weighed, where the file
// states no digits: its units and split, the extent of the board under it,
// and why it cannot be the file's, when it cannot.
struct CFormatCandidate {
    EUnits m_units = EUnits::Inch;
    int m_nInteger = 0, m_nDecimal = 0;
    CDrillPoint m_ptMin, m_ptMax; // millimetres
    std::string m_strRuledOut;    // "holes overlap", "1401.4 mm wide"; empty where it can be
    bool m_bChosen = false;       // the reading made
};

// How the reading chose among the candidates. A weak guess is a reading
// that nothing singles out: no statement, no companion, and no evidence
// (pitches, physics, the export's Gerbers) that leaves only one candidate.
struct CFormatChoice {
    bool m_bWeak = false;
    bool m_bDigitsOpen = false, m_bUnitsOpen = false; // what the candidates differ in
    std::string m_strWhy;                             // what confirmed the reading made, where physics or Gerbers did
    std::vector<CFormatCandidate> m_candidates;       // empty where the digits were stated
};

class CExcellonReading
{
public:
    CFileBytes m_bytes;                 // the whole file, below 4 GiB
    uint64_t m_nTextEnd = 0;            // a Ctrl-Z, or the end: the lines end here
    std::vector<uint32_t> m_lineStarts; // byte offset of each line
    std::vector<ELineKind> m_lineKinds; // one per line
    std::vector<uint8_t> m_lineFlags;   // one per line: ELineFlag bits

    std::vector<CFileTool> m_tools; // in the order the file first names them
    std::vector<CFileHole> m_holes; // in file order
    std::vector<CToolSelection> m_selections;
    std::vector<CFileSlot> m_slots;
    std::vector<CFileRoute> m_routes;
    std::vector<CRoutePoint> m_routePoints;
    std::vector<CFormatChange> m_formats; // the first from line 0
    std::vector<std::string> m_notes;     // what was guessed or left unread
    CFormatChoice m_choice;
    // Coordinate number texts read, without and with a decimal point.
    int64_t m_nIntegerNumbers = 0, m_nDecimalNumbers = 0;

    // The file's text encoding: m_bytes holds UTF-16 text as UTF-8.
    ETextEncoding m_encoding = ETextEncoding::Utf8;

    // Set when the result is Refused; m_nErrorLine is -1 for the file as a
    // whole. m_bNoReadingHelps: no other reading, the window's included,
    // would make holes of it (binary data, a Gerber file, lines that end in
    // a carriage return alone).
    int32_t m_nErrorLine = -1;
    std::string m_strError;
    bool m_bNoReadingHelps = false;

    // Lets go of the file's bytes and the line tables, which only the
    // write-back and the lines' texts need; what was read from them stays.
    // LineCount() is 0 then.
    void DropText();

    size_t LineCount() const { return m_lineStarts.size(); }
    // The line's text without its ending, and its ending ("\n", "\r\n" or
    // "" for a last line without one).
    std::string_view LineText(size_t line) const;
    std::string_view LineEnding(size_t line) const;
    std::string_view LineWithEnding(size_t line) const;
    // The line's code: its text before any ';' comment, without the blanks
    // around it.
    std::string_view CodeText(size_t line) const;
    std::string_view Text(const CTextSpan& span) const;
    // The format in force at a line.
    const CNumberFormat& FormatAt(uint32_t line) const;
    EHoleKind KindOf(const CFileHole& hole) const;
    // The format of the first hole (or of the start, without holes).
    const CNumberFormat& FirstFormat() const;
    int CountRoutesCut() const;
};

// Reads the file. Whatever the result, `reading` is replaced.
EExcellonResult ReadExcellonFile(const std::string& path, const CReadOptions& options, CExcellonReading& reading);
// Reads bytes already in memory, which the reading takes.
EExcellonResult ReadExcellonBytes(CFileBytes bytes, const CReadOptions& options, CExcellonReading& reading);
