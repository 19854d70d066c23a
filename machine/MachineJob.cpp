#include "machine/MachineJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "excellon/ExcellonJob.h"
#include "machine/GCodeWriter.h"
#include "path/Optimizer.h"
#include "platform/Numbers.h"

namespace {

// Half a thousandth: a diameter matches what it reads as when rounded to
// the thousandths that `info` prints.
const double kDiameterSlack = 0.0005;

bool ParseRangeEnd(std::string_view text, double& mm)
{
    return ParseNumberText(text, mm) && mm >= 0.0;
}

// A diameter alone needs its point: "3" could be T3.
bool ParseDiameter(std::string_view text, double& mm)
{
    return text.find('.') != std::string_view::npos && ParseRangeEnd(text, mm);
}

bool ParsePattern(std::string_view text, CToolPattern& pattern, std::string& problem)
{
    pattern.m_strText = std::string(text);
    const std::string quoted = "'" + pattern.m_strText + "'";
    if (!text.empty() && (text[0] == 'T' || text[0] == 't')) {
        pattern.m_bNumber = true;
        if (ParseNumberText(text.substr(1), pattern.m_nNumber) && pattern.m_nNumber >= 0)
            return true;
        problem = quoted + " is no tool number";
        return false;
    }
    double min = 0.0, max = 0.0;
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (ParseDiameter(text, min)) {
            pattern.m_dMin = min - kDiameterSlack;
            pattern.m_dMax = min + kDiameterSlack;
            return true;
        }
    } else {
        // A range as people write it: either end may lack a point, and an
        // end left out is open ("1.0-" and up, "-0.5" and down).
        const std::string_view low = text.substr(0, dash), high = text.substr(dash + 1);
        max = std::numeric_limits<double>::infinity();
        if ((low.empty() || ParseRangeEnd(low, min)) && (high.empty() || ParseRangeEnd(high, max)) &&
            !(low.empty() && high.empty()) && min <= max) {
            pattern.m_dMin = min - kDiameterSlack;
            pattern.m_dMax = max + kDiameterSlack;
            return true;
        }
    }
    if (ParseNumberText(text, pattern.m_nNumber))
        problem =
            quoted + " could be a tool or a diameter: write T" + pattern.m_strText + " or " + pattern.m_strText + ".0";
    else
        problem = quoted + " is neither a tool (T3) nor a diameter in mm (0.8, or a range: 0.6-0.9, 1.0-, -0.5)";
    return false;
}

// Comparisons of lengths a rounding apart, mm.
const double kSlack = 1e-6;
// How far an arc's end may lie off the circle through its start (mm).
const double kArcMismatch = 0.005;

std::string Mm(double value)
{
    return FormatC("%.3f", value) + " mm";
}

