// The greedy nearest-neighbour drilling order of one tool, for callers that
// order tools or blocks of a file on their own (CDrillData::OptimizeOrder runs
// it over every tool from the origin).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/DrillData.h"

// Reorders the tool's points by the greedy pass from `reference`, the place
// the machine stands at: the order CDrillData::OptimizeOrder gives a tool that
// starts there, to the last tie. `reference` becomes the tool's last point
// (unchanged for a tool without points). When `order` is given it receives
// one entry per position: the index, in the tool's order before the call, of
// the point now at that position, so that callers can follow each point by
// its identity (two points may have equal coordinates). `pPlaced`, when
// given, grows by the tool's points as they are placed (stored relaxed every
// few thousand points and at the end, for another thread to show progress).
void OptimizeTool(CDrillTool& tool, CDrillPoint& reference, std::vector<int>* order = nullptr,
                  std::atomic<int64_t>* pPlaced = nullptr);
