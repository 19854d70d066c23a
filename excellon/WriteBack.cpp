#include "excellon/WriteBack.h"

#include <algorithm>
#include <utility>

#include "model/DrillReader.h"
#include "path/Optimizer.h"
#include "path/ShorterOrder.h"
#include "platform/Numbers.h"

namespace {

const uint32_t kNoLine = UINT32_MAX;
// A construct is quoted in messages up to this many characters.
const size_t kMaxQuote = 40;

std::string Quoted(const CExcellonReading& reading, uint32_t line)
{
    // A line of a comment alone (;FILE_FORMAT=4:4) is quoted whole.
    std::string_view code = reading.CodeText(line);
    if (code.empty())
        code = reading.LineText(line);
    if (code.size() <= kMaxQuote)
        return "'" + std::string(code) + "'";
    return "'" + std::string(code.substr(0, kMaxQuote)) + "...'";
}

bool OnLine(const CExcellonReading& reading, const CTextSpan& span, uint32_t line)
{
    const uint64_t begin = reading.m_lineStarts[line];
    return span.HasText() && span.m_nBegin >= begin && span.m_nBegin < begin + reading.LineText(line).size();
}

// The positions that stand on each line, line by line in file order: the
// reading keeps holes, slots and route points each in file order, so one
// cursor into each follows them.
class CLineEvents
{
public:
    explicit CLineEvents(const CExcellonReading& reading) : m_reading(reading) {}

    // Moves to the next line, which must be `line`: every line is visited in turn.
    void Visit(uint32_t line)
    {
        m_nLine = line;
        m_nHole = Advance(m_nHoleEnd, m_reading.m_holes);
        m_nSlot = Advance(m_nSlotEnd, m_reading.m_slots);
        m_nPoint = Advance(m_nPointEnd, m_reading.m_routePoints);
    }

    bool Any() const { return m_nHole < m_nHoleEnd || m_nSlot < m_nSlotEnd || m_nPoint < m_nPointEnd; }
    bool HasHole() const { return m_nHole < m_nHoleEnd; }

    uint32_t m_nLine = 0;
    uint32_t m_nHole = 0, m_nHoleEnd = 0;   // holes of the line: [m_nHole, m_nHoleEnd)
    uint32_t m_nSlot = 0, m_nSlotEnd = 0;   // its slot
    uint32_t m_nPoint = 0, m_nPointEnd = 0; // its route points

private:
    template <class T> uint32_t Advance(uint32_t& end, const std::vector<T>& items) const
    {
        const uint32_t begin = end;
        while (end < items.size() && items[end].m_nLine == m_nLine)
            ++end;
        return begin;
    }

    const CExcellonReading& m_reading;
};

// The tool selected at each line, lines visited in increasing order.
class CSelectedTool
{
public:
    explicit CSelectedTool(const std::vector<CToolSelection>& selections) : m_selections(selections) {}

    int32_t At(uint32_t line)
    {
        while (m_nNext < m_selections.size() && m_selections[m_nNext].m_nLine <= line)
            m_nTool = m_selections[m_nNext++].m_nTool;
        return m_nTool;
    }

private:
    const std::vector<CToolSelection>& m_selections;
    size_t m_nNext = 0;
    int32_t m_nTool = -1;
};

// The last position before the line being visited: a hole (its index), or
// something else (a slot's end, a route point), or nothing yet.
struct CLastPosition {
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kOther = UINT32_MAX - 1;
    uint32_t m_nHole = kNone;
    uint32_t m_nLine = kNoLine;

    void After(const CLineEvents& events)
    {
        if (!events.Any())
            return;
        m_nHole = events.HasHole() ? events.m_nHoleEnd - 1 : kOther;
        m_nLine = events.m_nLine;
    }
    bool IsHole() const { return m_nHole < kOther; }
};

class CPlanner
{
public:
    CPlanner(const CExcellonReading& reading, EGeometry geometry, CWriteBack& plan)
        : m_r(reading), m_geometry(geometry), m_plan(plan), m_state(reading.m_holes.size(), EHole::Movable)
    {}