std::string Plural(int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string LineOf(uint32_t line)
{
    return "line " + std::to_string(line + 1);
}

// The file's tools a setup cuts: chosen[t] for reading tool t, and whether
// the holes without a tool are.
bool ChooseTools(const CExcellonReading& reading, const CMachineSetup& setup, std::vector<bool>& chosen,
                 std::string& problem)
{
    chosen.assign(reading.m_tools.size(), setup.m_tools.empty());
    for (const CToolPattern& pattern : setup.m_tools) {
        bool any = false;
        for (size_t t = 0; t < reading.m_tools.size(); ++t) {
            if (pattern.Matches(reading.m_tools[t].m_nNumber, reading.m_tools[t].m_dDiameter)) {
                chosen[t] = true;
                any =
                    any || reading.m_tools[t].m_nHoles + reading.m_tools[t].m_nSlots + reading.m_tools[t].m_nRoutes > 0;
            }
        }
        if (!any) {
            problem = "'" + pattern.m_strText + "' names no tool of the file";
            return false;
        }
    }
    if (setup.m_tools.empty()) {
        const auto first = std::find_if(reading.m_holes.begin(), reading.m_holes.end(),
                                        [](const CFileHole& h) { return h.m_nTool < 0; });
        const int64_t without = std::count_if(reading.m_holes.begin(), reading.m_holes.end(),
                                              [](const CFileHole& h) { return h.m_nTool < 0; });
        if (without > 0) {
            problem = "line " + std::to_string(first->m_nLine + 1) + ": " +
                      (without == 1 ? std::string("1 hole comes before the file selects a tool, so which bit drills "
                                                  "it is not known")
                                    : std::to_string(without) + " holes come before the file selects a tool, so "
                                                                "which bit drills them is not known");
            return false;
        }
    }
    return true;
}

// The one-bit group of each chosen tool, -1 for none.
bool GroupTools(const CExcellonReading& reading, const CMachineSetup& setup, const std::vector<bool>& chosen,
                std::vector<int>& groupOf, std::string& problem)
{
    groupOf.assign(reading.m_tools.size(), -1);
    for (size_t g = 0; g < setup.m_oneBits.size(); ++g) {
        const COneBitGroup& group = setup.m_oneBits[g];
        std::vector<bool> patternUsed(group.m_patterns.size(), false);
        for (size_t t = 0; t < reading.m_tools.size(); ++t) {
            const CFileTool& tool = reading.m_tools[t];
            if (!chosen[t] || tool.m_nHoles + tool.m_nSlots + tool.m_nRoutes == 0)
                continue;
            bool member = group.m_patterns.empty();
            for (size_t p = 0; p < group.m_patterns.size(); ++p) {
                if (group.m_patterns[p].Matches(tool.m_nNumber, tool.m_dDiameter)) {
                    member = true;
                    patternUsed[p] = true;
                }
            }
            if (!member)
                continue;
            if (groupOf[t] >= 0) {
                problem = "T" + std::to_string(tool.m_nNumber) + " is in two one-bit groups, '" +
                          setup.m_oneBits[size_t(groupOf[t])].m_strText + "' and '" + group.m_strText + "'";
                return false;
            }
            groupOf[t] = int(g);
        }
        for (size_t p = 0; p < patternUsed.size(); ++p) {
            if (!patternUsed[p]) {
                problem = "one bit '" + group.m_strText + "': '" + group.m_patterns[p].m_strText +
                          "' names no tool that is drilled";
                return false;
            }
        }
    }
    return true;
}

// Where the holes, slots and strokes of the file go: each cutter has a key
// (with --bits the bit's index, else the file tool's index or, for a group,
// the tool count plus its index; the mill the key after all), and each file
// tool's holes and paths a key, or kNone.
const int kNone = -1;

class CCutters
{
public:
    CCutters(const CExcellonReading& reading, const CMachineSetup& setup, const std::vector<bool>& chosen,
             const std::vector<int>& groupOf)
        : m_reading(reading), m_setup(setup), m_chosen(chosen), m_groupOf(groupOf)
    {
        const size_t tools = reading.m_tools.size();
        m_nMillKey = setup.m_vdBits.empty() ? int(tools + setup.m_oneBits.size()) : int(setup.m_vdBits.size());
    }

    int MillKey() const { return m_nMillKey; }
    double Diameter(int key) const;
    bool IsGroupKey(int key) const
    {
        return m_setup.m_vdBits.empty() && key >= int(m_reading.m_tools.size()) && key < m_nMillKey;
    }
    // The cutter of tool t's holes; kNone when nothing fits.
    int HoleKey(size_t t) const;
    // The cutter of tool t's slots and strokes; kNone when nothing fits.
    int PathKey(size_t t) const;

private:
    int NearestBit(double diameter) const;

    const CExcellonReading& m_reading;
    const CMachineSetup& m_setup;
    const std::vector<bool>& m_chosen;
    const std::vector<int>& m_groupOf;
    int m_nMillKey = 0;
};

double CCutters::Diameter(int key) const
{
    if (key == m_nMillKey)
        return m_setup.m_dMill;
    if (!m_setup.m_vdBits.empty())
        return m_setup.m_vdBits[size_t(key)];
    const size_t tools = m_reading.m_tools.size();
    return size_t(key) < tools ? m_reading.m_tools[size_t(key)].m_dDiameter
                               : m_setup.m_oneBits[size_t(key) - tools].m_dDiameter;
}

// The bit nearest to the diameter within the tolerance, the larger of two
// equally near; kNone for none.
int CCutters::NearestBit(double diameter) const
{
    int best = kNone;
    double bestGap = 0.0;
    for (size_t k = 0; k < m_setup.m_vdBits.size(); ++k) {
        const double bit = m_setup.m_vdBits[k];
        const double gap = std::fabs(bit - diameter);
        if (gap > m_setup.m_dBitTolerance + kSlack)
            continue;
        const bool nearer = best == kNone || gap < bestGap - kSlack ||
                            (gap <= bestGap + kSlack && bit > m_setup.m_vdBits[size_t(best)]);
        if (nearer) {
            best = int(k);
            bestGap = gap;
        }
    }
    return best;
}

int CCutters::HoleKey(size_t t) const
{
    const double diameter = m_reading.m_tools[t].m_dDiameter;
    const bool mill = m_setup.m_dMill > 0.0;
    if (mill && m_setup.m_dMillFrom > 0.0 && diameter >= m_setup.m_dMillFrom - kSlack && diameter > m_setup.m_dMill)
        return m_nMillKey;
    if (m_setup.m_vdBits.empty())
        return m_groupOf[t] >= 0 ? int(m_reading.m_tools.size()) + m_groupOf[t] : int(t);
    const int bit = NearestBit(diameter);
    if (bit != kNone)
        return bit;
    return mill && diameter > m_setup.m_dMill + kSlack ? m_nMillKey : kNone;
}

int CCutters::PathKey(size_t t) const
{
    const double width = m_reading.m_tools[t].m_dDiameter;
    if (width >= m_setup.m_dMill - m_setup.m_dBitTolerance - kSlack)
        return m_nMillKey;
    if (m_setup.m_vdBits.empty())
        return m_groupOf[t] >= 0 ? int(m_reading.m_tools.size()) + m_groupOf[t] : int(t);
    return NearestBit(width);
}

// Where a file position goes on the machine.
class CPlacement
{
public:
    CPlacement(const CExcellonReading& reading, const CMachineSetup& setup) : m_setup(setup)
    {
        m_dShiftX = setup.m_dOffsetX;
        m_dShiftY = setup.m_dOffsetY;
        CDrillPoint min, max;
        if (setup.m_bZeroStart && ReadingExtent(reading, min, max)) {
            m_dZeroX = -(setup.m_bMirror ? 2.0 * setup.m_dMirrorX - max.x : min.x);
            m_dZeroY = -min.y;
        }
    }

    CDrillPoint Place(const CDrillPoint& p) const
    {
        const double x = m_setup.m_bMirror ? 2.0 * m_setup.m_dMirrorX - p.x : p.x;
        return CDrillPoint(x + m_dZeroX + m_dShiftX, p.y + m_dZeroY + m_dShiftY);
    }
    // A mirror turns an arc's direction round.
    ECutMove Place(ECutMove move) const
    {
        if (!m_setup.m_bMirror || move == ECutMove::Line)
            return move;
        return move == ECutMove::ArcCW ? ECutMove::ArcCCW : ECutMove::ArcCW;
    }
    double ZeroX() const { return m_dZeroX; }
    double ZeroY() const { return m_dZeroY; }

private:
    const CMachineSetup& m_setup;
    double m_dZeroX = 0.0, m_dZeroY = 0.0, m_dShiftX = 0.0, m_dShiftY = 0.0;
};

bool WithinReach(const CDrillPoint& p)
{
    const double limit = GCodeLimits::kMaxPlacement;
    return std::fabs(p.x) <= limit && std::fabs(p.y) <= limit;
}

std::string BeyondReach(uint32_t line, const CDrillPoint& p)
{
    return LineOf(line) + ": a position at X" + FormatGCodeNumber(p.x, false) + " Y" + FormatGCodeNumber(p.y, false) +
           " mm on the machine lies beyond " + FormatGCodeNumber(GCodeLimits::kMaxPlacement / 1000.0, false) +
           " m of its origin";
}

// Builds the blocks, feature by feature in file order.
class CPlanBuilder
{
public:
    CPlanBuilder(const CExcellonReading& reading, const CCutters& cutters, const CPlacement& placement,
                 CMachinePlan& plan)
        : m_reading(reading), m_cutters(cutters), m_placement(placement), m_plan(plan)
    {
        m_blockOfKey.assign(size_t(cutters.MillKey()) + 1, -1);
    }

    bool AddHole(const CFileHole& hole, int key, std::string& problem);
    bool AddPath(CCutPath path, int32_t tool, int key, std::string& problem);

private:
    size_t Block(int key, uint32_t line);
    void Visit(CMachineBlock& block, const CDrillPoint& p);
    bool PlaceSegment(CCutSegment& segment, const CDrillPoint& from, uint32_t line, std::string& problem) const;

    const CExcellonReading& m_reading;
    const CCutters& m_cutters;
    const CPlacement& m_placement;
    CMachinePlan& m_plan;
    std::vector<int> m_blockOfKey;
    std::vector<bool> m_visited; // per block: a position seen

public:
    std::vector<int> m_keys;                 // per block: its cutter's key
    std::vector<std::vector<char>> m_serves; // per block and file tool: cuts some of it
};

size_t CPlanBuilder::Block(int key, uint32_t line)
{
    int& block = m_blockOfKey[size_t(key)];
    if (block < 0) {
        block = int(m_plan.m_blocks.size());
        CMachineBlock made;
        made.m_dDiameter = m_cutters.Diameter(key);
        made.m_bMill = key == m_cutters.MillKey();
        made.m_nTool = key; // numbered once the order is known
        made.m_nFirstLine = line;
        m_plan.m_blocks.push_back(made);
        m_plan.m_holes.AddTool(CDrillTool(key, made.m_dDiameter));
        m_visited.push_back(false);
        m_keys.push_back(key);
        m_serves.emplace_back(m_reading.m_tools.size(), 0);
    }
    return size_t(block);
}

void CPlanBuilder::Visit(CMachineBlock& block, const CDrillPoint& p)
{
    const size_t b = size_t(&block - m_plan.m_blocks.data());
    if (!m_visited[b]) {
        m_visited[b] = true;
        block.m_ptFileFirst = p;
    } else {
        block.m_dFileTravel += block.m_ptFileLast.Distance(p);
    }
    block.m_ptFileLast = p;
}

bool CPlanBuilder::AddHole(const CFileHole& hole, int key, std::string& problem)
{
    const CDrillPoint p = m_placement.Place(CDrillPoint(hole.m_dX, hole.m_dY));
    if (!WithinReach(p)) {
        problem = BeyondReach(hole.m_nLine, p);
        return false;
    }
    const size_t b = Block(key, hole.m_nLine);
    m_serves[b][size_t(hole.m_nTool)] = 1;
    m_plan.m_holes.GetTool(int(b))->Add(p);
    CMachineBlock& block = m_plan.m_blocks[b];
    if (block.m_bMill)
        block.m_vdMilled.push_back(m_reading.m_tools[size_t(hole.m_nTool)].m_dDiameter);
    Visit(block, p);
    return true;
}

bool CPlanBuilder::PlaceSegment(CCutSegment& segment, const CDrillPoint& from, uint32_t line,
                                std::string& problem) const
{
    if (!WithinReach(segment.m_ptEnd)) {
        problem = BeyondReach(line, segment.m_ptEnd);
        return false;
    }
    if (segment.m_move == ECutMove::Line)
        return true;
    const CDrillPoint& c = segment.m_ptCentre;
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
        problem = LineOf(line) + ": an arc without its centre (I and J, or a radius A of at least half the chord)";
        return false;
    }
    if (!WithinReach(c)) {
        problem = BeyondReach(line, c);
        return false;
    }
    const double r0 = std::hypot(from.x - c.x, from.y - c.y),
                 r1 = std::hypot(segment.m_ptEnd.x - c.x, segment.m_ptEnd.y - c.y);
    if (!(r0 > kSlack) || std::fabs(r0 - r1) > kArcMismatch) {
        problem = LineOf(line) + ": the arc's end lies " + FormatC("%.4f", std::fabs(r0 - r1)) +
                  " mm off the circle through its start";
        return false;
    }
    return true;
}

