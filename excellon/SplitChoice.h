// The choice among the splits of a file that states no digits, by what a
// real board allows; see ChooseSplit.
#pragma once

#include "excellon/ExcellonGuess.h"
#include "excellon/ExcellonReader.h"

// Weighs the splits of a file that states no digits by what a real board
// allows, under the reading made with `guesses`: no two holes overlapping
// (centres closer than the sum of their radii), an extent of kMinBoardMm to
// kMaxBoardMm, and, where the export has Gerbers, a board that fits their
// extent. Keeps a split that companions or pitches singled out when it is
// possible; else takes the only possible one; else keeps the rule's split as
// a weak guess. Fills `choice` and returns true when `guesses` now name
// other digits or units, which the file is to be read under again.
bool ChooseSplit(const CExcellonReading& reading, const CCompanions* companions, CGuesses& guesses,
                 CFormatChoice& choice);

const double kMinBoardMm = 3.0;
const double kMaxBoardMm = 620.0; // a 24 x 18 inch panel fits
// A split under which more than this share of holes overlap a neighbour is
// no board (a few overlapping hits draw slots on real ones).
const double kMaxOverlapShare = 0.2;
