#include "model/JobText.h"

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
