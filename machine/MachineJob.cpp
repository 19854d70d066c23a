#include "machine/MachineJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "machine/GCodeWriter.h"
#include "model/Travel.h"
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

std::string DescribeTool(const CDrillTool& tool)
{
    const std::string holes = std::to_string(tool.GetSize()) + (tool.GetSize() == 1 ? " hole" : " holes");
    if (tool.m_nNumber < 0)
        return holes + " without a tool";
    return "T" + std::to_string(tool.m_nNumber) + " " + FormatC("%.3f", tool.m_dDiameter) + " mm, " + holes;
}

void AppendPoints(CDrillTool& to, const CDrillTool& from)
{
    for (int j = 0; j < from.GetSize(); ++j)
        to.Add(from.GetAt(j));
}

// Which file tools are drilled: all, or those the patterns match. Holes
// without a tool match no pattern.
bool ChooseTools(const CDrillData& fileJob, const CMachineSetup& setup, std::vector<bool>& chosen, std::string& problem)
{
    chosen.assign(size_t(fileJob.GetSize()), setup.m_tools.empty());
    for (const CToolPattern& pattern : setup.m_tools) {
        bool any = false;
        for (int t = 0; t < fileJob.GetSize(); ++t) {
            const CDrillTool& tool = *fileJob.GetTool(t);
            if (tool.m_nNumber >= 0 && pattern.Matches(tool)) {
                chosen[size_t(t)] = true;
                any = true;
            }
        }
        if (!any) {
            problem = "'" + pattern.m_strText + "' names no tool of the file";
            return false;
        }
    }
    for (int t = 0; t < fileJob.GetSize(); ++t) {
        const CDrillTool& tool = *fileJob.GetTool(t);
        if (chosen[size_t(t)] && tool.m_nNumber < 0 && tool.GetSize() > 0) {
            problem = tool.GetSize() == 1
                          ? "1 hole comes before the file selects a tool, so which bit drills it is not known"
                          : std::to_string(tool.GetSize()) +
                                " holes come before the file selects a tool, so which bit drills them is not known";
            return false;
        }
    }
    return true;
}

