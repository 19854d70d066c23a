#include "machine/GCodeWriter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "machine/CutMoves.h"
#include "platform/Numbers.h"

namespace {

const double kMillimetresPerInch = 25.4;
// How far above the depth reached a peck comes back down at rapid: the
// 0.010 inch of LinuxCNC's G83, which the plain moves repeat.
const double kPeckClearanceInch = 0.010;

// A program's number as the controller reads it back: the double that the
// written text stands for, so that sums made from it (the pecks) are the
// controller's own.
double AsWritten(double value, bool inch)
{
    const std::string text = FormatGCodeNumber(value, inch);
    double read = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), read);
    return read;
}

// Comment text that cannot end the comment early or upset a controller.
std::string CommentSafe(const std::string& text)
{
    std::string safe = text;
    for (char& c : safe) {
        if (c == '(')
            c = '[';
        else if (c == ')')
            c = ']';
        else if (c < 0x20 || c > 0x7E)
            c = '?';
    }
    return safe;
}

std::string Plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string DescribeBit(int32_t number, double diameter)
{
    return "T" + std::to_string(number) + " " +
           (diameter > 0.0 ? FormatC("%.3f", diameter) + " mm" : std::string("no diameter given"));
}

// "T1 0.800 mm bit", "T5 1.000 mm end mill".
std::string DescribeCutter(const CMachineBlock& block)
{
    return DescribeBit(block.m_nTool, block.m_dDiameter) + (block.m_bMill ? " end mill" : " bit");
}

std::string Counted(const CMachinePlan& plan, size_t b);

// A block's line of the header: "T1 0.800 mm: 2 holes", and what it cuts of
// the file where that is not its own tool.
std::string DescribeBlock(const CMachinePlan& plan, size_t b)
{
    const CMachineBlock& block = plan.m_blocks[b];
    const std::string name = DescribeBit(block.m_nTool, block.m_dDiameter);
    std::string text = name + (block.m_bMill ? " end mill" : "") + ": " + Counted(plan, b);
    if (!block.m_strServes.empty() && block.m_strServes != name)
        text += "; cuts the file's " + block.m_strServes;
    return text;
}

std::string Counted(const CMachinePlan& plan, size_t b)
{
    const CMachineBlock& block = plan.m_blocks[b];
    const int holes = plan.m_holes.GetTool(int(b))->GetSize();
    int slots = 0, routes = 0;
    for (const CCutPath& path : block.m_paths)
        (path.m_bSlot ? slots : routes)++;
    std::string text;
    auto add = [&](int count, const char* one, const char* many) {
        if (count > 0)
            text += (text.empty() ? "" : ", ") + Plural(count, one, many);
    };
    add(holes, block.m_bMill ? "hole milled" : "hole", block.m_bMill ? "holes milled" : "holes");
    add(slots, "slot", "slots");
    add(routes, "route", "routes");
    return text.empty() ? "0 holes" : text;
}

// Writes the program line by line in the program's units, handing it on in
// pieces.
class CProgramText
{
public:
    CProgramText(const CGCodeOptions& options, const GCodeSink& sink)
        : m_options(options), m_bInch(options.m_bInch), m_sink(sink)
    {}

    void Line(const std::string& line)
    {
        m_strText += line;
        m_strText += '\n';
        if (m_strText.size() >= kPiece)
            Flush();
    }
    void Comment(const std::string& text) { Line("(" + CommentSafe(text) + ")"); }
    bool Flush()
    {
        if (!m_bFailed && !m_strText.empty())
            m_bFailed = !m_sink(m_strText);
        m_strText.clear();
        return !m_bFailed;
    }
    bool Failed() const { return m_bFailed; }

    // A length in mm, in the program's units.
    std::string Length(double millimetres) const { return FormatGCodeNumber(ToUnits(millimetres), m_bInch); }
    double ToUnits(double millimetres) const { return m_bInch ? millimetres / kMillimetresPerInch : millimetres; }
    std::string Xy(const CDrillPoint& p) const { return "X" + Length(p.x) + " Y" + Length(p.y); }
    std::string Z(double millimetres) const { return "Z" + Length(millimetres); }
    std::string Feed() const { return "F" + Length(m_options.m_dFeed); }

    void Header(const CMachinePlan& plan, const std::vector<size_t>& blocks, const CGCodeHeader& header);
    void Block(const CMachinePlan& plan, size_t b, const CGCodeHeader& header);
    void End();

private:
    static const size_t kPiece = 64 * 1024;