bool CPlanBuilder::AddPath(CCutPath path, int32_t tool, int key, std::string& problem)
{
    path.m_ptStart = m_placement.Place(path.m_ptStart);
    if (!WithinReach(path.m_ptStart)) {
        problem = BeyondReach(path.m_nLine, path.m_ptStart);
        return false;
    }
    CDrillPoint from = path.m_ptStart;
    for (CCutSegment& s : path.m_segments) {
        s.m_move = m_placement.Place(s.m_move);
        s.m_ptEnd = m_placement.Place(s.m_ptEnd);
        if (s.m_move != ECutMove::Line)
            s.m_ptCentre = m_placement.Place(s.m_ptCentre);
        if (!PlaceSegment(s, from, s.m_nLine, problem))
            return false;
        from = s.m_ptEnd;
    }
    const size_t b = Block(key, path.m_nLine);
    m_serves[b][size_t(tool)] = 1;
    CMachineBlock& block = m_plan.m_blocks[b];
    Visit(block, path.m_ptStart);
    for (const CCutSegment& s : path.m_segments)
        Visit(block, s.m_ptEnd);
    block.m_paths.push_back(std::move(path));
    return true;
}

// The file's slot or route as a path of its centre line.
CCutPath SlotPath(const CFileSlot& slot, double width)
{
    CCutPath path;
    path.m_ptStart = slot.m_ptStart;
    path.m_segments.push_back({ECutMove::Line, slot.m_ptEnd, CDrillPoint(), slot.m_nLine});
    path.m_dWidth = width;
    path.m_nLine = slot.m_nLine;
    path.m_bSlot = true;
    return path;
}

