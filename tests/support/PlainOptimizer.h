// The reference drilling order: the greedy nearest-neighbour pass in its
// plain quadratic form, exactly as the optimiser's result is defined. Tests
// and fuzz targets compare the production OptimizeOrder with it.
#pragma once

#include "model/DrillData.h"

// Reorders the points of every tool of the job in place. The reference starts
// at the origin and carries from tool to tool (a tool without points leaves
// it); each position takes the nearest remaining point, a candidate replacing
// the best so far only when strictly nearer, and the chosen point is
// exchanged with the one at the position.
inline void PlainOptimizeOrder(CDrillData& job)
{
    CDrillPoint reference(0.0, 0.0);
    for (int t = 0; t < job.GetSize(); ++t) {
        CDrillTool& tool = *job.GetTool(t);
        const int n = tool.GetSize();
        if (n <= 0)
            continue;
        for (int a = 0; a < n; ++a) {
            int bestIndex = -1;
            double bestDistance = -1.0;
            for (int j = a; j < n; ++j) {
                const double d = reference.Distance(tool.GetAt(j));
                if (bestDistance < 0.0 || d < bestDistance) {
                    bestIndex = j;
                    bestDistance = d;
                }
            }
            if (bestIndex != a) {
                const CDrillPoint copy = tool.GetAt(bestIndex);
                tool.SetAt(bestIndex, tool.GetAt(a));
                tool.SetAt(a, copy);
            }
            reference = tool.GetAt(a);
        }
    }
}
