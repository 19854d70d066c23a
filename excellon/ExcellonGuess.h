// The format of a drill file that does not state it: what its numbers and
// comments show, and the decision made from them.
//
// Where the file is silent, the reading first follows the documented
// defaults (inch, 2.4 digits for inch and 3.3 for metric, trailing zeros
// kept), noting the evidence as it goes. The decision below then replaces a
// default wherever the evidence contradicts it, and says so; the file is
// read once more under the decision when it changed anything.
//
// - Units: Allegro's ";Holesize ... MILS|MM" tool comments; else the tool
//   diameters (a largest drill under 0.28 is inches, over 0.5 millimetres).
// - Zeros: a writer that drops trailing zeros never ends a number with 0, one
//   that drops leading zeros never starts one with 0; numbers that do both
//   and are all as long are written in full, where the zeros do not matter.
// - Digits: the split under which each hole's step to its nearest neighbour
//   of the same tool (and the repeat steps) falls on a standard pitch of
//   parts (0.5 to 5.08 mm, 0.1 inch and its halves) far more often than
//   chance would put it there, and far more often than under the default.
//   Chance is what the steps near each pitch, but off it, show. The nearest
//   neighbours are those of the set of holes, so the order of the holes
//   changes nothing: a file and its write-back read alike. gEDA PCB 1.7
//   writes mils under "INCH,TZ", Allegro 3.5 or 4.4 at will, and only the
//   spacing of the holes shows it. Numbers in full and longer than the
//   default's take the extra digits as decimals unless the steps show
//   otherwise.
//
// Costs: the nearest neighbours of at most a few thousand holes (k-d
// trees); a larger file adds a pass over its holes' positions to choose
// them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "excellon/ExcellonReader.h"

struct CNumber;

// What the reading notes while it follows a default.
struct CFormatEvidence {
    // Integer coordinate texts read while the zeros or the digits were not
    // stated, by digit count: how many, how many start with 0 and end with 0.
    static const int kWidths = 24;
    int64_t m_nByWidth[kWidths] = {};
    int64_t m_nStartZero[kWidths] = {};
    int64_t m_nEndZero[kWidths] = {};
    bool m_bUnitsUnstated = false;  // a position was read with units not stated
    bool m_bZerosUnstated = false;  // an integer text was read with zeros not stated
    bool m_bDigitsUnstated = false; // likewise for digits
    bool m_bIncremental = false;
    int m_nHolesizeMils = 0, m_nHolesizeMm = 0;
    double m_dLargestDiameter = 0.0; // as written, before any unit
    int m_nDiameters = 0;
    std::vector<CTextSpan> m_repeatSteps; // the first few, for the pitch count
    // The box of every hole with finite coordinates, in the reading's
    // positions (millimetres); empty (min above max) without one.
    CDrillPoint m_ptHolesMin{HUGE_VAL, HUGE_VAL}, m_ptHolesMax{-HUGE_VAL, -HUGE_VAL};

    // Notes an integer coordinate text; zero itself shows nothing.
    void NoteInteger(const CNumber& n);
    void NoteHole(double x, double y)
    {
        if (std::isfinite(x) && std::isfinite(y)) {
            m_ptHolesMin = CDrillPoint(std::min(m_ptHolesMin.x, x), std::min(m_ptHolesMin.y, y));
            m_ptHolesMax = CDrillPoint(std::max(m_ptHolesMax.x, x), std::max(m_ptHolesMax.y, y));
        }
    }
};

// The decisions for what the file leaves unstated; each holds only where it
// is set, the defaults elsewhere. A decision is Guessed (from the file's own
// evidence) or Companion (from a file of the same export), its why saying
// which.
struct CGuesses {
    bool m_bUnits = false;
    EUnits m_units = EUnits::Inch;
    EDecision m_unitsDecision = EDecision::Guessed;
    std::string m_strUnitsWhy;
    bool m_bZeros = false;
    EZeros m_zeros = EZeros::Trailing;
    EDecision m_zerosDecision = EDecision::Guessed;
    std::string m_strZerosWhy;
    // The file states the zeros, and every number of it says the other: the
    // guess replaces the statement (Easy-PC and DesignSpark write LZ for
    // "leading zeros suppressed").
    bool m_bZerosAgainstStatement = false;
    bool m_bDigits = false;
    int m_nInteger = 0, m_nDecimal = 0;
    EDecision m_digitsDecision = EDecision::Guessed;
    std::string m_strDigitsWhy;

    // Where the file states no digits: the splits its numbers could have
    // (integer, decimal), and the one count of a split that the numbers'
    // values depend on (the integer digits for numbers read from the left).
    std::vector<std::pair<int, int>> m_splits;
    bool m_bSplitsFromLeft = false;
    // The digits were singled out (by a companion, or steps on a standard
    // pitch, which may also confirm the default) rather than taken by rule.
    bool m_bDigitsSingledOut = false;
    // The units are neither stated nor shown by anything: both are candidates.
    bool m_bUnitsOpen = false;
    // Something this reading does not follow, which makes any guess weak.
    std::string m_strDoubt;
    // Companions not used, and why; for the reading's notes.
    std::vector<std::string> m_notes;

    bool Any() const { return m_bUnits || m_bZeros || m_bDigits; }
};

// Decides from the evidence of a reading made under the defaults, and the
// export's companions when given: what the file leaves open, a companion
// fills where it agrees with what the file states and with the other
// companions.
CGuesses DecideFormat(const CFormatEvidence& evidence, const CExcellonReading& reading, const CCompanions* companions);

// The holes the guesses look at, as a set, whatever the order of the file:
// every hole given by two texts of its own up to a few thousand; in a larger
// file those of some cells of a grid over the board (see the .cpp).
std::vector<uint32_t> ChooseHoles(const CExcellonReading& reading, const CFormatEvidence& evidence);

// The documented default digits of a unit: inch 2.4, metric 3.3.
int DefaultInteger(EUnits units);
int DefaultDecimal(EUnits units);