CCutPath RoutePath(const CExcellonReading& reading, const CFileRoute& route, double width)
{
    const CRoutePoint* points = reading.m_routePoints.data() + route.m_nFirstPoint;
    CCutPath path;
    path.m_ptStart = points[0].m_pt;
    path.m_nLine = points[0].m_nLine;
    path.m_dWidth = width;
    for (uint32_t i = 1; i < route.m_nPointCount; ++i) {
        const CRoutePoint& p = points[i];
        const ECutMove move = p.m_move == ERouteMove::Line    ? ECutMove::Line
                              : p.m_move == ERouteMove::ArcCW ? ECutMove::ArcCW
                                                              : ECutMove::ArcCCW;
        path.m_segments.push_back({move, p.m_pt, p.m_ptCentre, p.m_nLine});
    }
    return path;
}

std::string ToolText(const CFileTool& tool)
{
    return "T" + std::to_string(tool.m_nNumber) + " " + Mm(tool.m_dDiameter);
}

// What no cutter fits, as the refusal names it.
class CUnfit
{
public:
    void Add(size_t t)
    {
        if (std::find(m_tools.begin(), m_tools.end(), t) == m_tools.end())
            m_tools.push_back(t);
    }
    bool Any() const { return !m_tools.empty(); }
    std::string Describe(const CExcellonReading& reading, const CMachineSetup& setup) const
    {
        std::string names;
        for (size_t t : m_tools)
            names += (names.empty() ? "" : ", ") + ToolText(reading.m_tools[t]) + " (" +
                     Plural(reading.m_tools[t].m_nHoles, "hole", "holes") + ")";
        std::string text = "no bit within " + FormatGCodeNumber(setup.m_dBitTolerance, false) + " mm drills " + names;
        if (setup.m_dMill > 0.0)
            return text + ", and the " + Mm(setup.m_dMill) + " mill is not smaller";
        return text + ": give a bit of that size in --bits, or --mill D to mill them";
    }

private:
    std::vector<size_t> m_tools;
};