    void Run()
    {
        FindRefusal();
        if (m_nRefusalLine != kNoLine) {
            m_plan.m_nErrorLine = int32_t(m_nRefusalLine);
            m_plan.m_strError = m_strRefusal;
            return;
        }
        m_plan.m_geometry = m_geometry;
        FixHolesThatCannotMove();
        PinHolesThatFixedLinesStartFrom();
        MarkRewrittenLines();
        BuildPathAndBlocks();
    }

private:
    // What becomes of a hole in the write-back.
    enum class EHole : uint8_t {
        Movable, // on a plain hole line that both texts give: in a block
        Pinned,  // movable, but a line after it starts from it: stays, written with both texts
        Fixed,   // on a line that stays as it is
    };

    void Refuse(uint32_t line, const std::string& why)
    {
        if (line < m_nRefusalLine) {
            m_nRefusalLine = line;
            m_strRefusal = why;
        }
    }

    // The tool of the line's positions: the hole's, the slot's, or the one
    // selected for a route.
    int32_t ToolOf(const CLineEvents& events, int32_t selected) const
    {
        if (events.HasHole())
            return m_r.m_holes[events.m_nHole].m_nTool;
        if (events.m_nSlot < events.m_nSlotEnd)
            return m_r.m_slots[events.m_nSlot].m_nTool;
        return selected;
    }

    // The first line with a position: a hole, a slot or a route point.
    uint32_t FirstPositionLine() const
    {
        uint32_t line = kNoLine;
        if (!m_r.m_holes.empty())
            line = std::min(line, m_r.m_holes.front().m_nLine);
        if (!m_r.m_slots.empty())
            line = std::min(line, m_r.m_slots.front().m_nLine);
        if (!m_r.m_routePoints.empty())
            line = std::min(line, m_r.m_routePoints.front().m_nLine);
        return line;
    }

    // A change before the first position (after tool diameters, say) moves
    // no hole across it.
    void CheckFormatChanges()
    {
        const std::vector<CFormatChange>& formats = m_r.m_formats;
        const uint32_t first = FirstPositionLine();
        for (size_t i = 1; i < formats.size(); ++i)
            if (formats[i].m_nLine > first && !formats[i - 1].m_format.SameValues(formats[i].m_format)) {
                const uint32_t line = formats[i].m_nLine;
                Refuse(line, Quoted(m_r, line) + " changes the units or the number format after the first "
                                                 "hole, and a moved hole would be read in the other one; "
                                                 "export the file in one format");
                return;
            }
    }

    // The refusals; the first in file order counts.
    void FindRefusal()
    {
        CheckFormatChanges();
        CLineEvents events(m_r);
        CSelectedTool selected(m_r.m_selections);
        uint32_t incremental = kNoLine; // the line that set incremental mode
        for (uint32_t line = 0; line < m_r.LineCount() && line < m_nRefusalLine; ++line) {
            events.Visit(line);
            const int32_t tool = ToolOf(events, selected.At(line));
            const uint8_t flags = m_r.m_lineFlags[line];
            if ((flags & kSetsIncremental) && incremental == kNoLine)
                incremental = line;
            else if (flags & kSetsAbsolute)
                incremental = kNoLine;
            if (!events.Any())
                continue;
            if (incremental != kNoLine)
                Refuse(incremental, Quoted(m_r, incremental) +
                                        " sets incremental coordinates, where a moved hole would move "
                                        "every hole after it; export the file with absolute coordinates");
            if (tool < 0)
                Refuse(line, Quoted(m_r, line) + " comes with no tool selected; export the file with its "
                                                 "tool selections (T<n> before the holes of each tool)");
        }
    }

    // The line that holds a text.
    uint32_t LineWith(const CTextSpan& span) const
    {
        const auto after = std::upper_bound(m_r.m_lineStarts.begin(), m_r.m_lineStarts.end(), span.m_nBegin);
        return uint32_t(after - m_r.m_lineStarts.begin()) - 1;
    }

