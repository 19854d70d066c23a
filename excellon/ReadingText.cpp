#include "excellon/ReadingText.h"

#include <algorithm>

#include "excellon/ExcellonJob.h"
#include "platform/Numbers.h"

namespace {

std::string ToolName(const CExcellonReading& reading, int32_t tool)
{
    return tool < 0 ? std::string("none") : "T" + FormatC("%d", reading.m_tools[size_t(tool)].m_nNumber);
}

// The options that read the file so: --units and --format, those that the
// candidates differ in.
std::string Options(const CExcellonReading& reading, const CFormatCandidate& c)
{
    std::string text;
    if (reading.m_choice.m_bUnitsOpen)
        text = std::string("--units ") + (c.m_units == EUnits::Inch ? "inch" : "mm");
    if (reading.m_choice.m_bDigitsOpen)
        text += (text.empty() ? "--format " : " --format ") + std::to_string(c.m_nInteger) + ":" +
                std::to_string(c.m_nDecimal);
    return text;
}

std::string BoardSize(const CFormatCandidate& c, const char* format)
{
    return FormatC(format, c.m_ptMax.x - c.m_ptMin.x) + " x " + FormatC(format, c.m_ptMax.y - c.m_ptMin.y) + " mm";
}

} // namespace

std::vector<std::string> FormatCandidateLines(const CExcellonReading& reading)
{
    std::vector<std::string> lines;
    for (const CFormatCandidate& c : reading.m_choice.m_candidates) {
        std::string line = Options(reading, c) + "  " + BoardSize(c, "%.3f");
        if (c.m_bChosen)
            line += ", read so";
        else if (!c.m_strRuledOut.empty())
            line += ", ruled out: " + c.m_strRuledOut;
        lines.push_back(line);
    }
    return lines;
}

std::string DescribeWeakGuess(const CExcellonReading& reading)
{
    const CFormatChoice& choice = reading.m_choice;
    if (!choice.m_bWeak)
        return "";
    std::string read, others;
    for (const CFormatCandidate& c : choice.m_candidates) {
        if (c.m_bChosen)
            read = Options(reading, c) + " (" + BoardSize(c, "%.1f") + ")";
        else if (c.m_strRuledOut.empty())
            others += (others.empty() ? "" : ", ") + Options(reading, c) + " (" + BoardSize(c, "%.1f") + ")";
    }
    return "the file states no number format and nothing singles one reading out: read as " + read +
           (others.empty() ? "" : "; also possible: " + others);
}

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