// The header's lines for what is not cut.
void NoteLeftOut(const CExcellonReading& reading, const std::vector<bool>& chosen, bool milling, CMachinePlan& plan)
{
    std::vector<std::string> lines;
    auto toolName = [&](int32_t t) {
        return t < 0 ? std::string("without a tool") : ToolText(reading.m_tools[size_t(t)]);
    };
    auto at = [](const CDrillPoint& p) {
        return "X" + FormatGCodeNumber(p.x, false) + " Y" + FormatGCodeNumber(p.y, false);
    };
    for (const CFileSlot& slot : reading.m_slots) {
        if (milling && slot.m_nTool >= 0 && chosen[size_t(slot.m_nTool)])
            continue;
        lines.push_back("slot " + toolName(slot.m_nTool) + " from " + at(slot.m_ptStart) + " to " + at(slot.m_ptEnd) +
                        ", " + LineOf(slot.m_nLine));
        ++plan.m_nSlotsLeftOut;
    }
    for (const CFileRoute& route : reading.m_routes) {
        if (!route.m_bCut || route.m_nPointCount == 0 ||
            (milling && route.m_nTool >= 0 && chosen[size_t(route.m_nTool)]))
            continue;
        const CRoutePoint& first = reading.m_routePoints[route.m_nFirstPoint];
        lines.push_back("route " + toolName(route.m_nTool) + " of " + std::to_string(route.m_nPointCount) +
                        " points from " + at(first.m_pt) + ", " + LineOf(first.m_nLine));
        ++plan.m_nRoutesLeftOut;
    }
    if (lines.empty())
        return;
    plan.m_notes.push_back(std::string(milling ? "left out" : "left out, to be milled") + "; file coordinates in mm:");
    plan.m_notes.insert(plan.m_notes.end(), lines.begin(), lines.end());
}

void NoteNotDrilled(const CExcellonReading& reading, const std::vector<bool>& chosen, CMachinePlan& plan)
{
    // Holes without a tool reach the plan only as left out: with every tool
    // chosen they are refused, and a list never names them.
    int64_t without = 0;
    for (const CFileHole& hole : reading.m_holes)
        without += hole.m_nTool < 0;
    for (size_t t = 0; t < reading.m_tools.size(); ++t) {
        const CFileTool& tool = reading.m_tools[t];
        if (!chosen[t] && tool.m_nHoles > 0) {
            plan.m_notes.push_back("not drilled: " + ToolText(tool) + ", " + Plural(tool.m_nHoles, "hole", "holes"));
            plan.m_nHolesLeftOut += tool.m_nHoles;
        }
    }
    if (without > 0) {
        plan.m_notes.push_back("not drilled: " + Plural(without, "hole", "holes") + " without a tool");
        plan.m_nHolesLeftOut += without;
    }
}

// Blocks in the setup's order, the mill last; the holes' tools and the
// builder's records follow.
void OrderBlocks(const CMachineSetup& setup, CMachinePlan& plan, CPlanBuilder& built)
{
    std::vector<size_t> order(plan.m_blocks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto& blocks = plan.m_blocks;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CMachineBlock &x = blocks[a], &y = blocks[b];
        if (x.m_bMill != y.m_bMill)
            return y.m_bMill;
        if (setup.m_order != EBlockOrder::File && x.m_dDiameter != y.m_dDiameter)
            return setup.m_order == EBlockOrder::SmallFirst ? x.m_dDiameter < y.m_dDiameter
                                                            : x.m_dDiameter > y.m_dDiameter;
        return x.m_nFirstLine < y.m_nFirstLine;
    });
    std::vector<CMachineBlock> sorted;
    std::vector<int> keys;
    std::vector<std::vector<char>> serves;
    CDrillData holes;
    for (size_t i : order) {
        sorted.push_back(std::move(plan.m_blocks[i]));
        keys.push_back(built.m_keys[i]);
        serves.push_back(std::move(built.m_serves[i]));
        CDrillTool& from = *plan.m_holes.GetTool(int(i));
        holes.GetTool(holes.AddTool(CDrillTool(from.m_nNumber, from.m_dDiameter)))->SwapContent(from);
    }
    plan.m_blocks.swap(sorted);
    built.m_keys.swap(keys);
    built.m_serves.swap(serves);
    plan.m_holes.Clear();
    plan.m_holes.SwapContent(holes);
}

