#include "model/JobText.h"

#include "model/Travel.h"
#include "platform/Numbers.h"

CDumpText::CDumpText(const TextSink& sink) : m_sink(sink), m_buffer(kChunk + kFixedRoom) {}

CDumpText& CDumpText::Text(std::string_view text)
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

CDumpText& CDumpText::Fixed(double value, int decimals)
{
    if (m_nUsed + kFixedRoom > m_buffer.size())
        Flush();
    m_nUsed = size_t(WriteFixed(m_buffer.data() + m_nUsed, value, decimals) - m_buffer.data());
    return *this;
}

CDumpText& CDumpText::Integer(int value)
{
    return Text(std::to_string(value));
}

CDumpText& CDumpText::Point(const CDrillPoint& p)
{
    return Fixed(p.x, 6).Text(" ").Fixed(p.y, 6);
}

void CDumpText::Chunk()
{
    if (m_nUsed >= kChunk)
        Flush();
}

void CDumpText::Flush()
{
    if (m_nUsed > 0)
        m_sink(std::string_view(m_buffer.data(), m_nUsed));
    m_nUsed = 0;
}

std::string CollectText(const std::function<void(const TextSink&)>& write)
{
    std::string text;
    write([&](std::string_view piece) { text += piece; });
    return text;
}

void WriteJobText(const CDrillData& job, CDumpText& out)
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

void WriteJobDump(const CDrillData& job, const TextSink& sink)
{
    CDumpText out(sink);
    WriteJobText(job, out);
    out.Flush();
}

std::string FormatJobDump(const CDrillData& job)
{
    return CollectText([&](const TextSink& sink) { WriteJobDump(job, sink); });
}
