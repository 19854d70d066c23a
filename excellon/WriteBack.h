// The write-back of a drilling order: the input file itself, with only its
// hole lines moved, so that a machine drills exactly the holes of the input.
//
// Every line that is not a movable hole line is copied byte for byte, with
// its own ending, in its place. A movable hole line is a Hole line (X and Y
// words only) whose hole both coordinates' texts give. Each such line
// receives a hole of its block in the new order, written as X<x text>Y<y
// text> from the number texts that gave that hole its position in the input
// (a coordinate its own line omitted comes from the line that set it last),
// so that every reader reads the hole exactly as it read the input, its own
// guesses about an unstated format included. Holes are followed by identity, never by value:
// X15 and X0015 are different places under leading zeros. What followed the
// code on the hole's own line (blanks, a comment) goes with the hole, since a
// comment on a hole line speaks of that hole; the line ending stays with the
// line.
//
// The file decides the sequence of blocks. A block is a run of one tool's
// movable hole lines that nothing but blank and comment lines interrupts:
// holes never move across a tool change, a stop, a zero offset or any other
// command, nor across a line that drills or routes otherwise (a repeat, a
// G85 slot, a route, a hole with other codes). Such lines stay where they
// are, byte for byte; a tool that has them has its plain holes reordered
// within the runs they bound. A line that starts from the position before
// it (a repeat, a route move or slot that omits X or Y, the tool-down of a
// route, a hole whose coordinate no number states) keeps the hole before
// it in its place, written with both coordinates. Each block is ordered on
// its own, from where the machine stands when it starts.
//
// A block whose new order would make the path longer keeps the file's order
// (KeepFileOrderWhereShorter): what is written is never longer than the file.
//
// The plan comes from what the file's reading recorded of each line (its
// kind and what it states: ExcellonReader.h), never from a second look at
// the text, so that the two cannot disagree about a line.
//
// Costs: the plan holds 16 bytes a position of the machine's path and 4 a
// hole besides the reading; planning and writing are passes over the lines,
// and the text is written in pieces (WriteBackPieces).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "excellon/ExcellonReader.h"
#include "model/DrillData.h"
#include "path/Improve.h"

enum class EGeometry : uint8_t {
    File,   // the reading's positions: real millimetres
    Window, // the window's: every number as written times 0.001
};

// A position of the machine's path: 16 bytes, where the job model's
// CDrillPoint takes 24 (its virtual destructor adds a pointer).
struct CPathPoint {
    double x, y;

    CPathPoint(const CDrillPoint& p) : x(p.x), y(p.y) {}
    operator CDrillPoint() const { return CDrillPoint(x, y); }
};

// A block of two holes or more (a single hole has nothing to move).
struct CHoleBlock {
    uint32_t m_nFirstHole; // into the reading's holes, which are consecutive for a block
    uint32_t m_nHoles;
    uint64_t m_nFirstPoint;          // into CWriteBack::m_path
    bool m_bKeptInFileOrder = false; // its new order was longer
};

class CWriteBack
{
public:
    // Set when the file cannot be written back faithfully: the line
    // (0-based) and a sentence that names the construct and what to do.
    int32_t m_nErrorLine = -1;
    std::string m_strError;

    EGeometry m_geometry = EGeometry::File;
    std::vector<CHoleBlock> m_blocks; // in file order
    // Every position the machine goes through, in the order of the file to
    // be written: holes, both ends of each slot, route points.
    std::vector<CPathPoint> m_path;
    // For the hole of each hole line (indexed as the reading's holes): the
    // hole written on that line. The identity outside the blocks.
    std::vector<uint32_t> m_holeOnLine;
    // Per hole: its line is written as X<x>Y<y> (every movable hole line, and
    // those that stay for a line after them, made explicit).
    std::vector<bool> m_vbRewritten;

    bool Refused() const { return m_nErrorLine >= 0; }
};

// Plans the write-back of a reading that was read without refusal: the
// refusal, or the blocks and the path in file order with the
// positions of `geometry`.
void PlanWriteBack(const CExcellonReading& reading, EGeometry geometry, CWriteBack& plan);

// The machine's travel along the path from the origin, in the measure of
// the optimiser (millimetres of the plan's geometry). For the file's
// geometry it is FileOrderTravel of the file that WriteBackText gives.
double PathTravel(const CWriteBack& plan);

// Orders every block by the greedy pass, one after the other in file order,
// each from the last position before it. `pPlaced`, when given, counts the
// holes placed (see OptimizeTool), for another thread to show progress.
void OrderBlocksGreedy(CWriteBack& plan, std::atomic<int64_t>* pPlaced = nullptr);

// Gives back the file's order to every block whose new order makes the path
// longer, block against block where they follow one another directly, so
// that the path is never longer than the file's (and no longer than the new
// orders gave). Marks those blocks m_bKeptInFileOrder.
void KeepFileOrderWhereShorter(const CExcellonReading& reading, CWriteBack& plan);

// Shortens the blocks' orders further by the local search under `control`
// (its fixed tools are replaced): every block a tool, everything between
// two blocks a fixed one. The path's travel never grows. False when the
// time ran out or the stop flag was set first.
bool ImproveBlocks(CWriteBack& plan, const CImproveControl& control);

// The file to write: the reading's bytes with the hole lines as planned.
std::string WriteBackText(const CExcellonReading& reading, const CWriteBack& plan);
// The same in pieces of about 64 KiB, each handed to `append`, so that the
// text is never held whole; false as soon as `append` is.
bool WriteBackPieces(const CExcellonReading& reading, const CWriteBack& plan,
                     const std::function<bool(std::string_view)>& append);
