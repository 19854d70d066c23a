// LinuxCNC's standalone interpreter as the judge of our G-code: runs
// `rs274 -g` on a program and follows its canonical machine calls (in the
// program's units, to the 4 decimals rs274 prints) to see what the machine
// would drill. Shares nothing with the writer: it reads what rs274 prints.
#pragma once

#include <string>
#include <vector>

#include "model/DrillData.h"

// One canonical call as rs274 prints it: "   12 N..... STRAIGHT_FEED(1.0000, 2.0000, ...)".
struct CanonCall {
    std::string name;
    std::vector<std::string> args; // split at ", "; a MESSAGE's text keeps its quotes off
    double Number(size_t i) const;
};

// The canonical calls of rs274's standard output, in order.
std::vector<CanonCall> ParseCanonCalls(const std::string& out);

// True when rs274 can be run here; otherwise `why` says what is missing.
bool Rs274Available(std::string& why);

// Skips the test where rs274 cannot be run, saying so in the test's output.
#define SKIP_WITHOUT_RS274()                                                                                           \
    do {                                                                                                               \
        std::string rs274Missing;                                                                                      \
        if (!Rs274Available(rs274Missing))                                                                             \
            GTEST_SKIP() << rs274Missing;                                                                              \
    } while (false)

struct Rs274Result {
    int status = -1;
    std::string err; // rs274's messages: the error and the failing line
    std::vector<CanonCall> calls;
};

// Runs rs274 in a scratch folder of its own (HOME, variable file and tool
// table there: rs274 keeps its tool memory under HOME and its parameters in
// the variable file, which would leak between runs) with a tool table that
// holds the given tool numbers.
Rs274Result RunRs274(const std::string& program, const std::vector<int>& tools);

// Where the machine made a hole: the XY of a feed that reached the drilling
// depth, and the tool in the spindle (for a pause, the tool the last message
// before the stop named, as "T<n>").
struct DrilledHole {
    double x, y;
    int tool;
};

// The heights the program was written for, in its units.
struct MachineHeights {
    double depth, retract, safe, change;
};

struct CanonMove {
    bool feed; // STRAIGHT_FEED, else STRAIGHT_TRAVERSE
    double x, y, z;
    bool operator==(const CanonMove& other) const;
};

struct MachineTrace {
    std::vector<DrilledHole> holes;
    std::vector<int> changes; // tools in the order they were put in
    std::vector<std::string> messages;
    std::vector<std::string> faults; // every broken rule, with the call's index
    std::vector<CanonMove> moves;
    bool ended = false; // PROGRAM_END reached
};

// Follows the calls as the machine would and checks the rules of a safe
// drilling program at every move:
//  - a move that goes sideways starts and ends at the safe height or above,
//    and is a rapid: feeds go straight down or up;
//  - nothing goes below the drilling depth;
//  - a rapid going down stops at the retract height or above, or above the
//    deepest point already drilled at that XY (a peck's return);
//  - feeds run with the spindle on, a feed rate set and a tool put in;
//  - tools are changed at the tool-change height with the spindle off;
//  - the program ends with the spindle off at the tool-change height.
// Values are compared to `tolerance` (half of rs274's last printed digit).
MachineTrace FollowMachine(const std::vector<CanonCall>& calls, const MachineHeights& heights, double tolerance);

// How closely rs274's numbers can show a hole: 1 µm in mm, where it prints
// 4 decimals (0.1 µm). In inches its last digit is 2.54 µm, and it rounds
// again what the program wrote to 5 decimals: half of each digit (1.4 µm).
double JudgeTolerance(bool inch);

// Fails the test unless the trace drilled every hole of `expected` (mm) in
// its order of tools and holes, each with its tool, one tool change before
// each tool, nothing else, no rule broken, to the end of the program.
void ExpectDrillsTheJob(const MachineTrace& trace, const CDrillData& expected, bool inch);

// Two runs make the same motion: the same moves, coordinates within
// `tolerance`, moves to where the machine already stands left aside.
bool SameMoves(const std::vector<CanonMove>& a, const std::vector<CanonMove>& b, double tolerance);

// The tool numbers of a job, for the tool table.
std::vector<int> ToolNumbers(const CDrillData& job);