    // Holes of lines other than plain hole lines, those whose X or Y no
    // number of the file states (a repeat's step, an axis never set), and
    // those whose line omits a coordinate last stated before a repeat (which
    // it did not step, but no reader of the texts alone can tell): they stay
    // with their lines, as they are.
    void FixHolesThatCannotMove()
    {
        std::vector<uint32_t> repeatsBefore(m_r.LineCount() + 1, 0); // repeat lines before each line
        for (uint32_t line = 0; line < m_r.LineCount(); ++line)
            repeatsBefore[line + 1] = repeatsBefore[line] + (m_r.m_lineKinds[line] == ELineKind::Repeat ? 1 : 0);
        for (uint32_t h = 0; h < m_r.m_holes.size(); ++h) {
            const CFileHole& hole = m_r.m_holes[h];
            bool fixed = m_r.m_lineKinds[hole.m_nLine] != ELineKind::Hole;
            for (const CTextSpan& span : {hole.XText(), hole.YText()})
                fixed = fixed || !span.HasText() ||
                        (!OnLine(m_r, span, hole.m_nLine) &&
                         repeatsBefore[hole.m_nLine] != repeatsBefore[LineWith(span) + 1]);
            if (fixed)
                m_state[h] = EHole::Fixed;
        }
    }

    // True when the line's positions start from the position before it: a
    // line that does not state both coordinates of its first position (a
    // repeat steps from the hole before it; M15 cuts from where the tool
    // stands).
    bool StartsFromBefore(const CLineEvents& events) const
    {
        const uint8_t both = kStatesX | kStatesY;
        return (m_r.m_lineFlags[events.m_nLine] & both) != both;
    }

    // A line that stays and starts from the position before it keeps that
    // position: a movable hole there is pinned.
    void PinHolesThatFixedLinesStartFrom()
    {
        CLineEvents events(m_r);
        CLastPosition last;
        for (uint32_t line = 0; line < m_r.LineCount(); ++line) {
            events.Visit(line);
            if (!events.Any())
                continue;
            const bool stays = !events.HasHole() || m_state[events.m_nHole] == EHole::Fixed;
            if (stays && last.IsHole() && m_state[last.m_nHole] == EHole::Movable && StartsFromBefore(events))
                m_state[last.m_nHole] = EHole::Pinned;
            last.After(events);
        }
    }

    void MarkRewrittenLines()
    {
        m_plan.m_vbRewritten.assign(m_r.m_holes.size(), false);
        for (uint32_t h = 0; h < m_r.m_holes.size(); ++h)
            m_plan.m_vbRewritten[h] = m_state[h] != EHole::Fixed;
    }

    CDrillPoint HolePosition(const CFileHole& hole, const CDrillPoint& window) const
    {
        if (m_geometry == EGeometry::File)
            return CDrillPoint(hole.m_dX, hole.m_dY);
        const CTextSpan x = hole.XText(), y = hole.YText();
        if (!x.HasText() || !y.HasText())
            return window;
        return CDrillPoint(ParseDecimal(m_r.Text(x)) * 0.001, ParseDecimal(m_r.Text(y)) * 0.001);
    }

    void CloseBlock(CHoleBlock& block)
    {
        if (block.m_nHoles >= 2)
            m_plan.m_blocks.push_back(block);
        block.m_nHoles = 0;
    }

    void BuildPathAndBlocks()
    {
        m_plan.m_path.reserve(m_r.m_holes.size() + 2 * m_r.m_slots.size() + m_r.m_routePoints.size());
        m_plan.m_holeOnLine.resize(m_r.m_holes.size());
        for (uint32_t h = 0; h < m_plan.m_holeOnLine.size(); ++h)
            m_plan.m_holeOnLine[h] = h;
        const bool window = m_geometry == EGeometry::Window;
        CDrillPoint windowPosition; // the window's current X and Y
        CLineEvents events(m_r);
        CHoleBlock block = {0, 0, 0};
        int32_t blockTool = -1;
        for (uint32_t line = 0; line < m_r.LineCount(); ++line) {
            events.Visit(line);
            if (window)
                ReadWindowCoordinates(m_r.LineText(line), windowPosition);
            const ELineKind kind = m_r.m_lineKinds[line];
            if (events.HasHole() && m_state[events.m_nHole] == EHole::Movable) {
                const int32_t tool = m_r.m_holes[events.m_nHole].m_nTool;
                if (block.m_nHoles == 0 || tool != blockTool) {
                    CloseBlock(block);
                    block = {events.m_nHole, 0, m_plan.m_path.size()};
                    blockTool = tool;
                }
                ++block.m_nHoles;
            } else if (!IsSpacing(kind)) {
                CloseBlock(block);
            }
            for (uint32_t h = events.m_nHole; h < events.m_nHoleEnd; ++h)
                m_plan.m_path.push_back(HolePosition(m_r.m_holes[h], windowPosition));
            for (uint32_t s = events.m_nSlot; s < events.m_nSlotEnd; ++s) {
                m_plan.m_path.push_back(window ? windowPosition : m_r.m_slots[s].m_ptStart);
                m_plan.m_path.push_back(window ? windowPosition : m_r.m_slots[s].m_ptEnd);
            }
            for (uint32_t p = events.m_nPoint; p < events.m_nPointEnd; ++p)
                m_plan.m_path.push_back(window ? windowPosition : m_r.m_routePoints[p].m_pt);
        }
        CloseBlock(block);
    }

