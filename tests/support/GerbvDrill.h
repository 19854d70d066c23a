// gerbv's reading of a drill file, as a second reader to judge ours by: its
// drill export (gerbv -x drill -o OUT FILE) writes what it understood in a
// fixed dialect of its own, its tools renumbered, every hole on a line.
#pragma once

#include <string>
#include <vector>

// gerbv is a Linux program, which a Windows test cannot run: the Windows
// run leaves its judgement out, and compares what the Windows command line
// writes with the Linux one's byte for byte instead (scripts/test-windows).
#ifdef _WIN32
constexpr bool kGerbvJudges = false;
#else
constexpr bool kGerbvJudges = true;
#endif

struct CGerbvDrill {
    bool m_bRead = false;              // gerbv ran, exited with 0 and wrote the export
    std::string m_strError;            // why not
    std::vector<std::string> m_header; // the export's lines up to '%': units, tools
    std::vector<std::string> m_holes;  // each later line with the tool before it: "T10 X078740Y-58268"
};

// Runs gerbv on `path`, writing its export to `exportPath`.
CGerbvDrill ReadWithGerbv(const std::string& path, const std::string& exportPath);
// The export gerbv wrote to `exportPath`, for a caller that ran gerbv itself.
CGerbvDrill ReadGerbvExport(const std::string& exportPath);

// Equal headers and the same holes, in any order: what a reordering keeps.
bool SameHolesAnyOrder(const CGerbvDrill& a, const CGerbvDrill& b, std::string& difference);