    void ToolChange(const CMachinePlan& plan, size_t b, const CGCodeHeader& header);
    void CannedCycles(const CDrillTool& tool);
    void PlainMoves(const CDrillTool& tool);
    void PlainPecks();
    void Cut(const std::vector<CCutMove>& moves);
    void RapidTo(double x, double y, double z);
    CCutSettings Settings(double cutter) const
    {
        return {cutter, m_options.m_dDrillDepth, m_options.m_dRetractZ, m_options.m_dSafeZ, m_options.m_dMillStep};
    }

    const CGCodeOptions& m_options;
    const bool m_bInch;
    const GCodeSink& m_sink;
    std::string m_strText;
    bool m_bFailed = false;
    // Where the machine stands (mm) and the feed in force, for the milling
    // moves, which write only what changes.
    double m_dX = NAN, m_dY = NAN, m_dZ = NAN, m_dFeed = NAN;
};

void CProgramText::Header(const CMachinePlan& plan, const std::vector<size_t>& blocks, const CGCodeHeader& header)
{
    Comment("Pertolan drilling program");
    Comment("source: " + header.m_strSource);
    if (header.m_nParts > 0) {
        const CMachineBlock& block = plan.m_blocks[blocks.front()];
        Comment("part " + std::to_string(header.m_nPart) + " of " + std::to_string(header.m_nParts) + ": put in the " +
                DescribeCutter(block) + " and set Z0 on the board with it before starting");
    }
    for (const std::string& note : header.m_vstrNotes)
        Comment(note);
    int tools = 0;
    int64_t holes = 0, paths = 0;
    bool milling = false;
    for (size_t b : blocks) {
        ++tools;
        holes += plan.m_holes.GetTool(int(b))->GetSize();
        paths += int64_t(plan.m_blocks[b].m_paths.size());
        milling = milling || plan.m_blocks[b].m_bMill || !plan.m_blocks[b].m_paths.empty();
    }
    Comment(Plural(tools, "tool", "tools") + ", " + Plural(int(holes), "hole", "holes") +
            (paths > 0 ? ", " + Plural(int(paths), "slot or route", "slots and routes") : ""));
    for (size_t b : blocks)
        Comment(DescribeBlock(plan, b));
    Comment("travel in file order " + FormatC("%.3f", header.m_dFileTravel) + " mm, in this program " +
            FormatC("%.3f", header.m_dTravel) + " mm");
    const CGCodeOptions& o = m_options;
    const std::string units = m_bInch ? " in" : " mm";
    std::string drilling = "drilling: feed from Z" + Length(o.m_dRetractZ) + " to Z" + Length(o.m_dDrillDepth) +
                           " at " + Length(o.m_dFeed) + units + "/min";
    if (o.m_dPeck > 0.0)
        drilling += " in pecks of " + Length(o.m_dPeck) + units;
    Comment(drilling);
    if (milling)
        Comment("milling: down in steps of " + Length(o.m_dMillStep) + units + ", sideways at " +
                Length(o.m_dMillFeed) + units + "/min");
    Comment("moves at Z" + Length(o.m_dSafeZ) + ", tool changes at Z" + Length(o.m_dChangeZ) + ", spindle " +
            FormatGCodeNumber(o.m_dSpindle, false) + " rpm, dwell " + FormatGCodeNumber(o.m_dDwell, false) + " s");
    Comment("Z0 is the board's surface; no work or tool-length offset is set");
    Line(std::string(m_bInch ? "G20" : "G21") + " G90 G17 G94 G80");
    if (!o.m_strPreamble.empty()) {
        m_strText += o.m_strPreamble;
        Flush();
    }
}

void CProgramText::ToolChange(const CMachinePlan& plan, size_t b, const CGCodeHeader& header)
{
    const CMachineBlock& block = plan.m_blocks[b];
    Comment(DescribeBlock(plan, b));
    Line("G0 " + Z(m_options.m_dChangeZ));
    if (m_options.m_bChangePosition)
        Line("G0 " + Xy(m_options.m_ptChange));
    Line("M5");
    if (m_options.m_toolChange == EToolChange::Changer) {
        Line("T" + std::to_string(block.m_nTool) + " M6");
    } else if (header.m_nParts == 0) {
        const std::string cutter =
            block.m_bMill ? DescribeCutter(block) : DescribeBit(block.m_nTool, block.m_dDiameter);
        const std::string message = CommentSafe(cutter) + ": change the bit, then resume";
        Line("(MSG, " + message + ")");
        Line("M0 ;" + message);
    }
    Line("S" + FormatGCodeNumber(m_options.m_dSpindle, false) + " M3");
    if (m_options.m_dDwell > 0.0)
        Line("G4 P" + FormatGCodeNumber(m_options.m_dDwell, false));
    m_dZ = m_options.m_dChangeZ;
    if (m_options.m_bChangePosition) {
        m_dX = m_options.m_ptChange.x;
        m_dY = m_options.m_ptChange.y;
    }
}

