#include "model/Travel.h"

#include <cmath>

double ToolTravel(const CDrillTool& tool, CDrillPoint& from)
{
    double travel = 0.0;
    for (int j = 0; j < tool.GetSize(); ++j) {
        const CDrillPoint& p = tool.m_pData[j];
        travel += from.Distance(p);
        from = p;
    }
    return travel;
}

double JobTravel(const CDrillData& job)
{
    CDrillPoint at(0.0, 0.0);
    double travel = 0.0;
    for (int t = 0; t < job.GetSize(); ++t)
        travel += ToolTravel(*job.GetTool(t), at);
    return travel;
}

bool AllFinite(const CDrillTool& tool, const CDrillPoint& from)
{
    if (!std::isfinite(from.x) || !std::isfinite(from.y))
        return false;
    for (int j = 0; j < tool.GetSize(); ++j)
        if (!std::isfinite(tool.m_pData[j].x) || !std::isfinite(tool.m_pData[j].y))
            return false;
    return true;
}
