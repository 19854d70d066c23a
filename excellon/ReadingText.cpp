#include "excellon/ReadingText.h"

#include <algorithm>

#include "excellon/ExcellonJob.h"
#include "platform/Numbers.h"

namespace {

std::string ToolName(const CExcellonReading& reading, int32_t tool)
{
    return tool < 0 ? std::string("none") : "T" + FormatC("%d", reading.m_tools[size_t(tool)].m_nNumber);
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

void WriteReadingDump(const CExcellonReading& reading, const CDrillData& job, const TextSink& sink)
{
    CDumpText out(sink);
    out.Text(FormatReadingLines(reading, "reading ", "note "));
    WriteJobText(job, out);
    out.Text("travel in file order ").Fixed(FileOrderTravel(reading), 6).Text("\n");
    out.Text("slots ").Integer(int(reading.m_slots.size())).Text("\n");
    for (const CFileSlot& slot : reading.m_slots) {
        out.Text("  ").Text(ToolName(reading, slot.m_nTool)).Text(" ").Point(slot.m_ptStart).Text(" to ");
        out.Point(slot.m_ptEnd).Text(" line ").Integer(int(slot.m_nLine + 1)).Text("\n");
        out.Chunk();
    }
    out.Text("routes ").Integer(reading.CountRoutesCut()).Text("\n");
    for (const CFileRoute& route : reading.m_routes) {
        if (!route.m_bCut)
            continue;
        const CRoutePoint* points = reading.m_routePoints.data() + route.m_nFirstPoint;
        out.Text("  ").Text(ToolName(reading, route.m_nTool)).Text(" points ").Integer(int(route.m_nPointCount));
        out.Text(" line ").Integer(int(points[0].m_nLine + 1)).Text("\n");
        for (uint32_t i = 0; i < route.m_nPointCount; ++i) {
            out.Text("    ").Point(points[i].m_pt).Text("\n");
            out.Chunk();
        }
    }
    out.Flush();
}

std::string FormatReadingDump(const CExcellonReading& reading, const CDrillData& job)
{
    return CollectText([&](const TextSink& sink) { WriteReadingDump(reading, job, sink); });
}