void CProgramText::CannedCycles(const CDrillTool& tool)
{
    // G98: each hole ends back at the height the cycle began at, the safe
    // height, so the next rapid sideways runs there.
    std::string cycle = m_options.m_dPeck > 0.0 ? "G98 G83 " : "G98 G81 ";
    cycle += Xy(tool.GetAt(0)) + " " + Z(m_options.m_dDrillDepth) + " R" + Length(m_options.m_dRetractZ);
    if (m_options.m_dPeck > 0.0)
        cycle += " Q" + Length(m_options.m_dPeck);
    Line(cycle + " " + Feed());
    for (int i = 1; i < tool.GetSize(); ++i)
        Line(Xy(tool.GetAt(i)));
    Line("G80");
}

// LinuxCNC's G83 in plain moves, computed from the numbers as written: from
// the retract height, each peck feeds `peck` deeper while that stays above
// the depth, rises to the retract height and drops back at rapid to the
// clearance above where it stopped; the last feed reaches the depth.
void CProgramText::PlainPecks()
{
    const double r = AsWritten(ToUnits(m_options.m_dRetractZ), m_bInch);
    const double bottom = AsWritten(ToUnits(m_options.m_dDrillDepth), m_bInch);
    const double delta = AsWritten(ToUnits(m_options.m_dPeck), m_bInch);
    const double clearance = m_bInch ? kPeckClearanceInch : kPeckClearanceInch * kMillimetresPerInch;
    for (double depth = r - delta; depth > bottom; depth -= delta) {
        Line("G1 Z" + FormatGCodeNumber(depth, m_bInch) + " " + Feed());
        Line("G0 Z" + FormatGCodeNumber(r, m_bInch));
        Line("G0 Z" + FormatGCodeNumber(depth + clearance, m_bInch));
    }
}

// The rapid to the first hole is the block's move over it.
void CProgramText::PlainMoves(const CDrillTool& tool)
{
    for (int i = 0; i < tool.GetSize(); ++i) {
        if (i > 0)
            Line("G0 " + Xy(tool.GetAt(i)));
        Line("G0 " + Z(m_options.m_dRetractZ));
        if (m_options.m_dPeck > 0.0)
            PlainPecks();
        Line("G1 " + Z(m_options.m_dDrillDepth) + " " + Feed());
        Line("G0 " + Z(m_options.m_dSafeZ));
    }
}

// A rapid that goes sideways and up or down: up first, or sideways first,
// so that the sideways part runs at the higher of the two heights.
void CProgramText::RapidTo(double x, double y, double z)
{
    const bool sideways = x != m_dX || y != m_dY;
    if (z > m_dZ || !(m_dZ == m_dZ)) {
        Line("G0 " + Z(z));
        m_dZ = z;
    }
    if (sideways)
        Line("G0 " + Xy(CDrillPoint(x, y)));
    if (z != m_dZ)
        Line("G0 " + Z(z));
    m_dX = x;
    m_dY = y;
    m_dZ = z;
}

void CProgramText::Cut(const std::vector<CCutMove>& moves)
{
    for (const CCutMove& move : moves) {
        if (move.m_kind == EMoveKind::Rapid) {
            RapidTo(move.m_dX, move.m_dY, move.m_dZ);
            continue;
        }
        const bool arc = move.m_kind == EMoveKind::ArcCW || move.m_kind == EMoveKind::ArcCCW;
        std::string line = arc ? (move.m_kind == EMoveKind::ArcCW ? "G2" : "G3") : "G1";
        if (arc || move.m_dX != m_dX || move.m_dY != m_dY)
            line += " " + Xy(CDrillPoint(move.m_dX, move.m_dY));
        if (move.m_dZ != m_dZ)
            line += " " + Z(move.m_dZ);
        if (arc)
            line += " I" + Length(move.m_dCentreX - m_dX) + " J" + Length(move.m_dCentreY - m_dY);
        const double feed = move.m_kind == EMoveKind::Plunge ? m_options.m_dFeed : m_options.m_dMillFeed;
        if (feed != m_dFeed)
            line += " F" + Length(feed);
        Line(line);
        m_dX = move.m_dX;
        m_dY = move.m_dY;
        m_dZ = move.m_dZ;
        m_dFeed = feed;
    }
}

