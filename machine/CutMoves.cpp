#include "machine/CutMoves.h"

#include <algorithm>
#include <cmath>

namespace {

// Lengths below this are none (mm).
const double kTiny = 1e-6;
// Arcs of a smaller radius are written as the straight move they nearly
// are: controllers refuse them (LinuxCNC: "zero-radius arc"), and the chord
// lies within this of the arc.
const double kMinArc = 0.01;

struct CVec {
    double x, y;
};

CVec operator+(CVec a, CVec b)
{
    return {a.x + b.x, a.y + b.y};
}
CVec operator-(CVec a, CVec b)
{
    return {a.x - b.x, a.y - b.y};
}
CVec operator*(double k, CVec a)
{
    return {k * a.x, k * a.y};
}
double Cross(CVec a, CVec b)
{
    return a.x * b.y - a.y * b.x;
}
double Length(CVec a)
{
    return std::hypot(a.x, a.y);
}
CVec Unit(CVec a)
{
    const double l = Length(a);
    return l > kTiny ? CVec{a.x / l, a.y / l} : CVec{1.0, 0.0};
}
CVec Vec(const CDrillPoint& p)
{
    return {p.x, p.y};
}

EMoveKind Reverse(EMoveKind arc)
{
    return arc == EMoveKind::ArcCW ? EMoveKind::ArcCCW : EMoveKind::ArcCW;
}

// Appends moves, keeping the height of the last one for those in the plane.
class CMoves
{
public:
    CMoves(std::vector<CCutMove>& moves, const CCutSettings& s) : m_moves(moves), m_s(s) {}

    void RapidTo(CVec p) { Add(EMoveKind::Rapid, p, m_dZ); }
    void RapidDown(double z) { Add(EMoveKind::Rapid, m_at, z); }
    void Plunge(double z) { Add(EMoveKind::Plunge, m_at, z); }
    void FeedTo(CVec p)
    {
        if (Length(p - m_at) > kTiny)
            Add(EMoveKind::Feed, p, m_dZ);
    }
    void Arc(EMoveKind kind, CVec end, CVec centre, double z) { Add(kind, end, z, centre); }
    // An arc round `centre` to `end`; a straight move for one too small.
    void ArcTo(EMoveKind kind, CVec end, CVec centre)
    {
        if (Length(m_at - centre) >= kMinArc)
            Arc(kind, end, centre, m_dZ);
        else
            FeedTo(end);
    }
    // From the safe height to `start`, down to the retract height.
    void Enter(CVec start)
    {
        m_dZ = m_s.m_dSafe;
        RapidTo(start);
        RapidDown(m_s.m_dRetract);
    }
    void Leave() { RapidDown(m_s.m_dSafe); }
    CVec At() const { return m_at; }

private:
    void Add(EMoveKind kind, CVec p, double z, CVec centre = {0.0, 0.0})
    {
        m_moves.push_back({kind, p.x, p.y, z, centre.x, centre.y});
        m_at = p;
        m_dZ = z;
    }

    std::vector<CCutMove>& m_moves;
    const CCutSettings& m_s;
    CVec m_at{0.0, 0.0};
    double m_dZ = 0.0;
};

int Steps(double length, double step)
{
    return std::max(1, int(std::ceil(length / step - 1e-9)));
}

// The offsets round a centre line at which the cutter runs, from the
// first beside it to the one where its edge meets the outline.
std::vector<double> Offsets(double halfWidth, double cutter)
{
    const double reach = halfWidth - cutter / 2.0;
    std::vector<double> offsets;
    if (reach < kMinArc)
        return offsets; // the centre line's cut is within kMinArc of the outline
    const int n = Steps(reach, kStepover * cutter);
    for (int i = 1; i <= n; ++i)
        offsets.push_back(reach * i / n);
    return offsets;
}

// One segment of a path's centre line, as the cuts see it.
class CSegment
{
public:
    CSegment(CVec start, const CCutSegment& s) : m_p(start), m_q(Vec(s.m_ptEnd)), m_c(Vec(s.m_ptCentre))
    {
        m_bArc = s.m_move != ECutMove::Line;
        m_kind = s.m_move == ECutMove::ArcCW ? EMoveKind::ArcCW : EMoveKind::ArcCCW;
        m_bCircle = m_bArc && Length(m_q - m_p) <= kTiny;
    }
    CSegment(CVec point) : m_p(point), m_q(point), m_c(point) {}

