// A judge of milling programs that follows LinuxCNC's canonical moves (as
// rs274 prints them: straight traverses, straight feeds, arc feeds) and
// sweeps the cutter along them, its diameter from the tool number in the
// spindle: bit k of the owned set is T<k>, the end mill the one after. It
// shares no code with the writer: from the file's reading alone it works
// out which cutter each feature needs, then compares with what was swept:
//  - nothing below the surface outside a feature's outline grown by
//    kOutlineSlack (a feature cut along its centre with a cutter up to the
//    tolerance wider than it has that cutter's width);
//  - every milled hole, slot and stroke cut to the depth over its outline
//    shrunk by kOutlineSlack;
//  - every drilled hole plunged at its centre with its nearest bit, once
//    for each time the file gives it, and no other plunge;
//  - no sideways rapid below the surface, no rapid down into material, no
//    cut with the spindle off or no tool in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Rs274Judge.h"
#include "excellon/ExcellonReader.h"

const double kOutlineSlack = 0.02; // mm

// The cutters a program was made for, as the command line was told.
struct CutterSet {
    std::vector<double> bits; // T1 the first
    double mill = 0.0;        // 0: none
    double tolerance = 0.1;
    double millFrom = 0.0; // 0: none
    // The tools cut, as ranges of diameters (--tools MIN-MAX,...); empty: all.
    std::vector<std::pair<double, double>> tools;
};

struct SweepReport {
    std::vector<std::string> faults;
    int holes = 0;       // holes of the tools cut, as the file gives them
    int drilled = 0;     // holes plunged as the file gives them
    int milledHoles = 0; // holes whose whole area was cut
    int paths = 0;       // slots and strokes whose whole area was cut
    bool ended = false;  // the program reached its end
};

// The features of the file that no cutter of the set fits, one line each:
// a program for them must be refused.
std::vector<std::string> UnfitFeatures(const CExcellonReading& reading, const CutterSet& cutters);

// Judges the canonical calls of a program in mm (or, with `inch`, in
// inches) against the file's holes, slots and routes as the reading gives
// them, at drilling depth `depth` (mm).
SweepReport JudgeSweep(const std::vector<CanonCall>& calls, const CExcellonReading& reading, const CutterSet& cutters,
                       double depth, bool inch);
