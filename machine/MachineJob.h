// The job a machine carries out, planned from the file's own reading: which
// cutter makes each hole, slot and routed stroke, in which block of the
// program, under which tool number, placed on the machine (mirrored for
// drilling from the back, moved to the machine's zero, offset). Lengths are
// millimetres.
//
// The cutters are the bits the user owns (--bits) or, without a list, one
// bit per file tool of exactly its diameter, and an optional end mill. A hole
// is drilled with the nearest bit within the tolerance; where two bits are
// equally near, the larger drills it (a lead fits a hole a little too large,
// never one too small). A hole no bit fits is milled when it is larger than
// the mill, and so is every hole of --mill-from or more. A slot or routed
// stroke at least as wide as the mill less the tolerance is milled; a
// narrower one is cut along its centre with the nearest bit within the
// tolerance.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "excellon/ExcellonReader.h"
#include "model/DrillData.h"

// One entry of a tool list: "T3" a tool number; "0.8" a diameter, matching
// the tools whose diameter is 0.800 when rounded to thousandths, as `info`
// prints it; "0.6-0.9" (or "0-1") the diameters from 0.6 to 0.9 mm, both
// ends included in the same way; "1.0-" from 1.0 mm up, "-0.5" up to
// 0.5 mm. A number alone without a point ("3") is refused: it could mean
// either.
class CToolPattern
{
public:
    std::string m_strText; // as given, for messages
    bool m_bNumber = false;
    int32_t m_nNumber = 0;
    double m_dMin = 0.0, m_dMax = 0.0; // mm, widened by half a thousandth

    bool Matches(int32_t number, double diameter) const;
    bool Matches(const CDrillTool& tool) const { return Matches(tool.m_nNumber, tool.m_dDiameter); }
};

// Reads a comma-separated list of entries. False, with `problem` naming the
// entry, for an empty list or entry, or an entry of no known form.
bool ParseToolPatterns(std::string_view text, std::vector<CToolPattern>& patterns, std::string& problem);

// Tools drilled with one bit, in one block: "0.8" every tool drilled, or
// "0.8:T1,T2,0.75-0.85" the tools the list names.
class COneBitGroup
{
public:
    std::string m_strText;
    double m_dDiameter = 0.0;             // mm, the bit's
    std::vector<CToolPattern> m_patterns; // empty: every tool drilled
};

// False, with `problem`, for a text of another form or a diameter outside
// GCodeLimits::kBitDiameter.
bool ParseOneBit(std::string_view text, COneBitGroup& group, std::string& problem);

// "0.6,0.8,1.0": the bits owned, in mm, each within GCodeLimits::kBitDiameter
// and none twice. False, with `problem`, otherwise.
bool ParseBits(std::string_view text, std::vector<double>& bits, std::string& problem);

// The order of the blocks: as the file first cuts with each cutter, or by
// the cutter's diameter (ties in file order). The mill comes last whatever
// the order: a routed outline cuts the board free.
enum class EBlockOrder { File, SmallFirst, LargeFirst };

class CMachineSetup
{
public:
    std::vector<CToolPattern> m_tools; // the tools to cut; empty: every tool
    std::vector<COneBitGroup> m_oneBits;
    std::vector<double> m_vdBits; // the bits owned, T1 the first; empty: one per file tool
    double m_dBitTolerance = 0.1;
    double m_dMill = 0.0;     // the end mill's diameter; 0: none
    double m_dMillFrom = 0.0; // with a mill, every hole this size or larger is milled; 0: none
    EBlockOrder m_order = EBlockOrder::File;
    bool m_bToolChanger = true; // T0 M6 would unload the spindle: renumber a tool 0
    bool m_bMirror = false;
    double m_dMirrorX = 0.0;                   // X becomes 2 * m_dMirrorX - X
    bool m_bZeroStart = false;                 // then the lower-left corner of all the file holds moves to X0 Y0
    double m_dOffsetX = 0.0, m_dOffsetY = 0.0; // added last
};

// A move along a cut's centre line, from where the one before ended.
enum class ECutMove : uint8_t { Line, ArcCW, ArcCCW };

