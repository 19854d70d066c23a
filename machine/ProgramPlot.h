// A picture of a program seen from above, X to the right and Y up: the
// extent of all it cuts on a light board, each drilled hole as a disk of
// its bit's diameter in the bit's colour, the areas the mill or a bit
// sweeps below the surface in the cutter's colour, the rapids as thin
// lines in the order taken (from the origin, block after block), and under
// it a legend of the cutters: swatch, "T1 0.80 mm: 120 holes".
#pragma once

#include <cstdint>
#include <vector>

#include "machine/GCodeWriter.h"
#include "machine/MachineJob.h"

// Draws the plan as the program cuts it with `options` (depth, step) into
// `pixels` (0x00RRGGBB, rows top to bottom, `width` x `height`), the board
// at most `side` pixels on its longer side. False for a plan that cuts
// nothing.
bool DrawProgramPlot(const CMachinePlan& plan, const CGCodeOptions& options, int side, std::vector<uint32_t>& pixels,
                     int& width, int& height);