    // Along the centre line from the end `fromStart` says to the other.
    void Centre(CMoves& m, bool fromStart) const
    {
        const CVec to = fromStart ? m_q : m_p;
        if (!m_bArc)
            m.FeedTo(to);
        else
            m.ArcTo(fromStart ? m_kind : Reverse(m_kind), to, m_c);
    }
    // Once round at `offset`, starting and ending at the end `atStart`
    // names, offset outwards (an arc: away from its centre).
    void Round(CMoves& m, bool atStart, double offset) const;

private:
    // Outward at an end: the normal a line's contour starts on, an arc's
    // radius.
    CVec Side(bool atStart) const
    {
        if (m_bArc)
            return Unit((atStart ? m_p : m_q) - m_c);
        const CVec t = Unit(m_q - m_p);
        return {-t.y, t.x};
    }
    // The direction pointing away from the segment at an end.
    CVec Away(bool atStart) const
    {
        CVec forward;
        if (m_bArc) {
            const CVec u = Side(atStart);
            forward = m_kind == EMoveKind::ArcCCW ? CVec{-u.y, u.x} : CVec{u.y, -u.x};
        } else {
            forward = Unit(m_q - m_p);
        }
        return atStart ? -1.0 * forward : forward;
    }
    // Half a circle round the end from the side `from` to its opposite,
    // through the direction away from the segment.
    void Cap(CMoves& m, bool atStart, CVec from, double offset) const
    {
        const CVec e = atStart ? m_p : m_q;
        const EMoveKind kind = Cross(from, Away(atStart)) > 0.0 ? EMoveKind::ArcCCW : EMoveKind::ArcCW;
        m.ArcTo(kind, e - offset * from, e);
    }
    void Along(CMoves& m, bool fromStart, CVec to) const
    {
        if (!m_bArc)
            m.FeedTo(to);
        else
            m.ArcTo(fromStart ? m_kind : Reverse(m_kind), to, m_c);
    }

    CVec m_p, m_q, m_c;
    bool m_bArc = false, m_bCircle = false;
    EMoveKind m_kind = EMoveKind::ArcCCW;
};

void CSegment::Round(CMoves& m, bool atStart, double offset) const
{
    const CVec e = atStart ? m_p : m_q, other = atStart ? m_q : m_p;
    const CVec side = Side(atStart), otherSide = Side(!atStart);
    if (m_bCircle) {
        // A whole circle has no ends: once round outside, once inside.
        m.FeedTo(e + offset * side);
        m.ArcTo(m_kind, e + offset * side, m_c);
        m.FeedTo(e - offset * side);
        m.ArcTo(m_kind, e - offset * side, m_c);
        return;
    }
    // Out at this end, along the outer side to the other end, round it,
    // back along the inner side, round this end.
    m.FeedTo(e + offset * side);
    Along(m, atStart, other + offset * otherSide);
    Cap(m, !atStart, otherSide, offset);
    Along(m, !atStart, e - offset * side);
    Cap(m, atStart, -1.0 * side, offset);
}

} // namespace

void MillHoleMoves(const CDrillPoint& centre, double diameter, const CCutSettings& settings,
                   std::vector<CCutMove>& moves)
{
    CMoves m(moves, settings);
    const CVec c = Vec(centre);
    const double r = settings.m_dCutter / 2.0;
    const double outer = diameter / 2.0 - r; // the circle the cutter's centre runs on
    if (outer < kMinArc) {                   // a plunge cuts it but for less than kMinArc
        m.Enter(c);
        m.Plunge(settings.m_dDepth);
        m.Leave();
        return;
    }
    const CVec start = c + CVec{outer, 0.0};
    m.Enter(start);
    m.Plunge(0.0);
    const int turns = Steps(-settings.m_dDepth, settings.m_dStep);
    for (int i = 1; i <= turns; ++i)
        m.Arc(EMoveKind::ArcCCW, start, c, settings.m_dDepth * i / turns);
    m.Arc(EMoveKind::ArcCCW, start, c, settings.m_dDepth);
    // Inward until a circle within half the cutter's radius of the centre
    // has cut it.
    if (outer > r) {
        const double inner = r / 2.0;
        const int circles = Steps(outer - inner, kStepover * settings.m_dCutter);
        for (int i = 1; i <= circles; ++i) {
            const CVec at = c + CVec{outer - (outer - inner) * i / circles, 0.0};
            m.FeedTo(at);
            m.Arc(EMoveKind::ArcCCW, at, c, settings.m_dDepth);
        }
    }
    m.Leave();
}

void PathMoves(const CCutPath& path, const CCutSettings& settings, std::vector<CCutMove>& moves)
{
    CMoves m(moves, settings);
    const double halfWidth = std::max(path.m_dWidth, settings.m_dCutter) / 2.0;
    const std::vector<double> offsets = Offsets(halfWidth, settings.m_dCutter);
    const int levels = Steps(-settings.m_dDepth, settings.m_dStep);
    std::vector<CSegment> segments;
    std::vector<CVec> starts;
    CVec from = Vec(path.m_ptStart);
    for (const CCutSegment& s : path.m_segments) {
        segments.emplace_back(from, s);
        starts.push_back(from);
        from = Vec(s.m_ptEnd);
    }
    if (segments.empty()) { // a cut that never moves: a round hole of its width
        segments.emplace_back(from);
        starts.push_back(from);
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const CSegment& segment = segments[i];
        m.Enter(starts[i]);
        bool atStart = true;
        for (int level = 1; level <= levels; ++level) {
            m.Plunge(settings.m_dDepth * level / levels);
            segment.Centre(m, atStart);
            atStart = !atStart;
            const CVec end = m.At();
            for (double offset : offsets)
                segment.Round(m, atStart, offset);
            m.FeedTo(end);
        }
        m.Leave();
    }
}
