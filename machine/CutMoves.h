// The moves that mill a hole, or cut a slot or routed stroke, with one
// cutter: what the program writes as G0, G1, G2 and G3, and the picture of
// the program draws. Millimetres, absolute; Z0 is the board's surface.
//
// A milled hole: over the circle the cutter's edge runs along (the hole's
// radius less the cutter's), down at rapid to the retract height, fed to
// the surface, then a helix to the depth (one turn per step), a full circle
// at the depth, and inner circles, each at most kStepover of the cutter's
// diameter inside the one before, until the centre is cut.
//
// A slot or stroke, segment by segment (a line or an arc of its centre
// line): down to the first level (the depth divided in steps of at most
// the step), along the centre line, then round it at each offset (at most
// kStepover apart, the last one where the cutter's edge meets the outline:
// half the width less the cutter's radius), back to the centre line, one
// level deeper, along it the other way, and so on to the depth. Nothing
// the cutter sweeps lies beyond the outline (the segment grown by half its
// width), and every point of it is swept at the depth. A cut narrower than
// the cutter goes along its centre alone.
//
// Every feature starts with the move to it at the safe height and ends back
// at the safe height.
#pragma once

#include <vector>

#include "machine/MachineJob.h"

enum class EMoveKind : uint8_t {
    Rapid,  // G0, straight
    Plunge, // G1 straight down, at the drilling feed
    Feed,   // G1 at the milling feed
    ArcCW,  // G2 at the milling feed, Z may change (a helix)
    ArcCCW, // G3
};

struct CCutMove {
    EMoveKind m_kind;
    double m_dX, m_dY, m_dZ;       // where it ends
    double m_dCentreX, m_dCentreY; // arcs: the centre; an arc ending where it starts is a full circle
};

// The cutter and the heights.
struct CCutSettings {
    double m_dCutter; // diameter, mm
    double m_dDepth;  // below 0
    double m_dRetract, m_dSafe;
    double m_dStep; // depth of one helix turn or one level
};

// The share of the cutter's diameter between neighbouring circles or
// offsets: they overlap by a quarter of it.
const double kStepover = 0.75;

// Appends the moves that mill a hole of `diameter`, larger than the cutter.
void MillHoleMoves(const CDrillPoint& centre, double diameter, const CCutSettings& settings,
                   std::vector<CCutMove>& moves);

// Appends the moves that cut the path, with its width or the cutter's,
// whichever is larger.
void PathMoves(const CCutPath& path, const CCutSettings& settings, std::vector<CCutMove>& moves);