struct CCutSegment {
    ECutMove m_move;
    CDrillPoint m_ptEnd;
    CDrillPoint m_ptCentre; // arcs: the centre; an arc that ends where it starts is a full circle
    uint32_t m_nLine = 0;   // 0-based line of the file that gives it
};

// A slot or a routed stroke (the moves between a tool-down and a tool-up),
// as its centre line: a start and the segments from it.
class CCutPath
{
public:
    CDrillPoint m_ptStart;
    std::vector<CCutSegment> m_segments;
    double m_dWidth = 0.0; // mm: its tool's diameter
    uint32_t m_nLine = 0;  // 0-based line of the file where it starts
    bool m_bSlot = false;  // a G85 slot, else a route
};

// One block of the program: one cutter, one change, all it cuts.
class CMachineBlock
{
public:
    int32_t m_nTool = 0;     // the number in the program
    double m_dDiameter = 0;  // the cutter's
    bool m_bMill = false;    // the end mill: its holes are milled
    std::string m_strServes; // the file's tools it cuts, "T1 0.800 mm, T4 0.850 mm"
    // The mill's holes' diameters, in the order of the block's holes.
    std::vector<double> m_vdMilled;
    std::vector<CCutPath> m_paths; // in file order, cut after the holes
    // The block's positions in file order (a hole's centre, a path's start
    // and segment ends): their travel, the first and the last.
    double m_dFileTravel = 0.0;
    CDrillPoint m_ptFileFirst, m_ptFileLast;
    uint32_t m_nFirstLine = 0; // where the file first cuts with it
};

class CMachinePlan
{
public:
    // Tool t holds the holes of block t (numbered and sized as the block's
    // cutter), so that the path search orders them as a job.
    CDrillData m_holes;
    std::vector<CMachineBlock> m_blocks;
    std::vector<std::string> m_notes; // for the header: what is left out, merged, renumbered, moved
    int m_nSlotsLeftOut = 0, m_nRoutesLeftOut = 0;
    int64_t m_nHolesLeftOut = 0;

    void Swap(CMachinePlan& other);
};

// Plans the job of `reading` under `setup`:
//  1. the tools the setup chooses;
//  2. each hole, slot and stroke given its cutter (see the top);
//  3. a block per cutter that cuts anything, in the setup's order; with
//     --bits the k-th bit is T<k> and the mill the one after the last bit;
//     without, each block takes its file tool's number (a one-bit group its
//     first member's), a tool 0 with a changer the one above the file's
//     highest, and the mill the one above all;
//  4. every position placed.
// Without a mill, slots and routes are left out and noted.
// False, with `problem`, when an entry names no tool chosen, a tool falls in
// two groups, holes without a tool would be cut (the file does not say
// which bit), holes no cutter fits (each tool named), a slot or stroke no
// cutter fits or an arc without a true centre (its line named), a position
// beyond 10 m of the origin after placing (its line named), or nothing is
// left to cut.
bool PlanMachineJob(const CExcellonReading& reading, const CMachineSetup& setup, CMachinePlan& plan,
                    std::string& problem);

// The plan of a job's holes alone, each tool a bit of its diameter, as it
// stands: for programs made from a job model.
void PlanOfHoles(const CDrillData& job, CMachinePlan& plan);

// The machine's travel through the blocks of `blocks` (all when empty), from
// the origin, measured as the larger axis distance: each block's holes in
// their order then its paths' positions; with `fileOrder`, each block's
// positions in file order instead.
double PlanTravel(const CMachinePlan& plan, bool fileOrder, const std::vector<size_t>& blocks = {});

// After the holes of block t have been reordered so that position i holds
// the one that was at orders[t][i], the mill's diameters follow them.
void FollowHoleOrders(CMachinePlan& plan, const std::vector<std::vector<int>>& orders);

// The greedy pass over each block's holes, from where the machine stands
// when the block starts (the origin, then the end of the block before: its
// last path's end or its last hole); the mill's diameters follow. `placed`,
// when given, counts the holes placed (see OptimizeTool); `orders`, when
// given, gets each block's order as FollowHoleOrders takes it.
void OrderPlanGreedy(CMachinePlan& plan, std::atomic<int64_t>* placed = nullptr,
                     std::vector<std::vector<int>>* orders = nullptr);