// The one-bit group of each chosen file tool, -1 for none.
bool GroupTools(const CDrillData& fileJob, const CMachineSetup& setup, const std::vector<bool>& chosen,
                std::vector<int>& groupOf, std::string& problem)
{
    groupOf.assign(size_t(fileJob.GetSize()), -1);
    for (size_t g = 0; g < setup.m_oneBits.size(); ++g) {
        const COneBitGroup& group = setup.m_oneBits[g];
        std::vector<bool> patternUsed(group.m_patterns.size(), false);
        for (int t = 0; t < fileJob.GetSize(); ++t) {
            if (!chosen[size_t(t)])
                continue;
            bool member = group.m_patterns.empty();
            for (size_t p = 0; p < group.m_patterns.size(); ++p) {
                if (group.m_patterns[p].Matches(*fileJob.GetTool(t))) {
                    member = true;
                    patternUsed[p] = true;
                }
            }
            if (!member)
                continue;
            if (groupOf[size_t(t)] >= 0) {
                problem = "T" + std::to_string(fileJob.GetTool(t)->m_nNumber) + " is in two one-bit groups, '" +
                          setup.m_oneBits[size_t(groupOf[size_t(t)])].m_strText + "' and '" + group.m_strText + "'";
                return false;
            }
            groupOf[size_t(t)] = int(g);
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

std::string GroupNote(const CDrillData& fileJob, const std::vector<int>& groupOf, int group, const CDrillTool& block)
{
    std::string members;
    for (int t = 0; t < fileJob.GetSize(); ++t) {
        if (groupOf[size_t(t)] != group)
            continue;
        const CDrillTool& tool = *fileJob.GetTool(t);
        members += (members.empty() ? "" : ", ") + ("T" + std::to_string(tool.m_nNumber)) + " " +
                   FormatC("%.3f", tool.m_dDiameter) + " mm";
    }
    return "one " + FormatC("%.3f", block.m_dDiameter) + " mm bit as T" + std::to_string(block.m_nNumber) + " drills " +
           members;
}

// A tool changer takes T0 for "no tool"; the tool gets the number above the
// file's highest.
void RenumberToolZero(const CDrillData& fileJob, CDrillData& job, std::vector<std::string>& notes)
{
    int32_t highest = 0;
    for (int t = 0; t < fileJob.GetSize(); ++t)
        highest = std::max(highest, fileJob.GetTool(t)->m_nNumber);
    for (int t = 0; t < job.GetSize(); ++t) {
        CDrillTool& tool = *job.GetTool(t);
        if (tool.m_nNumber == 0) {
            tool.m_nNumber = highest + 1;
            notes.push_back("the file's T0 is T" + std::to_string(tool.m_nNumber) +
                            " here: T0 M6 would unload the spindle");
        }
    }
}

void Place(CDrillData& job, const CMachineSetup& setup)
{
    for (int t = 0; t < job.GetSize(); ++t) {
        CDrillTool& tool = *job.GetTool(t);
        for (int j = 0; j < tool.GetSize(); ++j) {
            CDrillPoint p = tool.GetAt(j);
            if (setup.m_bMirror)
                p.x = 2.0 * setup.m_dMirrorX - p.x;
            p.x += setup.m_dOffsetX;
            p.y += setup.m_dOffsetY;
            tool.SetAt(j, p);
        }
    }
}

} // namespace

bool CToolPattern::Matches(const CDrillTool& tool) const
{
    if (m_bNumber)
        return tool.m_nNumber == m_nNumber;
    return tool.m_nNumber >= 0 && tool.m_dDiameter >= m_dMin && tool.m_dDiameter <= m_dMax;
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

bool PrepareMachineJob(const CDrillData& fileJob, const CMachineSetup& setup, CDrillData& job,
                       std::vector<std::string>& notes, std::string& problem)
{
    std::vector<bool> chosen;
    std::vector<int> groupOf;
    if (!ChooseTools(fileJob, setup, chosen, problem) || !GroupTools(fileJob, setup, chosen, groupOf, problem))
        return false;

    CDrillData built;
    std::vector<int> blockOfGroup(setup.m_oneBits.size(), -1);
    for (int t = 0; t < fileJob.GetSize(); ++t) {
        const CDrillTool& tool = *fileJob.GetTool(t);
        if (!chosen[size_t(t)]) {
            if (tool.GetSize() > 0)
                notes.push_back("not drilled: " + DescribeTool(tool));
            continue;
        }
        const int group = groupOf[size_t(t)];
        if (group < 0) {
            AppendPoints(*built.GetTool(built.AddTool(CDrillTool(tool.m_nNumber, tool.m_dDiameter))), tool);
            continue;
        }
        int& block = blockOfGroup[size_t(group)];
        if (block < 0)
            block = built.AddTool(CDrillTool(tool.m_nNumber, setup.m_oneBits[size_t(group)].m_dDiameter));
        AppendPoints(*built.GetTool(block), tool);
    }
    for (size_t g = 0; g < blockOfGroup.size(); ++g)
        if (blockOfGroup[g] >= 0)
            notes.push_back(GroupNote(fileJob, groupOf, int(g), *built.GetTool(blockOfGroup[g])));
    if (setup.m_bToolChanger)
        RenumberToolZero(fileJob, built, notes);
    Place(built, setup);
    built.RemoveEmptyTools();

    const CDrillPoint origin;
    for (int t = 0; t < built.GetSize(); ++t) {
        if (!AllFinite(*built.GetTool(t), origin)) {
            problem = "T" + std::to_string(built.GetTool(t)->m_nNumber) + " has a hole beyond any machine";
            return false;
        }
    }
    if (built.GetSize() == 0) {
        problem = "no holes to drill";
        return false;
    }
    built.ComputeBounds();
    job.Clear();
    job.SwapContent(built);
    return true;
}