// Numbers, members and notes: with bits the bit's place in the list; else
// the file tool's, a group's first member's, a changer's T0 the one above
// the file's highest; the mill the one after all.
void NameBlocks(const CExcellonReading& reading, const CMachineSetup& setup, const CCutters& cutters,
                const CPlanBuilder& built, CMachinePlan& plan)
{
    int32_t highest = 0;
    for (const CFileTool& tool : reading.m_tools)
        highest = std::max(highest, tool.m_nNumber);
    int32_t used = highest;
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        CMachineBlock& block = plan.m_blocks[b];
        const int key = built.m_keys[b];
        size_t first = SIZE_MAX;
        for (size_t t = 0; t < reading.m_tools.size(); ++t) {
            if (!built.m_serves[b][t])
                continue;
            first = std::min(first, t);
            block.m_strServes += (block.m_strServes.empty() ? "" : ", ") + ToolText(reading.m_tools[t]);
        }
        if (block.m_bMill)
            continue;
        if (!setup.m_vdBits.empty())
            block.m_nTool = key + 1;
        else
            block.m_nTool = reading.m_tools[first].m_nNumber;
        if (setup.m_vdBits.empty() && block.m_nTool == 0 && setup.m_bToolChanger) {
            block.m_nTool = highest + 1;
            plan.m_notes.push_back("the file's T0 is T" + std::to_string(block.m_nTool) +
                                   " here: T0 M6 would unload the spindle");
        }
        if (cutters.IsGroupKey(key))
            plan.m_notes.push_back("one " + Mm(block.m_dDiameter) + " bit as T" + std::to_string(block.m_nTool) +
                                   " drills " + block.m_strServes);
        used = std::max(used, block.m_nTool);
    }
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        CMachineBlock& block = plan.m_blocks[b];
        if (block.m_bMill)
            block.m_nTool = setup.m_vdBits.empty() ? used + 1 : int32_t(setup.m_vdBits.size()) + 1;
        plan.m_holes.GetTool(int(b))->m_nNumber = block.m_nTool;
    }
}

// Calls visit(kind, index) for the holes (0), slots (1) and routes (2) of
// the reading in file order.
template <class Visit> bool ForEachFeature(const CExcellonReading& reading, Visit&& visit)
{
    size_t h = 0, s = 0, r = 0;
    const uint32_t kEnd = UINT32_MAX;
    for (;;) {
        const uint32_t hl = h < reading.m_holes.size() ? reading.m_holes[h].m_nLine : kEnd;
        const uint32_t sl = s < reading.m_slots.size() ? reading.m_slots[s].m_nLine : kEnd;
        const uint32_t rl = r < reading.m_routes.size() && reading.m_routes[r].m_nPointCount > 0
                                ? reading.m_routePoints[reading.m_routes[r].m_nFirstPoint].m_nLine
                                : (r < reading.m_routes.size() ? 0 : kEnd);
        if (hl == kEnd && sl == kEnd && rl == kEnd)
            return true;
        bool ok;
        if (hl <= sl && hl <= rl)
            ok = visit(0, h++);
        else if (sl <= rl)
            ok = visit(1, s++);
        else
            ok = visit(2, r++);
        if (!ok)
            return false;
    }
}

} // namespace

bool CToolPattern::Matches(int32_t number, double diameter) const
{
    if (m_bNumber)
        return number == m_nNumber;
    return number >= 0 && diameter >= m_dMin && diameter <= m_dMax;
}

