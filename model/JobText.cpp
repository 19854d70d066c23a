#include "model/JobText.h"

#include <algorithm>

#include "model/Travel.h"
#include "platform/Numbers.h"

std::string FormatJobDump(const CDrillData& job)
{
    std::string out = "tools " + FormatC("%d", job.GetSize()) + "\n";
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        out += "tool " + FormatC("%d", t) + " T" + FormatC("%d", tool.m_nNumber) + " D" +
               FormatC("%.3f", tool.m_dDiameter) + " points " + FormatC("%d", tool.GetSize()) + "\n";
        for (int j = 0; j < tool.GetSize(); ++j) {
            const CDrillPoint& p = tool.m_pData[j];
            out += "  " + FormatC("%.6f", p.x) + " " + FormatC("%.6f", p.y) + "\n";
        }
    }
    out += "box " + FormatC("%.6f", job.m_ptMin.x) + " " + FormatC("%.6f", job.m_ptMin.y) + " " +
           FormatC("%.6f", job.m_ptMax.x) + " " + FormatC("%.6f", job.m_ptMax.y) + "\n";
    out += "travel " + FormatC("%.6f", JobTravel(job)) + "\n";
    return out;
}

namespace {

std::string ToolName(const CExcellonReading& reading, int32_t tool)
{
    return tool < 0 ? std::string("none") : "T" + FormatC("%d", reading.m_tools[size_t(tool)].m_nNumber);
}

std::string Point(const CDrillPoint& p)
{
    return FormatC("%.6f", p.x) + " " + FormatC("%.6f", p.y);
}

} // namespace

std::string FormatReadingLines(const CExcellonReading& reading, const std::string& readingLabel,
                               const std::string& noteLabel)
{
    std::string out;
    const std::string description = DescribeReading(reading);
    for (size_t start = 0; start <= description.size();) {
        const size_t end = std::min(description.find('\n', start), description.size());
        out += readingLabel + description.substr(start, end - start) + "\n";
        start = end + 1;
    }
    for (const std::string& note : reading.m_notes)
        out += noteLabel + note + "\n";
    return out;
}

std::string FormatReadingDump(const CExcellonReading& reading, const CDrillData& job)
{
    std::string out = FormatReadingLines(reading, "reading ", "note ");
    out += FormatJobDump(job);
    out += "travel in file order " + FormatC("%.6f", FileOrderTravel(reading)) + "\n";
    out += "slots " + FormatC("%d", int(reading.m_slots.size())) + "\n";
    for (const CFileSlot& slot : reading.m_slots)
        out += "  " + ToolName(reading, slot.m_nTool) + " " + Point(slot.m_ptStart) + " to " + Point(slot.m_ptEnd) +
               " line " + FormatC("%d", int(slot.m_nLine + 1)) + "\n";
    out += "routes " + FormatC("%d", reading.CountRoutesCut()) + "\n";
    for (const CFileRoute& route : reading.m_routes) {
        if (!route.m_bCut)
            continue;
        const CRoutePoint* points = reading.m_routePoints.data() + route.m_nFirstPoint;
        out += "  " + ToolName(reading, route.m_nTool) + " points " + FormatC("%d", int(route.m_nPointCount)) +
               " line " + FormatC("%d", int(points[0].m_nLine + 1)) + "\n";
        for (uint32_t i = 0; i < route.m_nPointCount; ++i)
            out += "    " + Point(points[i].m_pt) + "\n";
    }
    return out;
}