    const CExcellonReading& m_r;
    const EGeometry m_geometry;
    CWriteBack& m_plan;
    std::vector<EHole> m_state; // per hole
    uint32_t m_nRefusalLine = kNoLine;
    std::string m_strRefusal;
};

// Puts the block's holes in `order`: line k receives the hole that stood
// on line order[k].
void ReorderHoles(CWriteBack& plan, const CHoleBlock& block, const std::vector<int>& order)
{
    uint32_t* holes = plan.m_holeOnLine.data() + block.m_nFirstHole;
    const std::vector<uint32_t> oldHoles(holes, holes + block.m_nHoles);
    for (uint32_t k = 0; k < block.m_nHoles; ++k)
        holes[k] = oldHoles[size_t(order[k])];
}

// Puts the block's holes in `order` and their positions on the path as the
// tool now holds them.
void Reorder(CWriteBack& plan, const CHoleBlock& block, const std::vector<int>& order, const CDrillTool& tool)
{
    ReorderHoles(plan, block, order);
    std::copy(tool.m_pData, tool.m_pData + block.m_nHoles, plan.m_path.begin() + std::ptrdiff_t(block.m_nFirstPoint));
}

CDrillTool BlockTool(const CWriteBack& plan, const CHoleBlock& block)
{
    CDrillTool tool;
    for (uint32_t k = 0; k < block.m_nHoles; ++k)
        tool.Add(plan.m_path[block.m_nFirstPoint + k]);
    return tool;
}

// What happens between two blocks, for the local search: the machine
// arrives at the first position and leaves from the last, so these two
// stand for all of them.
void AddFixedPart(const CWriteBack& plan, uint64_t begin, uint64_t end, CDrillData& job, std::vector<bool>& fixed)
{
    if (begin == end)
        return;
    CDrillTool part;
    part.Add(plan.m_path[begin]);
    if (end - begin > 1)
        part.Add(plan.m_path[end - 1]);
    job.AddTool(part);
    fixed.push_back(true);
}

} // namespace

void PlanWriteBack(const CExcellonReading& reading, EGeometry geometry, CWriteBack& plan)
{
    plan = CWriteBack();
    CPlanner(reading, geometry, plan).Run();
}

double PathTravel(const CWriteBack& plan)
{
    CDrillPoint at(0.0, 0.0);
    double travel = 0.0;
    for (const CDrillPoint p : plan.m_path) {
        travel += at.Distance(p);
        at = p;
    }
    return travel;
}

