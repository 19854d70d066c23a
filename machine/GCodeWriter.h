// The program of a machine plan as G-code: the RS-274/NGC that LinuxCNC
// runs, kept to the words that Grbl and Mach3 run too (with
// m_bCannedCycles off and EToolChange::Pause, nothing but G0, G1, G2, G3,
// G4, M0, M2, M3, M5 and the modes). A pure function from the plan and the
// machine's settings to the text, handed on in pieces as it is made, so
// that a program of any length needs little memory.
//
// The program, in the plan's order of blocks and each block's order of
// holes:
//   a header of comments (source, notes, tools with diameters and what they
//   cut, travel, settings), then the modes: G21 (G20) G90 G17 G94 G80, and
//   the user's preamble;
//   per block: lift to the tool-change height (and over to the change
//   position, when one is set), spindle off, the change (T<n> M6, or a
//   message and M0 with the same words as a ';' comment), spindle on at its
//   speed, the dwell; then over the first hole, down to the safe height,
//   and per hole the drilling move (and the rapid to the next at the safe
//   height), or the milling moves of machine/CutMoves.h; then its slots and
//   strokes;
//   the user's postamble; the end: spindle off, lift to the tool-change
//   height, M2.
// Z0 is the board's surface in whatever work coordinates are active: the
// program sets no work offset and no tool-length offset.
//
// The drilling move drops at rapid to the retract height, feeds to the drill
// depth and rises at rapid to the safe height: G98 G81 (G83 with a peck,
// going back to the retract height after each peck and down again at rapid
// to 0.254 mm above the depth reached, as LinuxCNC's G83 does); without
// canned cycles the same moves are written as G0 and G1.
//
// Every length of the options is in millimetres and the feed in mm/min,
// also for an inch program: with m_bInch the program says G20 and every
// value is converted. Numbers are written to 0.0001 mm or 0.00001 inch,
// without trailing zeros; lines end in "\n" alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/MachineJob.h"
#include "model/DrillData.h"

enum class EToolChange {
    Changer, // T<n> M6: a tool changer, or LinuxCNC's manual tool change
    Pause,   // M0 with a message naming the tool and diameter (Grbl)
};

// The sane range of a setting; values outside it are refused before
// anything is written.
struct CSettingRange {
    double m_dMin, m_dMax;
};

// Lengths in mm, feed in mm/min, speed in rpm, time in seconds.
namespace GCodeLimits {
const CSettingRange kDrillDepth = {-10.0, -0.01}; // deeper than a PCB drill's flutes is a slip
const CSettingRange kRetractZ = {0.01, 100.0};    // above the surface: rapids stop short of the board
const CSettingRange kSafeZ = {0.1, 100.0};
const CSettingRange kChangeZ = {1.0, 100.0};
const CSettingRange kFeed = {1.0, 5000.0};
const CSettingRange kSpindle = {100.0, 200000.0};
const CSettingRange kDwell = {0.0, 60.0};
const CSettingRange kPeck = {0.05, 10.0}; // smaller pecks make thousands of moves a hole
const CSettingRange kBitDiameter = {0.01, 20.0};
const CSettingRange kBitTolerance = {0.0, 1.0};
const CSettingRange kMillStep = {0.05, 5.0};
const CSettingRange kMillFeed = {1.0, 5000.0};
const double kMaxPlacement = 10000.0; // |mirror axis| and |offset|, mm
} // namespace GCodeLimits

// The machine's settings. Valid values lie in their GCodeLimits range, with
// drill depth < retract height <= safe height <= tool-change height.
class CGCodeOptions
{
public:
    double m_dDrillDepth = -1.8; // Z of the hole's bottom: a 1.6 mm board and 0.2 mm through
    double m_dRetractZ = 0.5;    // where the feed starts (the R plane), and pecks rise to
    double m_dSafeZ = 2.0;       // height of every sideways move
    double m_dChangeZ = 20.0;    // height of tool changes and of the end
    double m_dFeed = 100.0;      // mm/min, of the drilling moves
    double m_dSpindle = 10000.0; // rpm
    double m_dDwell = 1.0;       // s after the spindle starts, to reach its speed
    double m_dPeck = 0.0;        // depth of each peck; 0 for one plunge
    double m_dMillFeed = 120.0;  // mm/min, of the milling moves sideways
    double m_dMillStep = 0.5;    // depth of a helix turn or of a level of a slot
    bool m_bInch = false;
    bool m_bCannedCycles = true;
    EToolChange m_toolChange = EToolChange::Changer;
    bool m_bChangePosition = false; // go to m_ptChange at the change height before a change
    CDrillPoint m_ptChange;         // mm, machine coordinates
    std::string m_strPreamble;      // the user's lines, each ending in "\n": after the modes
    std::string m_strPostamble;     // before the end
};

// What the header says besides the tools.
class CGCodeHeader
{
public:
    std::string m_strSource;              // the drill file's name
    std::vector<std::string> m_vstrNotes; // one comment line each: how the file was read, what was left out
    double m_dFileTravel = 0.0;           // mm, the holes in the file's order
    double m_dTravel = 0.0;               // mm, in the program's order
    // One of the programs of a split job (one per bit): its bit is put in
    // before it starts, so that a pause-mode change is left out.
    int m_nPart = 0, m_nParts = 0;
};

using GCodeSink = std::function<bool(std::string_view)>;

// Writes the program of the plan's blocks `blocks` (every block when empty)
// with `options`, which must be valid, to `sink` in pieces of about 64 KiB.
// Blocks that cut nothing are passed over. Texts of the header are made
// safe for a comment: parentheses become brackets, bytes outside printable
// ASCII become '?'. False as soon as the sink returns false.
bool WriteGCode(const CMachinePlan& plan, const CGCodeHeader& header, const CGCodeOptions& options,
                const std::vector<size_t>& blocks, const GCodeSink& sink);

// The whole program of every block, as one text.
std::string WriteGCode(const CMachinePlan& plan, const CGCodeHeader& header, const CGCodeOptions& options);
// The same for the holes of a job, each tool a bit of its diameter.
std::string WriteGCode(const CDrillData& job, const CGCodeHeader& header, const CGCodeOptions& options);

// Checks the user's own lines for a preamble or postamble: false, with
// `problem` naming the line, for one that ends or rewinds the program (M2,
// M30, '%').
bool CheckUserLines(std::string_view text, std::string& problem);

// The number as the program writes it: to 4 decimals (5 with `inch`),
// trailing zeros and a trailing point dropped, never "-0". The value is
// in the program's units.
std::string FormatGCodeNumber(double value, bool inch);
