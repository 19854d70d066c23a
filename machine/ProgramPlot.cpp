#include "machine/ProgramPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "machine/CutMoves.h"

namespace {

const uint32_t kBackground = 0xFFFFFF;
const uint32_t kBoard = 0xE8F0E0;
const uint32_t kRapid = 0x505050;
const uint32_t kText = 0x000000;
// Colours of the cutters in program order, distinct on the board's green.
const uint32_t kPalette[] = {0xD62728, 0x1F77B4, 0xFF7F0E, 0x9467BD, 0x8C564B,
                             0xE377C2, 0x17BECF, 0xBCBD22, 0x2CA02C, 0x7F7F7F};
const double kPi = 3.14159265358979323846;
const int kMargin = 10;    // pixels round the board
const int kGlyphScale = 2; // the legend's 5 x 7 glyphs, doubled
const int kLegendRow = 22; // pixels per line of the legend

// 5 x 7 glyphs of what the legend writes, a row a byte (bit 4 the left).
struct CGlyph {
    char c;
    uint8_t rows[7];
};
const CGlyph kGlyphs[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},    {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {31, 2, 4, 2, 1, 17, 14}},     {'4', {2, 6, 10, 18, 31, 2, 2}},   {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},     {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},   {'T', {31, 4, 4, 4, 4, 4, 4}},     {'.', {0, 0, 0, 0, 0, 12, 12}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {',', {0, 0, 0, 0, 12, 4, 8}},     {'a', {0, 0, 14, 1, 15, 17, 15}},
    {'b', {16, 16, 22, 25, 17, 17, 30}}, {'d', {1, 1, 13, 19, 17, 17, 15}}, {'e', {0, 0, 14, 17, 31, 16, 14}},
    {'h', {16, 16, 22, 25, 17, 17, 17}}, {'i', {4, 0, 12, 4, 4, 4, 14}},    {'l', {12, 4, 4, 4, 4, 4, 14}},
    {'m', {0, 0, 26, 21, 21, 17, 17}},   {'n', {0, 0, 22, 25, 17, 17, 17}}, {'o', {0, 0, 14, 17, 17, 17, 14}},
    {'r', {0, 0, 22, 25, 16, 16, 16}},   {'s', {0, 0, 14, 16, 14, 1, 30}},  {'t', {8, 8, 28, 8, 8, 9, 6}},
    {'u', {0, 0, 17, 17, 17, 19, 13}},
};

class CCanvas
{
public:
    CCanvas(int width, int height, std::vector<uint32_t>& pixels) : m_nWidth(width), m_nHeight(height), m_pixels(pixels)
    {
        m_pixels.assign(size_t(width) * size_t(height), kBackground);
    }