void KeepFileOrderWhereShorter(const CExcellonReading& reading, CWriteBack& plan)
{
    // A block's holes in the file's order: their own texts' places.
    auto filePosition = [&](uint32_t h) {
        const CFileHole& hole = reading.m_holes[h];
        if (plan.m_geometry == EGeometry::File)
            return CDrillPoint(hole.m_dX, hole.m_dY);
        return CDrillPoint(ParseDecimal(reading.Text(hole.XText())) * 0.001,
                           ParseDecimal(reading.Text(hole.YText())) * 0.001);
    };
    auto pathAt = [&](uint64_t k) { return CDrillPoint(plan.m_path[k]); };
    std::vector<CTwoOrders> runs;
    runs.reserve(plan.m_blocks.size());
    uint64_t end = 0; // of the previous block on the path
    for (const CHoleBlock& block : plan.m_blocks) {
        CTwoOrders run;
        const uint64_t first = block.m_nFirstPoint, last = first + block.m_nHoles - 1;
        run.m_ptMadeFirst = pathAt(first);
        run.m_ptMadeLast = pathAt(last);
        run.m_ptFileFirst = filePosition(block.m_nFirstHole);
        run.m_ptFileLast = filePosition(block.m_nFirstHole + block.m_nHoles - 1);
        CDrillPoint made = run.m_ptMadeFirst, file = run.m_ptFileFirst;
        for (uint32_t k = 1; k < block.m_nHoles; ++k) {
            const CDrillPoint nextMade = pathAt(first + k), nextFile = filePosition(block.m_nFirstHole + k);
            run.m_dMadeWithin += made.Distance(nextMade);
            run.m_dFileWithin += file.Distance(nextFile);
            made = nextMade;
            file = nextFile;
        }
        run.m_bFixedBefore = first > end;
        if (run.m_bFixedBefore) {
            run.m_ptFixedFirst = pathAt(end);
            run.m_ptFixedLast = pathAt(first - 1);
        }
        runs.push_back(run);
        end = last + 1;
    }
    const CDrillPoint afterLast = end < plan.m_path.size() ? pathAt(end) : CDrillPoint();
    const std::vector<bool> keep = ChooseFileOrders(runs, end < plan.m_path.size() ? &afterLast : nullptr);
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        CHoleBlock& block = plan.m_blocks[b];
        uint32_t* holes = plan.m_holeOnLine.data() + block.m_nFirstHole;
        bool moved = false;
        for (uint32_t k = 0; k < block.m_nHoles; ++k)
            moved |= holes[k] != block.m_nFirstHole + k;
        // A block already in the file's order stays as it was said to be.
        if (moved)
            block.m_bKeptInFileOrder = keep[b];
        if (!moved || !keep[b])
            continue;
        for (uint32_t k = 0; k < block.m_nHoles; ++k) {
            holes[k] = block.m_nFirstHole + k;
            plan.m_path[block.m_nFirstPoint + k] = filePosition(block.m_nFirstHole + k);
        }
    }
}

void OrderBlocksGreedy(CWriteBack& plan, std::atomic<int64_t>* pPlaced)
{
    std::vector<int> order;
    for (const CHoleBlock& block : plan.m_blocks) {
        CDrillPoint reference = block.m_nFirstPoint ? CDrillPoint(plan.m_path[block.m_nFirstPoint - 1]) : CDrillPoint();
        CDrillTool tool = BlockTool(plan, block);
        OptimizeTool(tool, reference, &order, pPlaced);
        Reorder(plan, block, order, tool);
    }
}

