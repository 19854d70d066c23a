// A drill file with its repeats (R<n>X..Y..) written out as plain hole lines,
// so that the write-back can order a tool's holes as a whole: the one
// change of text besides the order of holes that `optimize --expand-repeats`
// makes, and says it makes.
//
// Each repeat line becomes one hole line a hole, X<x>Y<y> with the line's own
// ending, every number written as the file writes its own: the coordinate a
// repeat does not step keeps the text that gave it; a stepped one is written
// in the format in force at the line (its units, zeros and digits, in full
// where the file writes its numbers in full, with the sign and decimal point
// of the text it steps from). Every other byte stays.
//
// Costs: one pass over the lines; the new text is built in memory.
#pragma once

#include <string>

#include "excellon/ExcellonReader.h"

struct CExpandedRepeats {
    std::string m_strText;
    int m_nRepeats = 0; // repeat lines written out
    int m_nHoles = 0;   // hole lines they became
};

// The file's text with its repeats written out. The caller reads the text
// again and checks that it gives the same holes: a zero offset (G93) under
// a repeat, which the stepped numbers would count twice, shows there.
CExpandedRepeats ExpandRepeats(const CExcellonReading& reading);

// Whether two readings give the same holes in the same order, each with the
// same tool number, within a nanometre.
bool SameHoles(const CExcellonReading& a, const CExcellonReading& b);
