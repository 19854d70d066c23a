// The job a drilling program carries out, made from the file's job: the
// tools chosen, tools merged onto one bit, tool numbers a changer can take,
// and the holes placed on the machine (mirrored for drilling from the back,
// offset). Lengths are millimetres.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

    bool Matches(const CDrillTool& tool) const;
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

class CMachineSetup
{
public:
    std::vector<CToolPattern> m_tools; // the tools to drill; empty: every tool
    std::vector<COneBitGroup> m_oneBits;
    bool m_bToolChanger = true; // T0 M6 would unload the spindle: renumber a tool 0
    bool m_bMirror = false;
    double m_dMirrorX = 0.0;                   // mm: X becomes 2 * m_dMirrorX - X
    double m_dOffsetX = 0.0, m_dOffsetY = 0.0; // mm, added after the mirror
};

// Makes `job` from `fileJob` (the file's job: tools in file order, a tool
// numbered -1 for holes before any tool selection):
//  1. the tools the setup chooses, in file order;
//  2. each one-bit group as one tool where its first member stood, under
//     that member's number, with the bit's diameter and the members' holes
//     in their order;
//  3. with a tool changer, a tool 0 numbered one above the file's highest;
//  4. every hole mirrored and offset.
// `notes` receives a line for each tool left out, group made and tool
// renumbered. The holes keep their order: the caller optimises.
// False, with `problem`, when an entry names no tool chosen, a tool falls in
// two groups, holes without a tool would be drilled (the file does not say
// which bit), a coordinate is not finite, or nothing is left to drill.
bool PrepareMachineJob(const CDrillData& fileJob, const CMachineSetup& setup, CDrillData& job,
                       std::vector<std::string>& notes, std::string& problem);