    void Set(int x, int y, uint32_t colour)
    {
        if (x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight)
            m_pixels[size_t(y) * size_t(m_nWidth) + size_t(x)] = colour;
    }
    void Fill(int left, int top, int right, int bottom, uint32_t colour)
    {
        for (int y = std::max(top, 0); y < std::min(bottom, m_nHeight); ++y)
            for (int x = std::max(left, 0); x < std::min(right, m_nWidth); ++x)
                m_pixels[size_t(y) * size_t(m_nWidth) + size_t(x)] = colour;
    }
    // Every pixel whose centre lies within `r` of the segment, at least the
    // pixels the segment runs through.
    void Capsule(double x0, double y0, double x1, double y1, double r, uint32_t colour)
    {
        r = std::max(r, 0.5);
        const int left = int(std::floor(std::min(x0, x1) - r)), right = int(std::ceil(std::max(x0, x1) + r));
        const int top = int(std::floor(std::min(y0, y1) - r)), bottom = int(std::ceil(std::max(y0, y1) + r));
        const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
        for (int y = std::max(top, 0); y <= std::min(bottom, m_nHeight - 1); ++y) {
            for (int x = std::max(left, 0); x <= std::min(right, m_nWidth - 1); ++x) {
                const double px = x + 0.5 - x0, py = y + 0.5 - y0;
                const double t = length2 > 0.0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
                const double ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= r * r)
                    m_pixels[size_t(y) * size_t(m_nWidth) + size_t(x)] = colour;
            }
        }
    }
    // A line one pixel wide (Bresenham).
    void Line(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        for (int err = dx + dy;;) {
            Set(x0, y0, colour);
            if (x0 == x1 && y0 == y1)
                return;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void Text(int x, int y, const std::string& text)
    {
        for (char c : text) {
            for (const CGlyph& g : kGlyphs) {
                if (g.c != c)
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g.rows[row] & (16 >> col))
                            Fill(x + col * kGlyphScale, y + row * kGlyphScale, x + (col + 1) * kGlyphScale,
                                 y + (row + 1) * kGlyphScale, kText);
            }
            x += 6 * kGlyphScale;
        }
    }

private:
    int m_nWidth, m_nHeight;
    std::vector<uint32_t>& m_pixels;
};

// Millimetres to the picture's pixels: Y up.
struct CView {
    double minX, maxY, scale;
    double X(double x) const { return kMargin + (x - minX) * scale; }
    double Y(double y) const { return kMargin + (maxY - y) * scale; }
};

std::string LegendLine(const CMachinePlan& plan, size_t b)
{
    const CMachineBlock& block = plan.m_blocks[b];
    char head[64];
    std::snprintf(head, sizeof head, "T%d %.2f mm", int(block.m_nTool), block.m_dDiameter);
    std::string text = head + std::string(block.m_bMill ? " end mill" : " bit") + ":";
    const int holes = plan.m_holes.GetTool(int(b))->GetSize();
    int slots = 0, routes = 0;
    for (const CCutPath& path : block.m_paths)
        ++(path.m_bSlot ? slots : routes);
    std::string counts;
    auto add = [&](int n, const char* one, const char* many) {
        if (n > 0)
            counts += (counts.empty() ? " " : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    add(holes, block.m_bMill ? "hole milled" : "hole", block.m_bMill ? "holes milled" : "holes");
    add(slots, "slot", "slots");
    add(routes, "route", "routes");
    return text + counts;
}

// The cut moves of a block's milled holes and paths.
void BlockMoves(const CMachinePlan& plan, size_t b, const CGCodeOptions& options, std::vector<CCutMove>& moves)
{
    const CMachineBlock& block = plan.m_blocks[b];
    const CCutSettings settings = {block.m_dDiameter, options.m_dDrillDepth, options.m_dRetractZ, options.m_dSafeZ,
                                   options.m_dMillStep};
    const CDrillTool& holes = *plan.m_holes.GetTool(int(b));
    for (int i = 0; block.m_bMill && i < holes.GetSize(); ++i)
        MillHoleMoves(holes.GetAt(i), block.m_vdMilled[size_t(i)], settings, moves);
    for (const CCutPath& path : block.m_paths)
        PathMoves(path, settings, moves);
}

// Calls line(x0, y0, x1, y1) for the pieces of a move from (x, y): an arc
// in pieces of at most 10 degrees.
template <class Line> void MovePieces(double x, double y, const CCutMove& move, Line&& line)
{
    if (move.m_kind != EMoveKind::ArcCW && move.m_kind != EMoveKind::ArcCCW) {
        line(x, y, move.m_dX, move.m_dY);
        return;
    }
    const double cx = move.m_dCentreX, cy = move.m_dCentreY;
    const double a0 = std::atan2(y - cy, x - cx), a1 = std::atan2(move.m_dY - cy, move.m_dX - cx);
    const double radius = std::hypot(x - cx, y - cy);
    const double twoPi = 2.0 * kPi;
    double sweep = move.m_kind == EMoveKind::ArcCCW ? a1 - a0 : a0 - a1;
    while (sweep <= 1e-12)
        sweep += twoPi;
    const int pieces = std::max(1, int(std::ceil(sweep / (kPi / 18.0))));
    const double sign = move.m_kind == EMoveKind::ArcCCW ? 1.0 : -1.0;
    double px = x, py = y;
    for (int i = 1; i <= pieces; ++i) {
        const double a = a0 + sign * sweep * i / pieces;
        const double nx = cx + radius * std::cos(a), ny = cy + radius * std::sin(a);
        line(px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

} // namespace

bool DrawProgramPlot(const CMachinePlan& plan, const CGCodeOptions& options, int side, std::vector<uint32_t>& pixels,
                     int& width, int& height)
{
    // The extent: holes with their radius, paths with half their width.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto take = [&](double x, double y, double r) {
        minX = std::min(minX, x - r);
        minY = std::min(minY, y - r);
        maxX = std::max(maxX, x + r);
        maxY = std::max(maxY, y + r);
    };
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        const CDrillTool& holes = *plan.m_holes.GetTool(int(b));
        const CMachineBlock& block = plan.m_blocks[b];
        for (int i = 0; i < holes.GetSize(); ++i)
            take(holes.GetAt(i).x, holes.GetAt(i).y,
                 (block.m_bMill ? block.m_vdMilled[size_t(i)] : block.m_dDiameter) / 2.0);
        for (const CCutPath& path : block.m_paths) {
            const double r = std::max(path.m_dWidth, block.m_dDiameter) / 2.0;
            take(path.m_ptStart.x, path.m_ptStart.y, r);
            for (const CCutSegment& s : path.m_segments)
                take(s.m_ptEnd.x, s.m_ptEnd.y, r);
        }
    }
    if (!(minX <= maxX))
        return false;
    const double span = std::max({maxX - minX, maxY - minY, 1e-3});
    const CView view = {minX, maxY, (side - 2 * kMargin) / span};
    const int boardWidth = int(std::ceil((maxX - minX) * view.scale)) + 2 * kMargin;
    const int boardHeight = int(std::ceil((maxY - minY) * view.scale)) + 2 * kMargin;
    size_t longest = 0;
    for (size_t b = 0; b < plan.m_blocks.size(); ++b)
        longest = std::max(longest, LegendLine(plan, b).size());
    width = std::max(boardWidth, int(longest) * 6 * kGlyphScale + 4 * kMargin + 16);
    height = boardHeight + int(plan.m_blocks.size()) * kLegendRow + kMargin;
    CCanvas canvas(width, height, pixels);
    canvas.Fill(kMargin / 2, kMargin / 2, boardWidth - kMargin / 2, boardHeight - kMargin / 2, kBoard);

    // The cuts, then the rapids over them.
    std::vector<CCutMove> moves;
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        const CMachineBlock& block = plan.m_blocks[b];
        const uint32_t colour = kPalette[b % (sizeof kPalette / sizeof kPalette[0])];
        const double r = block.m_dDiameter / 2.0 * view.scale;
        const CDrillTool& holes = *plan.m_holes.GetTool(int(b));
        for (int i = 0; !block.m_bMill && i < holes.GetSize(); ++i) {
            const double x = view.X(holes.GetAt(i).x), y = view.Y(holes.GetAt(i).y);
            canvas.Capsule(x, y, x, y, r, colour);
        }
        moves.clear();
        BlockMoves(plan, b, options, moves);
        double x = NAN, y = NAN;
        for (const CCutMove& move : moves) {
            if (move.m_dZ < 0.0 && std::isfinite(x))
                MovePieces(x, y, move, [&](double x0, double y0, double x1, double y1) {
                    canvas.Capsule(view.X(x0), view.Y(y0), view.X(x1), view.Y(y1), r, colour);
                });
            x = move.m_dX;
            y = move.m_dY;
        }
    }
    double atX = 0.0, atY = 0.0;
    auto rapid = [&](const CDrillPoint& p) {
        canvas.Line(int(std::floor(view.X(atX))), int(std::floor(view.Y(atY))), int(std::floor(view.X(p.x))),
                    int(std::floor(view.Y(p.y))), kRapid);
        atX = p.x;
        atY = p.y;
    };
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        const CDrillTool& holes = *plan.m_holes.GetTool(int(b));
        for (int i = 0; i < holes.GetSize(); ++i)
            rapid(holes.GetAt(i));
        for (const CCutPath& path : plan.m_blocks[b].m_paths) {
            rapid(path.m_ptStart);
            const CDrillPoint end = path.m_segments.empty() ? path.m_ptStart : path.m_segments.back().m_ptEnd;
            atX = end.x;
            atY = end.y;
        }
    }

    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        const int top = boardHeight + int(b) * kLegendRow + 4;
        canvas.Fill(kMargin, top, kMargin + 14, top + 14, kPalette[b % (sizeof kPalette / sizeof kPalette[0])]);
        canvas.Text(kMargin + 24, top, LegendLine(plan, b));
    }
    return true;
}
