// What a CAD export writes beside its drill files, read for what a drill
// file leaves open: Allegro's nc_param.txt and ncdrill.log, Eagle's drill
// station info (.dri), DesignSpark's and Easy-PC's "Plot Report", Altium's
// drill report (.DRR), and the Gerber files of the same export, whose extent
// shows how large the board is (their own number format says nothing of the
// drill file's).
//
// A companion is an input like any other: read with size limits, refused
// when binary, and never trusted blindly. One that cannot be read, or that
// contradicts another, gives a note and is not used; nothing a companion
// holds makes a drill file fail.
//
// Costs: a listing of the drill file's folder and the one above (the first
// kMaxFolderEntries entries of each), the text companions whole (at most
// kMaxCompanionBytes each), and at most three Gerbers of at most
// kMaxGerberBytes, scanned once for their coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "excellon/ExcellonReader.h"
#include "model/DrillData.h"

const size_t kMaxFolderEntries = 4096;
const uint64_t kMaxCompanionBytes = 1 << 20;
const uint64_t kMaxGerberBytes = 16 << 20;

// What one companion states about the number format of the drill files of
// its export; each part holds only where its flag is set.
struct CCompanionFormat {
    bool m_bUnits = false;
    EUnits m_units = EUnits::Inch;
    bool m_bZeros = false;
    EZeros m_zeros = EZeros::Trailing; // which zeros the numbers keep
    bool m_bFull = false;              // no zeros suppressed: numbers written in full
    bool m_bInteger = false;
    int m_nInteger = 0;
    bool m_bDecimal = false;
    int m_nDecimal = 0;
    bool m_bIncremental = false; // states incremental coordinates

    bool Any() const { return m_bUnits || m_bZeros || m_bFull || m_bInteger || m_bDecimal || m_bIncremental; }
};

struct CCompanion {
    std::string m_strWhere; // "nc_param.txt in its folder", "... in the folder above"
    CCompanionFormat m_format;
};

// The box a Gerber file of the export draws and flashes in, millimetres.
struct CBoardExtent {
    std::string m_strWhere;
    CDrillPoint m_ptMin, m_ptMax;
};

struct CCompanions {
    std::vector<CCompanion> m_formats;   // the drill file's folder first, then the one above
    std::vector<CBoardExtent> m_extents; // an outline where there is one, else copper layers
    std::vector<std::string> m_notes;    // what could not be used, and why
};

// Reads what a companion's text says of the format. False when the text is
// not a companion of a kind known here, or states nothing; `problem` then
// says why a file of a known kind could not be used ("states both zeros
// suppressed"), or stays empty.
bool ReadCompanionFormat(std::string_view text, CCompanionFormat& format, std::string& problem);

// The extent of what a Gerber file (RS-274X, or RS-274-D with a %FS% and
// %MO% of its own) draws and flashes, in millimetres. False for anything
// else, or a file that draws nothing.
bool ReadGerberExtent(std::string_view text, CDrillPoint& min, CDrillPoint& max);

// Finds and reads the companions of the drill file at `path` in its folder
// and the one above it.
void FindCompanions(const std::string& path, CCompanions& companions);