bool ParseToolPatterns(std::string_view text, std::vector<CToolPattern>& patterns, std::string& problem)
{
    patterns.clear();
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const std::string_view entry = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (entry.empty()) {
            problem = "an empty entry in '" + std::string(text) + "'";
            return false;
        }
        CToolPattern pattern;
        if (!ParsePattern(entry, pattern, problem))
            return false;
        patterns.push_back(pattern);
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

bool ParseOneBit(std::string_view text, COneBitGroup& group, std::string& problem)
{
    group = COneBitGroup();
    group.m_strText = std::string(text);
    const size_t colon = text.find(':');
    const std::string_view diameter = text.substr(0, colon);
    const CSettingRange& range = GCodeLimits::kBitDiameter;
    if (!ParseNumberText(diameter, group.m_dDiameter) || !(group.m_dDiameter >= range.m_dMin) ||
        !(group.m_dDiameter <= range.m_dMax)) {
        problem = "'" + group.m_strText + "' needs a bit diameter from " + FormatGCodeNumber(range.m_dMin, false) +
                  " to " + FormatGCodeNumber(range.m_dMax, false) + " mm first, as in 0.8 or 0.8:T1,T2";
        return false;
    }
    if (colon == std::string_view::npos)
        return true;
    return ParseToolPatterns(text.substr(colon + 1), group.m_patterns, problem);
}

bool ParseBits(std::string_view text, std::vector<double>& bits, std::string& problem)
{
    bits.clear();
    const CSettingRange& range = GCodeLimits::kBitDiameter;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const std::string_view entry = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        double bit = 0.0;
        if (!ParseNumberText(entry, bit) || !(bit >= range.m_dMin) || !(bit <= range.m_dMax)) {
            problem = "'" + std::string(entry) + "' is no bit diameter from " + FormatGCodeNumber(range.m_dMin, false) +
                      " to " + FormatGCodeNumber(range.m_dMax, false) + " mm";
            return false;
        }
        if (std::find(bits.begin(), bits.end(), bit) != bits.end()) {
            problem = "the " + std::string(entry) + " mm bit is listed twice";
            return false;
        }
        bits.push_back(bit);
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

bool PlanMachineJob(const CExcellonReading& reading, const CMachineSetup& setup, CMachinePlan& result,
                    std::string& problem)
{
    std::vector<bool> chosen;
    std::vector<int> groupOf;
    if (!ChooseTools(reading, setup, chosen, problem) || !GroupTools(reading, setup, chosen, groupOf, problem))
        return false;
    const bool milling = setup.m_dMill > 0.0;
    const CCutters cutters(reading, setup, chosen, groupOf);
    CUnfit unfit;
    std::vector<int> holeKeys(reading.m_tools.size(), kNone), pathKeys(reading.m_tools.size(), kNone);
    for (size_t t = 0; t < reading.m_tools.size(); ++t) {
        if (!chosen[t])
            continue;
        holeKeys[t] = cutters.HoleKey(t);
        if (holeKeys[t] == kNone && reading.m_tools[t].m_nHoles > 0)
            unfit.Add(t);
        if (milling)
            pathKeys[t] = cutters.PathKey(t);
    }
    if (unfit.Any()) {
        problem = unfit.Describe(reading, setup);
        return false;
    }

    CMachinePlan plan;
    const CPlacement placement(reading, setup);
    if (setup.m_bZeroStart)
        plan.m_notes.push_back("the board moved by X" + FormatGCodeNumber(placement.ZeroX(), false) + " Y" +
                               FormatGCodeNumber(placement.ZeroY(), false) + " mm to start at X0 Y0 (--zero-start)");
    NoteLeftOut(reading, chosen, milling, plan);
    NoteNotDrilled(reading, chosen, plan);
    CPlanBuilder builder(reading, cutters, placement, plan);
    // A path no cutter fits, or one of a tool the file never selected.
    auto pathKey = [&](int32_t tool, uint32_t line, int& key) {
        key = tool >= 0 ? pathKeys[size_t(tool)] : kNone;
        if (key != kNone)
            return true;
        const double width = tool >= 0 ? reading.m_tools[size_t(tool)].m_dDiameter : 0.0;
        problem = LineOf(line) + (tool < 0 ? ": a cut before the file selects a tool, so its width is not known"
                                           : ": no cutter for the " + Mm(width) + " wide cut: no bit within " +
                                                 FormatGCodeNumber(setup.m_dBitTolerance, false) + " mm, and the " +
                                                 Mm(setup.m_dMill) + " mill is wider");
        return false;
    };
    const bool built = ForEachFeature(reading, [&](int kind, size_t i) {
        if (kind == 0) {
            const CFileHole& hole = reading.m_holes[i];
            if (hole.m_nTool < 0 || !chosen[size_t(hole.m_nTool)])
                return true;
            return builder.AddHole(hole, holeKeys[size_t(hole.m_nTool)], problem);
        }
        if (!milling)
            return true;
        int key = kNone;
        if (kind == 1) {
            const CFileSlot& slot = reading.m_slots[i];
            if (slot.m_nTool >= 0 && !chosen[size_t(slot.m_nTool)])
                return true;
            if (!pathKey(slot.m_nTool, slot.m_nLine, key))
                return false;
            return builder.AddPath(SlotPath(slot, reading.m_tools[size_t(slot.m_nTool)].m_dDiameter), slot.m_nTool, key,
                                   problem);
        }
        const CFileRoute& route = reading.m_routes[i];
        if (!route.m_bCut || route.m_nPointCount == 0 || (route.m_nTool >= 0 && !chosen[size_t(route.m_nTool)]))
            return true;
        if (!pathKey(route.m_nTool, reading.m_routePoints[route.m_nFirstPoint].m_nLine, key))
            return false;
        return builder.AddPath(RoutePath(reading, route, reading.m_tools[size_t(route.m_nTool)].m_dDiameter),
                               route.m_nTool, key, problem);
    });
    if (!built)
        return false;
    if (plan.m_blocks.empty()) {
        problem = milling ? "nothing to cut" : "no holes to drill";
        return false;
    }
    OrderBlocks(setup, plan, builder);
    NameBlocks(reading, setup, cutters, builder, plan);
    plan.m_holes.ComputeBounds();
    result.Swap(plan);
    return true;
}

void CMachinePlan::Swap(CMachinePlan& other)
{
    m_holes.SwapContent(other.m_holes);
    m_blocks.swap(other.m_blocks);
    m_notes.swap(other.m_notes);
    std::swap(m_nSlotsLeftOut, other.m_nSlotsLeftOut);
    std::swap(m_nRoutesLeftOut, other.m_nRoutesLeftOut);
    std::swap(m_nHolesLeftOut, other.m_nHolesLeftOut);
}

void PlanOfHoles(const CDrillData& job, CMachinePlan& result)
{
    CMachinePlan plan;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() == 0)
            continue;
        plan.m_holes.AddTool(tool);
        CMachineBlock block;
        block.m_nTool = tool.m_nNumber;
        block.m_dDiameter = tool.m_dDiameter;
        block.m_ptFileFirst = tool.GetAt(0);
        block.m_ptFileLast = tool.GetAt(tool.GetSize() - 1);
        for (int j = 1; j < tool.GetSize(); ++j)
            block.m_dFileTravel += tool.GetAt(j - 1).Distance(tool.GetAt(j));
        plan.m_blocks.push_back(block);
    }
    plan.m_holes.ComputeBounds();
    result.Swap(plan);
}