bool ImproveBlocks(CWriteBack& plan, const CImproveControl& control)
{
    // The search's job holds the blocks' positions. Where they are most of
    // the path, the path lets go of them meanwhile, so that they are not
    // held twice, and is put together again from the job and what lies
    // between the blocks, kept apart.
    uint64_t inBlocks = 0;
    for (const CHoleBlock& block : plan.m_blocks)
        inBlocks += block.m_nHoles;
    if (inBlocks == 0)
        return true;
    const bool apart = 2 * inBlocks > plan.m_path.size();
    CDrillData job;
    std::vector<bool> fixed;
    std::vector<int> toolOfBlock;
    std::vector<CPathPoint> between;
    const auto pathAt = [&](uint64_t k) { return plan.m_path.begin() + std::ptrdiff_t(k); };
    uint64_t at = 0;
    for (const CHoleBlock& block : plan.m_blocks) {
        AddFixedPart(plan, at, block.m_nFirstPoint, job, fixed);
        if (apart)
            between.insert(between.end(), pathAt(at), pathAt(block.m_nFirstPoint));
        const int t = job.AddTool(CDrillTool());
        CDrillTool& tool = *job.GetTool(t);
        for (uint32_t k = 0; k < block.m_nHoles; ++k)
            tool.Add(plan.m_path[block.m_nFirstPoint + k]);
        toolOfBlock.push_back(t);
        fixed.push_back(false);
        at = block.m_nFirstPoint + block.m_nHoles;
    }
    AddFixedPart(plan, at, plan.m_path.size(), job, fixed);
    const size_t positions = plan.m_path.size();
    if (apart) {
        between.insert(between.end(), pathAt(at), plan.m_path.end());
        std::vector<CPathPoint>().swap(plan.m_path);
    }

    CImproveControl blocks = control;
    blocks.m_vbFixed = std::move(fixed);
    std::vector<std::vector<int>> orders;
    const bool complete = ImproveOrder(job, blocks, &orders);
    if (!apart) {
        for (size_t b = 0; b < plan.m_blocks.size(); ++b)
            Reorder(plan, plan.m_blocks[b], orders[size_t(toolOfBlock[b])], *job.GetTool(toolOfBlock[b]));
        return complete;
    }
    plan.m_path.reserve(positions);
    auto taken = between.begin();
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        const CHoleBlock& block = plan.m_blocks[b];
        const auto before = std::ptrdiff_t(block.m_nFirstPoint - plan.m_path.size());
        plan.m_path.insert(plan.m_path.end(), taken, taken + before);
        taken += before;
        const CDrillTool& tool = *job.GetTool(toolOfBlock[b]);
        ReorderHoles(plan, block, orders[size_t(toolOfBlock[b])]);
        plan.m_path.insert(plan.m_path.end(), tool.m_pData, tool.m_pData + block.m_nHoles);
    }
    plan.m_path.insert(plan.m_path.end(), taken, between.end());
    return complete;
}

bool WriteBackPieces(const CExcellonReading& reading, const CWriteBack& plan,
                     const std::function<bool(std::string_view)>& append)
{
    const size_t kPiece = size_t(1) << 16;
    std::string text;
    text.reserve(2 * kPiece);
    CLineEvents events(reading);
    for (uint32_t line = 0; line < reading.LineCount(); ++line) {
        if (text.size() >= kPiece) {
            if (!append(EncodeFileText(reading.m_encoding, std::move(text))))
                return false;
            text.clear();
            text.reserve(2 * kPiece);
        }
        events.Visit(line);
        if (reading.m_lineKinds[line] != ELineKind::Hole || !plan.m_vbRewritten[events.m_nHole]) {
            text += reading.LineWithEnding(line);
            continue;
        }
        const CFileHole& hole = reading.m_holes[plan.m_holeOnLine[events.m_nHole]];
        const CTextSpan x = hole.XText(), y = hole.YText();
        const uint32_t own = hole.m_nLine;
        const std::string_view ownText = reading.LineText(own);
        const uint64_t ownStart = reading.m_lineStarts[own];
        if (x.m_nBegin == ownStart + 1 && y.m_nBegin == x.m_nBegin + x.m_nLength + 1) {
            // The commonest line: its own text is X<x>Y<y> and what follows.
            text += ownText;
        } else {
            // What followed the code on the hole's own line: after its last number.
            uint64_t codeEnd = 0;
            for (const CTextSpan& span : {x, y})
                if (OnLine(reading, span, own))
                    codeEnd = std::max(codeEnd, span.m_nBegin + span.m_nLength - ownStart);
            text += 'X';
            text += reading.Text(x);
            text += 'Y';
            text += reading.Text(y);
            text += ownText.substr(size_t(codeEnd));
        }
        text += reading.LineEnding(line);
    }
    text.append(reading.m_bytes.Data() + reading.m_nTextEnd, reading.m_bytes.Size() - reading.m_nTextEnd);
    // UTF-16 goes back as UTF-16, every line as it was; a piece ends with a
    // line, so no character is cut.
    return append(EncodeFileText(reading.m_encoding, std::move(text)));
}

std::string WriteBackText(const CExcellonReading& reading, const CWriteBack& plan)
{
    std::string text;
    text.reserve(reading.m_bytes.Size() + reading.m_holes.size() * 2);
    WriteBackPieces(reading, plan, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}
