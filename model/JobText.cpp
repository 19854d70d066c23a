#include "model/JobText.h"

#include <algorithm>
#include <vector>

#include "model/Travel.h"
#include "platform/Numbers.h"

namespace {

// A dump's text, handed to the sink whenever about kChunk bytes are ready.
// Numbers are written in place (WriteFixed), as "%.6f" and "%.3f" print them.
class CDumpText
{
public:
    static const size_t kChunk = 64 * 1024;

    explicit CDumpText(const TextSink& sink) : m_sink(sink), m_buffer(kChunk + kFixedRoom) {}

    CDumpText& Text(std::string_view text)
    {
        if (m_nUsed + text.size() > m_buffer.size())
            Flush();
        if (text.size() > m_buffer.size()) {
            m_sink(text);
            return *this;
        }
        text.copy(m_buffer.data() + m_nUsed, text.size());
        m_nUsed += text.size();
        return *this;
    }

    CDumpText& Fixed(double value, int decimals)
    {
        if (m_nUsed + kFixedRoom > m_buffer.size())
            Flush();
        m_nUsed = size_t(WriteFixed(m_buffer.data() + m_nUsed, value, decimals) - m_buffer.data());
        return *this;
    }

    CDumpText& Integer(int value) { return Text(std::to_string(value)); }

    CDumpText& Point(const CDrillPoint& p) { return Fixed(p.x, 6).Text(" ").Fixed(p.y, 6); }

    // Hands on a full chunk; Flush hands on whatever is there.
    void Chunk()
    {
        if (m_nUsed >= kChunk)
            Flush();
    }

    void Flush()
    {
        if (m_nUsed > 0)
            m_sink(std::string_view(m_buffer.data(), m_nUsed));
        m_nUsed = 0;
    }

private:
    const TextSink& m_sink;
    std::vector<char> m_buffer;
    size_t m_nUsed = 0;
};

void WriteJob(const CDrillData& job, CDumpText& out)
{
    out.Text("tools ").Integer(job.GetSize()).Text("\n");
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        out.Text("tool ").Integer(t).Text(" T").Integer(tool.m_nNumber).Text(" D").Fixed(tool.m_dDiameter, 3);
        out.Text(" points ").Integer(tool.GetSize()).Text("\n");
        for (int j = 0; j < tool.GetSize(); ++j) {
            out.Text("  ").Point(tool.m_pData[j]).Text("\n");
            out.Chunk();
        }
    }
    out.Text("box ").Point(job.m_ptMin).Text(" ").Point(job.m_ptMax).Text("\n");
    out.Text("travel ").Fixed(JobTravel(job), 6).Text("\n");
}

std::string Collected(const std::function<void(const TextSink&)>& write)
{
    std::string text;
    write([&](std::string_view piece) { text += piece; });
    return text;
}

} // namespace

void WriteJobDump(const CDrillData& job, const TextSink& sink)
{
    CDumpText out(sink);
    WriteJob(job, out);
    out.Flush();
}

std::string FormatJobDump(const CDrillData& job)
{
    return Collected([&](const TextSink& sink) { WriteJobDump(job, sink); });
}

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
    WriteJob(job, out);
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
    return Collected([&](const TextSink& sink) { WriteReadingDump(reading, job, sink); });
}