double PlanTravel(const CMachinePlan& plan, bool fileOrder, const std::vector<size_t>& blocks)
{
    CDrillPoint at(0.0, 0.0);
    double travel = 0.0;
    auto go = [&](const CDrillPoint& p) {
        travel += at.Distance(p);
        at = p;
    };
    for (size_t i = 0; i < (blocks.empty() ? plan.m_blocks.size() : blocks.size()); ++i) {
        const size_t b = blocks.empty() ? i : blocks[i];
        const CMachineBlock& block = plan.m_blocks[b];
        if (fileOrder) {
            go(block.m_ptFileFirst);
            travel += block.m_dFileTravel;
            at = block.m_ptFileLast;
            continue;
        }
        const CDrillTool& holes = *plan.m_holes.GetTool(int(b));
        for (int j = 0; j < holes.GetSize(); ++j)
            go(holes.GetAt(j));
        for (const CCutPath& path : block.m_paths) {
            go(path.m_ptStart);
            for (const CCutSegment& s : path.m_segments)
                go(s.m_ptEnd);
        }
    }
    return travel;
}

void FollowHoleOrders(CMachinePlan& plan, const std::vector<std::vector<int>>& orders)
{
    for (size_t b = 0; b < plan.m_blocks.size() && b < orders.size(); ++b) {
        std::vector<double>& milled = plan.m_blocks[b].m_vdMilled;
        if (milled.empty())
            continue;
        std::vector<double> ordered(milled.size());
        for (size_t i = 0; i < orders[b].size(); ++i)
            ordered[i] = milled[size_t(orders[b][i])];
        milled.swap(ordered);
    }
}

void OrderPlanGreedy(CMachinePlan& plan, std::atomic<int64_t>* placed, std::vector<std::vector<int>>* wanted)
{
    CDrillPoint reference(0.0, 0.0);
    std::vector<std::vector<int>> orders(plan.m_blocks.size());
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        const CMachineBlock& block = plan.m_blocks[b];
        const bool ordered = wanted || !block.m_vdMilled.empty();
        OptimizeTool(*plan.m_holes.GetTool(int(b)), reference, ordered ? &orders[b] : nullptr, placed);
        if (!block.m_paths.empty()) {
            const CCutPath& last = block.m_paths.back();
            reference = last.m_segments.empty() ? last.m_ptStart : last.m_segments.back().m_ptEnd;
        }
    }
    FollowHoleOrders(plan, orders);
    if (wanted)
        *wanted = std::move(orders);
}
