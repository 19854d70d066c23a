#include "machine/GCodeWriter.h"

#include <charconv>
#include <cmath>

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

std::string DescribeBit(const CDrillTool& tool)
{
    const std::string diameter =
        tool.m_dDiameter > 0.0 ? FormatC("%.3f", tool.m_dDiameter) + " mm" : "no diameter given";
    return "T" + std::to_string(tool.m_nNumber) + " " + diameter;
}

// Writes the program line by line in the program's units.
class CProgramText
{
public:
    explicit CProgramText(const CGCodeOptions& options) : m_options(options), m_bInch(options.m_bInch) {}

    void Line(const std::string& line) { m_strText += line + "\n"; }
    void Comment(const std::string& text) { Line("(" + CommentSafe(text) + ")"); }

    // A length in mm, in the program's units.
    std::string Length(double millimetres) const { return FormatGCodeNumber(ToUnits(millimetres), m_bInch); }
    double ToUnits(double millimetres) const { return m_bInch ? millimetres / kMillimetresPerInch : millimetres; }
    std::string Xy(const CDrillPoint& p) const { return "X" + Length(p.x) + " Y" + Length(p.y); }
    std::string Z(double millimetres) const { return "Z" + Length(millimetres); }
    std::string Feed() const { return "F" + Length(m_options.m_dFeed); }

    void Header(const CDrillData& job, const CGCodeHeader& header);
    void Tool(const CDrillTool& tool);
    void End();
    const std::string& Text() const { return m_strText; }

private:
    void ToolChange(const CDrillTool& tool);
    void CannedCycles(const CDrillTool& tool);
    void PlainMoves(const CDrillTool& tool);
    void PlainPecks();

    const CGCodeOptions& m_options;
    const bool m_bInch;
    std::string m_strText;
};

void CProgramText::Header(const CDrillData& job, const CGCodeHeader& header)
{
    Comment("Pertolan drilling program");
    Comment("source: " + header.m_strSource);
    for (const std::string& note : header.m_vstrNotes)
        Comment(note);
    int tools = 0, holes = 0;
    for (int t = 0; t < job.GetSize(); ++t) {
        if (job.GetTool(t)->GetSize() > 0) {
            ++tools;
            holes += job.GetTool(t)->GetSize();
        }
    }
    Comment(Plural(tools, "tool", "tools") + ", " + Plural(holes, "hole", "holes"));
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() > 0)
            Comment(DescribeBit(tool) + ": " + Plural(tool.GetSize(), "hole", "holes"));
    }
    Comment("travel in file order " + FormatC("%.3f", header.m_dFileTravel) + " mm, in this program " +
            FormatC("%.3f", header.m_dTravel) + " mm");
    const CGCodeOptions& o = m_options;
    const std::string units = m_bInch ? " in" : " mm";
    std::string drilling = "drilling: feed from Z" + Length(o.m_dRetractZ) + " to Z" + Length(o.m_dDrillDepth) +
                           " at " + Length(o.m_dFeed) + units + "/min";
    if (o.m_dPeck > 0.0)
        drilling += " in pecks of " + Length(o.m_dPeck) + units;
    Comment(drilling);
    Comment("moves at Z" + Length(o.m_dSafeZ) + ", tool changes at Z" + Length(o.m_dChangeZ) + ", spindle " +
            FormatGCodeNumber(o.m_dSpindle, false) + " rpm, dwell " + FormatGCodeNumber(o.m_dDwell, false) + " s");
    Comment("Z0 is the board's surface; no work or tool-length offset is set");
    Line(std::string(m_bInch ? "G20" : "G21") + " G90 G17 G94 G80");
}

void CProgramText::ToolChange(const CDrillTool& tool)
{
    Comment(DescribeBit(tool) + ": " + Plural(tool.GetSize(), "hole", "holes"));
    Line("G0 " + Z(m_options.m_dChangeZ));
    Line("M5");
    if (m_options.m_toolChange == EToolChange::Changer) {
        Line("T" + std::to_string(tool.m_nNumber) + " M6");
    } else {
        Line("(MSG, " + CommentSafe(DescribeBit(tool)) + ": change the bit, then resume)");
        Line("M0");
    }
    Line("S" + FormatGCodeNumber(m_options.m_dSpindle, false) + " M3");
    if (m_options.m_dDwell > 0.0)
        Line("G4 P" + FormatGCodeNumber(m_options.m_dDwell, false));
    Line("G0 " + Xy(tool.GetAt(0)));
    Line("G0 " + Z(m_options.m_dSafeZ));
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

void CProgramText::PlainMoves(const CDrillTool& tool)
{
    for (int i = 0; i < tool.GetSize(); ++i) {
        Line("G0 " + Xy(tool.GetAt(i)));
        Line("G0 " + Z(m_options.m_dRetractZ));
        if (m_options.m_dPeck > 0.0)
            PlainPecks();
        Line("G1 " + Z(m_options.m_dDrillDepth) + " " + Feed());
        Line("G0 " + Z(m_options.m_dSafeZ));
    }
}

void CProgramText::Tool(const CDrillTool& tool)
{
    if (tool.GetSize() == 0)
        return;
    ToolChange(tool);
    if (m_options.m_bCannedCycles)
        CannedCycles(tool);
    else
        PlainMoves(tool);
}

void CProgramText::End()
{
    Line("M5");
    Line("G0 " + Z(m_options.m_dChangeZ));
    Line("M2");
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

std::string WriteGCode(const CDrillData& job, const CGCodeHeader& header, const CGCodeOptions& options)
{
    CProgramText program(options);
    program.Header(job, header);
    for (int t = 0; t < job.GetSize(); ++t)
        program.Tool(*job.GetTool(t));
    program.End();
    return program.Text();
}
