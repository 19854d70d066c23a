// What the command line makes of a reading: its description, the job model,
// its extent, the machine's positions in file order and their travel.
#pragma once

#include <cstdint>
#include <string>

#include "excellon/ExcellonReader.h"
#include "model/DrillData.h"

// How the file was read, e.g. "INCH, leading zeros, 2.4 digits from
// ;FILE_FORMAT (line 3)" or "METRIC, trailing zeros, format guessed 3.3
// (...)", followed by any later change of format, one a line.
std::string DescribeReading(const CExcellonReading& reading);

// The job model of the reading: tools in the order the file first names
// them, each with its holes in file order (holes with no tool selected in a
// tool numbered -1), tools without holes dropped, the box computed. Slots
// and routes are not holes and stay out.
void ToDrillData(const CExcellonReading& reading, CDrillData& job);

// The smallest box around every hole, both ends of every slot and every
// route point (millimetres); false, leaving the points as they are, when
// the file has none.
bool ReadingExtent(const CExcellonReading& reading, CDrillPoint& min, CDrillPoint& max);

// Calls visit(point, hole, tool) for every position the machine goes
// through, in file order: each hole (`hole` is its index into m_holes), both
// ends of each slot and each route point (`hole` is -1); `tool` is the index
// into m_tools of the tool that drills or routes it, -1 for none. Holes,
// slots and route points each stand in file order, and a line holds one
// kind of them, so merging them by line gives the machine's sequence.
template <class Visit> void ForEachPosition(const CExcellonReading& reading, Visit&& visit)
{
    const auto& holes = reading.m_holes;
    const auto& slots = reading.m_slots;
    const auto& points = reading.m_routePoints;
    size_t h = 0, s = 0, r = 0;
    size_t route = 0; // the route of point r: routes hold the points in turn
    const uint32_t kNone = UINT32_MAX;
    for (;;) {
        const uint32_t hl = h < holes.size() ? holes[h].m_nLine : kNone;
        const uint32_t sl = s < slots.size() ? slots[s].m_nLine : kNone;
        const uint32_t rl = r < points.size() ? points[r].m_nLine : kNone;
        if (hl == kNone && sl == kNone && rl == kNone)
            return;
        if (hl <= sl && hl <= rl) {
            visit(CDrillPoint(holes[h].m_dX, holes[h].m_dY), int64_t(h), int32_t(holes[h].m_nTool));
            ++h;
        } else if (sl <= rl) {
            visit(slots[s].m_ptStart, int64_t(-1), slots[s].m_nTool);
            visit(slots[s].m_ptEnd, int64_t(-1), slots[s].m_nTool);
            ++s;
        } else {
            while (route + 1 < reading.m_routes.size() && reading.m_routes[route + 1].m_nFirstPoint <= r)
                ++route;
            visit(points[r++].m_pt, int64_t(-1), reading.m_routes[route].m_nTool);
        }
    }
}

// The machine's travel through the file as written, from the origin: every
// hole, both ends of every slot and every route point, in file order,
// measured as the larger axis distance (millimetres).
double FileOrderTravel(const CExcellonReading& reading);
