#include "SweptJudge.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// rs274 prints 4 decimals: a length it prints is within this of the move.
const double kPrinted = 0.001; // mm
// How finely the judge samples a move (mm along it) and an area (mm apart).
const double kMoveStep = 0.01;
const double kAreaStep = 0.02;
const double kTwoPi = 6.283185307179586;

struct P {
    double x, y;
};
P operator-(P a, P b)
{
    return {a.x - b.x, a.y - b.y};
}
double Dist(P a, P b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A piece of centre line: a segment, or an arc round c from a, turning
// `turn` radians (positive counter-clockwise).
struct Piece {
    P a, b, c;
    bool arc = false;
    double turn = 0.0;
};

double DistToSegment(P p, P a, P b)
{
    const P d = b - a, q = p - a;
    const double l2 = d.x * d.x + d.y * d.y;
    const double t = l2 > 0.0 ? std::clamp((q.x * d.x + q.y * d.y) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(q.x - t * d.x, q.y - t * d.y);
}

double DistToPiece(P p, const Piece& piece)
{
    if (!piece.arc)
        return DistToSegment(p, piece.a, piece.b);
    const double r = Dist(piece.a, piece.c);
    if (std::fabs(piece.turn) >= kTwoPi - 1e-9)
        return std::fabs(Dist(p, piece.c) - r);
    // Within the arc's angles: the radial distance; else the nearer end.
    const double a0 = std::atan2(piece.a.y - piece.c.y, piece.a.x - piece.c.x);
    double ap = std::atan2(p.y - piece.c.y, p.x - piece.c.x) - a0;
    if (piece.turn < 0.0)
        ap = -ap;
    ap = std::fmod(std::fmod(ap, kTwoPi) + kTwoPi, kTwoPi);
    if (ap <= std::fabs(piece.turn) && Dist(p, piece.c) > 0.0)
        return std::fabs(Dist(p, piece.c) - r);
    return std::min(Dist(p, piece.a), Dist(p, piece.b));
}

// The point a fraction t along the piece.
P PointAt(const Piece& piece, double t)
{
    if (!piece.arc)
        return {piece.a.x + t * (piece.b.x - piece.a.x), piece.a.y + t * (piece.b.y - piece.a.y)};
    const double r = Dist(piece.a, piece.c);
    const double angle = std::atan2(piece.a.y - piece.c.y, piece.a.x - piece.c.x) + t * piece.turn;
    return {piece.c.x + r * std::cos(angle), piece.c.y + r * std::sin(angle)};
}

double PieceLength(const Piece& piece)
{
    return piece.arc ? std::fabs(piece.turn) * Dist(piece.a, piece.c) : Dist(piece.a, piece.b);
}

// An arc from a to b round c, counter-clockwise or not, whole when a is b.
Piece ArcPiece(P a, P b, P c, bool ccw, int extraTurns = 0)
{
    Piece piece{a, b, c, true, 0.0};
    double sweep = std::atan2(b.y - c.y, b.x - c.x) - std::atan2(a.y - c.y, a.x - c.x);
    if (ccw) {
        while (sweep <= 1e-9)
            sweep += kTwoPi;
    } else {
        while (sweep >= -1e-9)
            sweep -= kTwoPi;
    }
    piece.turn = sweep + (ccw ? 1.0 : -1.0) * kTwoPi * extraTurns;
    return piece;
}

// A feature of the file: its centre line (a hole is a point), the half
// width of its outline, and what the judge expects of it.
struct Feature {
    std::vector<Piece> pieces;
    double half = 0.0;    // of the outline the cutter may reach
    double covered = 0.0; // of the area that must be cut to depth; 0 for a drilled hole
    int tool = 0;         // the cutter expected
    bool drilled = false;
    bool hole = false; // else a slot or a route
    P centre{0, 0};
    std::string what; // for messages
};

int NearestBit(const CutterSet& set, double d)
{
    int best = -1;
    for (size_t k = 0; k < set.bits.size(); ++k) {
        const double gap = std::fabs(set.bits[k] - d);
        if (gap > set.tolerance + 1e-6)
            continue;
        const double bestGap = best < 0 ? INFINITY : std::fabs(set.bits[size_t(best)] - d);
        if (best < 0 || gap < bestGap - 1e-6 || (gap <= bestGap + 1e-6 && set.bits[k] > set.bits[size_t(best)]))
            best = int(k);
    }
    return best;
}

double Diameter(const CutterSet& set, int tool)
{
    if (tool >= 1 && size_t(tool) <= set.bits.size())
        return set.bits[size_t(tool) - 1];
    if (set.mill > 0.0 && size_t(tool) == set.bits.size() + 1)
        return set.mill;
    return NAN;
}

bool Chosen(const CutterSet& set, double d)
{
    if (set.tools.empty())
        return true;
    for (const auto& range : set.tools)
        if (d >= range.first - 0.0005 && d <= range.second + 0.0005)
            return true;
    return false;
}

// The features with the cutters the rules give them; `faults` gets those
// that no cutter fits (the program should have been refused).
std::vector<Feature> Features(const CExcellonReading& reading, const CutterSet& set, std::vector<std::string>& faults)
{
    std::vector<Feature> features;
    const int millTool = int(set.bits.size()) + 1;
    for (const CFileHole& hole : reading.m_holes) {
        if (hole.m_nTool < 0) {
            faults.push_back("a hole without a tool, line " + std::to_string(hole.m_nLine + 1));
            continue;
        }
        const double d = reading.m_tools[size_t(hole.m_nTool)].m_dDiameter;
        if (!Chosen(set, d))
            continue;
        Feature f;
        f.hole = true;
        f.centre = {hole.m_dX, hole.m_dY};
        f.pieces.push_back({f.centre, f.centre, f.centre});
        f.what = "the hole of line " + std::to_string(hole.m_nLine + 1);
        const int bit = NearestBit(set, d);
        const bool millFrom = set.mill > 0.0 && set.millFrom > 0.0 && d >= set.millFrom && d > set.mill;
        if (bit >= 0 && !millFrom) {
            f.drilled = true;
            f.tool = bit + 1;
            f.half = std::max(d, set.bits[size_t(bit)]) / 2.0;
        } else if (set.mill > 0.0 && d > set.mill) {
            f.tool = millTool;
            f.half = f.covered = d / 2.0;
        } else {
            faults.push_back("no cutter fits " + f.what);
            continue;
        }
        features.push_back(f);
    }
    auto path = [&](int32_t tool, std::vector<Piece> pieces, uint32_t line) {
        const double w = reading.m_tools[size_t(tool)].m_dDiameter;
        if (!Chosen(set, w))
            return;
        Feature f;
        f.pieces = std::move(pieces);
        f.what = "the cut of line " + std::to_string(line + 1);
        if (set.mill > 0.0 && w >= set.mill - set.tolerance - 1e-6) {
            f.tool = millTool;
        } else if (NearestBit(set, w) >= 0) {
            f.tool = NearestBit(set, w) + 1;
        } else {
            faults.push_back("no cutter fits " + f.what);
            return;
        }
        f.half = std::max(w, Diameter(set, f.tool)) / 2.0;
        f.covered = w / 2.0;
        features.push_back(f);
    };
    if (set.mill <= 0.0)
        return features; // slots and routes are left out
    for (const CFileSlot& slot : reading.m_slots)
        path(slot.m_nTool, {{{slot.m_ptStart.x, slot.m_ptStart.y}, {slot.m_ptEnd.x, slot.m_ptEnd.y}, {0, 0}}},
             slot.m_nLine);
    for (const CFileRoute& route : reading.m_routes) {
        if (!route.m_bCut || route.m_nPointCount == 0)
            continue;
        const CRoutePoint* points = reading.m_routePoints.data() + route.m_nFirstPoint;
        std::vector<Piece> pieces;
        P at{points[0].m_pt.x, points[0].m_pt.y};
        for (uint32_t i = 1; i < route.m_nPointCount; ++i) {
            const P to{points[i].m_pt.x, points[i].m_pt.y};
            if (points[i].m_move == ERouteMove::Line)
                pieces.push_back({at, to, {0, 0}});
            else
                pieces.push_back(ArcPiece(at, to, {points[i].m_ptCentre.x, points[i].m_ptCentre.y},
                                          points[i].m_move == ERouteMove::ArcCCW));
            at = to;
        }
        if (pieces.empty())
            pieces.push_back({at, at, {0, 0}});
        path(route.m_nTool, pieces, points[0].m_nLine);
    }
    return features;
}

double DistToFeature(P p, const Feature& f)
{
    double d = INFINITY;
    for (const Piece& piece : f.pieces)
        d = std::min(d, DistToPiece(p, piece));
    return d;
}

// A square grid of buckets (1 mm), each listing what reaches into it.
class CGrid
{
public:
    void Add(double minX, double minY, double maxX, double maxY, size_t item)
    {
        for (long x = Cell(minX); x <= Cell(maxX); ++x)
            for (long y = Cell(minY); y <= Cell(maxY); ++y)
                m_cells[Key(x, y)].push_back(item);
    }
    const std::vector<size_t>& At(P p) const
    {
        static const std::vector<size_t> none;
        const auto it = m_cells.find(Key(Cell(p.x), Cell(p.y)));
        return it == m_cells.end() ? none : it->second;
    }

private:
    static long Cell(double v) { return long(std::floor(v)); }
    static long long Key(long x, long y) { return (long long)(x)*4000037LL + y; }
    std::unordered_map<long long, std::vector<size_t>> m_cells;
};

void Bounds(const std::vector<Piece>& pieces, double grow, double& minX, double& minY, double& maxX, double& maxY)
{
    minX = minY = INFINITY;
    maxX = maxY = -INFINITY;
    for (const Piece& piece : pieces) {
        std::vector<P> points = {piece.a, piece.b};
        if (piece.arc) { // the whole circle: enough for a bound
            const double r = Dist(piece.a, piece.c);
            points.push_back({piece.c.x - r, piece.c.y - r});
            points.push_back({piece.c.x + r, piece.c.y + r});
        }
        for (const P& p : points) {
            minX = std::min(minX, p.x - grow);
            minY = std::min(minY, p.y - grow);
            maxX = std::max(maxX, p.x + grow);
            maxY = std::max(maxY, p.y + grow);
        }
    }
}

// A move of the cutter below the surface, in mm.
struct Cut {
    Piece piece;
    double z0, z1;
    int tool;
    double radius;
};

class CSweep
{
public:
    CSweep(const CExcellonReading& reading, const CutterSet& set, double depth, bool inch)
        : m_set(set), m_dDepth(depth), m_dScale(inch ? 25.4 : 1.0), m_dTol(inch ? 0.00006 * 25.4 : kPrinted)
    {
        m_features = Features(reading, set, m_report.faults);
        for (size_t i = 0; i < m_features.size(); ++i) {
            double minX, minY, maxX, maxY;
            Bounds(m_features[i].pieces, m_features[i].half + kOutlineSlack, minX, minY, maxX, maxY);
            m_featureGrid.Add(minX, minY, maxX, maxY, i);
        }
    }

    void Follow(const CanonCall& call, size_t index);
    SweepReport Finish();

private:
    void Fault(const std::string& what) { m_report.faults.push_back("call " + std::to_string(m_nIndex) + ": " + what); }
    void Move(const Piece& piece, double z, bool feed);
    void CheckInside(const Cut& cut);
    void EndBelow();
    double Mm(const CanonCall& call, size_t i) const { return call.Number(i) * m_dScale; }

    const CutterSet& m_set;
    const double m_dDepth, m_dScale, m_dTol;
    std::vector<Feature> m_features;
    CGrid m_featureGrid;
    SweepReport m_report;
    std::vector<Cut> m_cutsAtDepth;
    size_t m_nIndex = 0;
    P m_at{0, 0};
    double m_dZ = 0.0;
    bool m_bKnown = false; // a position was set
    bool m_bSpindle = false;
    int m_nSelected = -1, m_nTool = -1, m_nMessageTool = -1;
    // The plunge under way: where it went below the surface, whether it
    // moved sideways since and whether it reached the depth.
    bool m_bBelow = false, m_bMovedBelow = false, m_bReachedDepth = false;
    P m_entry{0, 0};
    double m_dDeepestHere = INFINITY;
    std::vector<std::pair<P, int>> m_plunges; // drilled: where and with which tool
};

void CSweep::CheckInside(const Cut& cut)
{
    const double length = PieceLength(cut.piece);
    const int steps = std::max(1, int(std::ceil(length / kMoveStep)));
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double z = cut.z0 + t * (cut.z1 - cut.z0);
        if (z >= -m_dTol)
            continue; // above the surface cuts nothing
        const P p = PointAt(cut.piece, t);
        bool inside = false;
        for (size_t f : m_featureGrid.At(p)) {
            const Feature& feature = m_features[f];
            if (DistToFeature(p, feature) + cut.radius <= feature.half + kOutlineSlack + m_dTol) {
                inside = true;
                break;
            }
        }
        if (!inside) {
            Fault("T" + std::to_string(cut.tool) + " cuts below the surface at X" + std::to_string(p.x) + " Y" +
                  std::to_string(p.y) + ", outside every feature grown by 0.02 mm");
            return;
        }
    }
}

// A plunge straight down to the depth and back with a bit drills a hole; the
// mill's plunges are milling, judged by the area they cut.
void CSweep::EndBelow()
{
    const bool bit = m_nTool >= 1 && size_t(m_nTool) <= m_set.bits.size();
    if (m_bBelow && m_bReachedDepth && !m_bMovedBelow && bit)
        m_plunges.push_back({m_entry, m_nTool});
    m_bBelow = false;
}

void CSweep::Move(const Piece& piece, double z, bool feed)
{
    const bool sideways = Dist(piece.a, piece.b) > m_dTol || piece.arc;
    const double lowest = std::min(m_dZ, z);
    if (!feed && sideways && lowest < -m_dTol)
        Fault("a sideways rapid below the surface");
    if (z < m_dDepth - m_dTol)
        Fault("below the drilling depth");
    if (sideways)
        m_dDeepestHere = INFINITY;
    if (!feed && z < m_dZ && z < -m_dTol && !(z > m_dDeepestHere + m_dTol))
        Fault("a rapid down into material");
    if (feed && lowest < m_dTol && (!m_bSpindle || m_nTool < 0))
        Fault("a cut with the spindle off or no tool");
    const double radius = Diameter(m_set, m_nTool) / 2.0;
    if (feed && lowest < -m_dTol) {
        if (!std::isfinite(radius)) {
            Fault("a cut with T" + std::to_string(m_nTool) + ", which is none of the cutters");
        } else {
            const Cut cut{piece, m_dZ, z, m_nTool, radius};
            CheckInside(cut);
            if (m_dZ <= m_dDepth + m_dTol && z <= m_dDepth + m_dTol)
                m_cutsAtDepth.push_back(cut);
            else if (z <= m_dDepth + m_dTol) // down to the depth: the cutter's disk there
                m_cutsAtDepth.push_back({{piece.b, piece.b, {0, 0}}, z, z, m_nTool, radius});
        }
    }
    if (feed)
        m_dDeepestHere = std::min(m_dDeepestHere, z);
    // The plunge's life below the surface.
    if (!m_bBelow && z < -m_dTol) {
        m_bBelow = true;
        m_bMovedBelow = false;
        m_bReachedDepth = false;
        m_entry = piece.b;
        if (m_dZ < -m_dTol)
            m_entry = piece.a;
    }
    if (m_bBelow) {
        m_bMovedBelow = m_bMovedBelow || sideways;
        m_bReachedDepth = m_bReachedDepth || z <= m_dDepth + m_dTol;
        if (z >= -m_dTol)
            EndBelow();
    }
    m_at = piece.b;
    m_dZ = z;
    m_bKnown = true;
}

void CSweep::Follow(const CanonCall& call, size_t index)
{
    m_nIndex = index;
    const std::string& name = call.name;
    if (name == "STRAIGHT_TRAVERSE" || name == "STRAIGHT_FEED") {
        const P to{Mm(call, 0), Mm(call, 1)};
        Move({m_bKnown ? m_at : to, to, {0, 0}}, Mm(call, 2), name == "STRAIGHT_FEED");
    } else if (name == "ARC_FEED") {
        // first_end, second_end, first_axis, second_axis, rotation, axis_end_point
        const P to{Mm(call, 0), Mm(call, 1)}, centre{Mm(call, 2), Mm(call, 3)};
        const int rotation = int(call.Number(4));
        const bool whole = Dist(m_at, to) <= m_dTol;
        Piece piece = ArcPiece(m_at, to, centre, rotation > 0, std::abs(rotation) - 1);
        if (whole)
            piece.turn = (rotation > 0 ? 1.0 : -1.0) * kTwoPi * std::abs(rotation);
        if (std::fabs(Dist(m_at, centre) - Dist(to, centre)) > 2 * m_dTol)
            Fault("an arc whose end is off its circle");
        Move(piece, Mm(call, 5), true);
    } else if (name == "SELECT_TOOL") {
        m_nSelected = int(call.Number(0));
    } else if (name == "CHANGE_TOOL") {
        m_nTool = m_nSelected;
    } else if (name == "PROGRAM_STOP") {
        if (m_nMessageTool >= 0)
            m_nTool = m_nMessageTool;
    } else if (name == "MESSAGE") {
        const std::string text = call.args.empty() ? "" : call.args[0];
        const size_t t = text.find('T');
        m_nMessageTool = t == std::string::npos ? -1 : std::atoi(text.c_str() + t + 1);
    } else if (name == "START_SPINDLE_CLOCKWISE") {
        m_bSpindle = true;
    } else if (name == "STOP_SPINDLE_TURNING") {
        m_bSpindle = false;
    } else if (name == "PROGRAM_END") {
        m_report.ended = true;
    }
}

SweepReport CSweep::Finish()
{
    EndBelow();
    // Drilled holes: each plunge matched to one hole of its place and bit.
    std::multimap<std::pair<long long, long long>, size_t> plunges; // by 0.01 mm cell: index
    auto key = [](P p) {
        return std::make_pair((long long)std::llround(p.x * 100.0), (long long)std::llround(p.y * 100.0));
    };
    for (size_t i = 0; i < m_plunges.size(); ++i)
        plunges.insert({key(m_plunges[i].first), i});
    for (const Feature& f : m_features)
        m_report.holes += f.hole;
    for (const Feature& f : m_features) {
        if (!f.drilled)
            continue;
        bool found = false;
        for (long long dx = -1; dx <= 1 && !found; ++dx) {
            for (long long dy = -1; dy <= 1 && !found; ++dy) {
                auto k = key(f.centre);
                k.first += dx;
                k.second += dy;
                const auto range = plunges.equal_range(k);
                for (auto it = range.first; it != range.second; ++it) {
                    const auto& plunge = m_plunges[it->second];
                    if (plunge.second == f.tool && std::fabs(plunge.first.x - f.centre.x) <= m_dTol &&
                        std::fabs(plunge.first.y - f.centre.y) <= m_dTol) {
                        plunges.erase(it);
                        found = true;
                        break;
                    }
                }
            }
        }
        if (found)
            ++m_report.drilled;
        else
            m_report.faults.push_back(f.what + " is not plunged at its centre with T" + std::to_string(f.tool));
    }
    for (const auto& left : plunges)
        m_report.faults.push_back("a plunge with T" + std::to_string(m_plunges[left.second].second) + " at X" +
                                  std::to_string(m_plunges[left.second].first.x) + " Y" +
                                  std::to_string(m_plunges[left.second].first.y) + " that drills no hole");
    // Milled features: every point of the outline shrunk by the slack within
    // the cutter of some cut at the depth.
    CGrid cuts;
    for (size_t i = 0; i < m_cutsAtDepth.size(); ++i) {
        double minX, minY, maxX, maxY;
        Bounds({m_cutsAtDepth[i].piece}, m_cutsAtDepth[i].radius, minX, minY, maxX, maxY);
        cuts.Add(minX, minY, maxX, maxY, i);
    }
    for (const Feature& f : m_features) {
        if (f.drilled)
            continue;
        const double reach = f.covered - kOutlineSlack;
        double minX, minY, maxX, maxY;
        Bounds(f.pieces, reach, minX, minY, maxX, maxY);
        bool whole = true;
        for (double x = minX; x <= maxX && whole; x += kAreaStep) {
            for (double y = minY; y <= maxY && whole; y += kAreaStep) {
                const P p{x, y};
                if (DistToFeature(p, f) > reach)
                    continue;
                bool cut = false;
                for (size_t c : cuts.At(p)) {
                    const Cut& k = m_cutsAtDepth[c];
                    if (k.tool == f.tool && DistToPiece(p, k.piece) <= k.radius + m_dTol) {
                        cut = true;
                        break;
                    }
                }
                if (!cut) {
                    m_report.faults.push_back(f.what + " is not cut to depth at X" + std::to_string(x) + " Y" +
                                              std::to_string(y));
                    whole = false;
                }
            }
        }
        if (whole)
            ++(f.hole ? m_report.milledHoles : m_report.paths);
    }
    if (!m_report.ended)
        m_report.faults.push_back("the program does not reach its end");
    return m_report;
}

} // namespace

std::vector<std::string> UnfitFeatures(const CExcellonReading& reading, const CutterSet& cutters)
{
    std::vector<std::string> unfit;
    Features(reading, cutters, unfit);
    return unfit;
}

SweepReport JudgeSweep(const std::vector<CanonCall>& calls, const CExcellonReading& reading, const CutterSet& cutters,
                       double depth, bool inch)
{
    CSweep sweep(reading, cutters, depth, inch);
    for (size_t i = 0; i < calls.size(); ++i)
        sweep.Follow(calls[i], i);
    return sweep.Finish();
}
