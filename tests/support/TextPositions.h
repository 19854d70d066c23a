// A small independent reading of the positions in a drill file, for tests
// only: it shares no code with the product and knows no number format. It
// judges a rewritten file where gerbv cannot (gerbv crashes on some files)
// and, comparing texts rather than values, it tells X15 from X0015.
//
// Each line of the body but blank and comment lines gives one record: the
// tool selected, and for a hole its coordinates as the texts written, the
// ones the line omits filled in from the lines before; for anything else its
// code (with those coordinates for slots, repeats and routes). Two files
// with equal records (each run of holes in any order) drill the same places
// in the same sequence of commands for any reader that reads their numbers
// alike, and files that share one header are read alike by every reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CTextPosition {
    std::string m_strTool; // "T3" (leading zeros dropped), "" before any selection
    std::string m_strWhat; // "X<x>Y<y>" for a hole; the resolved code for the rest
    bool m_bHole = false;  // a plain hit, which a reordering may move

    bool operator==(const CTextPosition& o) const
    {
        return m_strTool == o.m_strTool && m_strWhat == o.m_strWhat && m_bHole == o.m_bHole;
    }
    bool operator<(const CTextPosition& o) const
    {
        return m_strTool != o.m_strTool   ? m_strTool < o.m_strTool
               : m_strWhat != o.m_strWhat ? m_strWhat < o.m_strWhat
                                          : m_bHole < o.m_bHole;
    }
};

// The records of a file's bytes, in file order: up to a Ctrl-Z, up to M30.
std::vector<CTextPosition> ReadTextPositions(const std::string& bytes);

// True for a line whose code (comment cut, blanks trimmed) is X<n>, Y<n> or
// X<n>Y<n> and nothing else.
bool IsPlainHoleLine(std::string_view line);

// The file's lines, each with its ending, up to a Ctrl-Z.
std::vector<std::string> SplitLines(const std::string& bytes);

// The same records in both files, each run of holes (records between two
// others) in any order. False, with what differs in `why`, when not.
bool SamePositions(const std::string& a, const std::string& b, std::string& why);

// Both files have the same lines but for plain hole lines, which may differ
// in their text and not in their endings, and the same bytes after a Ctrl-Z.
bool OnlyHoleLinesDiffer(const std::string& a, const std::string& b, std::string& why);