void CProgramText::Block(const CMachinePlan& plan, size_t b, const CGCodeHeader& header)
{
    const CMachineBlock& block = plan.m_blocks[b];
    const CDrillTool& holes = *plan.m_holes.GetTool(int(b));
    if (holes.GetSize() == 0 && block.m_paths.empty())
        return;
    ToolChange(plan, b, header);
    std::vector<CCutMove> moves;
    if (holes.GetSize() > 0 && !block.m_bMill) {
        Line("G0 " + Xy(holes.GetAt(0)));
        Line("G0 " + Z(m_options.m_dSafeZ));
        if (m_options.m_bCannedCycles)
            CannedCycles(holes);
        else
            PlainMoves(holes);
        const CDrillPoint last = holes.GetAt(holes.GetSize() - 1);
        m_dX = last.x;
        m_dY = last.y;
        m_dZ = m_options.m_dSafeZ;
        m_dFeed = m_options.m_dFeed;
    }
    for (int i = 0; block.m_bMill && i < holes.GetSize(); ++i) {
        moves.clear();
        MillHoleMoves(holes.GetAt(i), block.m_vdMilled[size_t(i)], Settings(block.m_dDiameter), moves);
        Cut(moves);
    }
    for (const CCutPath& path : block.m_paths) {
        moves.clear();
        PathMoves(path, Settings(block.m_dDiameter), moves);
        Cut(moves);
    }
}

void CProgramText::End()
{
    if (!m_options.m_strPostamble.empty())
        m_strText += m_options.m_strPostamble;
    Line("M5");
    Line("G0 " + Z(m_options.m_dChangeZ));
    Line("M2");
    Flush();
}

} // namespace

std::string FormatGCodeNumber(double value, bool inch)
{
    // The largest double has 309 integer digits: every finite value fits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, inch ? 5 : 4);
    std::string text(buffer, result.ptr);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

bool WriteGCode(const CMachinePlan& plan, const CGCodeHeader& header, const CGCodeOptions& options,
                const std::vector<size_t>& blocks, const GCodeSink& sink)
{
    std::vector<size_t> written;
    for (size_t i = 0; i < (blocks.empty() ? plan.m_blocks.size() : blocks.size()); ++i) {
        const size_t b = blocks.empty() ? i : blocks[i];
        if (plan.m_holes.GetTool(int(b))->GetSize() > 0 || !plan.m_blocks[b].m_paths.empty())
            written.push_back(b);
    }
    CProgramText program(options, sink);
    program.Header(plan, written, header);
    for (size_t b : written) {
        program.Block(plan, b, header);
        if (program.Failed())
            return false;
    }
    program.End();
    return !program.Failed();
}

std::string WriteGCode(const CMachinePlan& plan, const CGCodeHeader& header, const CGCodeOptions& options)
{
    std::string text;
    WriteGCode(plan, header, options, {}, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

std::string WriteGCode(const CDrillData& job, const CGCodeHeader& header, const CGCodeOptions& options)
{
    CMachinePlan plan;
    PlanOfHoles(job, plan);
    return WriteGCode(plan, header, options);
}

bool CheckUserLines(std::string_view text, std::string& problem)
{
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        ++number;
        // The words outside comments, upper case, without blanks.
        std::string words;
        int depth = 0;
        for (size_t i = start; i < end; ++i) {
            const char c = text[i];
            if (c == ';' && depth == 0)
                break;
            if (c == '(')
                ++depth;
            else if (c == ')' && depth > 0)
                --depth;
            else if (depth == 0 && c != ' ' && c != '\t' && c != '\r')
                words += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        const char* what = nullptr;
        if (words.find('%') != std::string::npos)
            what = "'%' rewinds or ends the program";
        for (size_t m = words.find('M'); !what && m != std::string::npos; m = words.find('M', m + 1)) {
            size_t digits = m + 1;
            while (digits < words.size() && words[digits] == '0')
                ++digits;
            size_t stop = digits;
            while (stop < words.size() && (std::isdigit(static_cast<unsigned char>(words[stop])) || words[stop] == '.'))
                ++stop;
            const std::string code = words.substr(digits, stop - digits);
            if (code == "2" || code == "30")
                what = code == "2" ? "M2 ends the program" : "M30 ends the program";
        }
        if (what) {
            problem = "line " + std::to_string(number) + ": " + what + "; the program ends itself";
            return false;
        }
        start = end + 1;
    }
    return true;
}
