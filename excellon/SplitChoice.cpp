#include "excellon/SplitChoice.h"

#include <algorithm>
#include <cmath>

#include "excellon/Companions.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonNumber.h"
#include "path/KdTree.h"
#include "platform/Numbers.h"

namespace {

// Each hole's nearest neighbours at other places, for the overlap of holes
// under any scale: the distance between their centres and the sum of their
// radii, millimetres as read.
class COverlaps
{
public:
    explicit COverlaps(const CExcellonReading& reading)
    {
        struct CPlace {
            double x, y, radius;
            bool operator<(const CPlace& o) const { return x < o.x || (x == o.x && y < o.y); }
        };
        std::vector<CPlace> places;
        for (const uint32_t h : OverlapHoles(reading)) {
            const CFileHole& hole = reading.m_holes[h];
            const double diameter = hole.m_nTool < 0 ? 0.0 : reading.m_tools[size_t(hole.m_nTool)].m_dDiameter;
            if (std::isfinite(hole.m_dX) && std::isfinite(hole.m_dY))
                places.push_back({hole.m_dX, hole.m_dY, diameter / 2});
        }
        // A hole drilled twice at one place is one hole: the larger drill counts.
        std::sort(places.begin(), places.end());
        size_t kept = 0;
        for (size_t i = 0; i < places.size(); ++i) {
            if (kept && places[kept - 1].x == places[i].x && places[kept - 1].y == places[i].y)
                places[kept - 1].radius = std::max(places[kept - 1].radius, places[i].radius);
            else
                places[kept++] = places[i];
        }
        places.resize(kept);
        if (places.size() < 2)
            return;
        std::vector<CDrillPoint> points;
        for (const CPlace& p : places)
            points.emplace_back(p.x, p.y);
        const CKdTree tree(points.data(), int(points.size()));
        std::vector<int> near;
        for (int i = 0; i < int(places.size()); ++i) {
            if (places[size_t(i)].radius <= 0.0)
                continue;
            // The nearest under the larger axis distance hold the nearest in
            // the plane among the first few.
            tree.FindNeighbours(i, kNeighbours, near);
            m_starts.push_back(uint32_t(m_pairs.size()));
            for (const int j : near) {
                const CPlace& a = places[size_t(i)];
                const CPlace& b = places[size_t(j)];
                if (b.radius > 0.0)
                    m_pairs.push_back({std::hypot(a.x - b.x, a.y - b.y), a.radius + b.radius});
            }
        }
        m_starts.push_back(uint32_t(m_pairs.size()));
    }

    // The share of holes that overlap a neighbour when every position is
    // `scale` times as far from the origin and every radius `radiusScale` times as large.
    double Share(double scale, double radiusScale) const
    {
        if (m_starts.size() < 2)
            return 0.0;
        size_t overlapping = 0;
        for (size_t h = 0; h + 1 < m_starts.size(); ++h)
            for (uint32_t p = m_starts[h]; p < m_starts[h + 1]; ++p)
                if (m_pairs[p].m_dDistance * scale < m_pairs[p].m_dRadii * radiusScale * (1 - 1e-9)) {
                    ++overlapping;
                    break;
                }
        return double(overlapping) / double(m_starts.size() - 1);
    }

private:
    static const int kNeighbours = 6;
    static const size_t kAllHoles = 50000;

    // Every hole of a file of up to kAllHoles; in a larger one, those the
    // pitch count takes (cells of the board, whose holes keep their neighbours).
    static std::vector<uint32_t> OverlapHoles(const CExcellonReading& reading)
    {
        std::vector<uint32_t> holes;
        if (reading.m_holes.size() <= kAllHoles) {
            for (uint32_t h = 0; h < reading.m_holes.size(); ++h)
                holes.push_back(h);
            return holes;
        }
        CFormatEvidence box;
        for (const CFileHole& hole : reading.m_holes)
            box.NoteHole(hole.m_dX, hole.m_dY);
        return ChooseHoles(reading, box);
    }

    struct CPair {
        double m_dDistance, m_dRadii;
    };
    std::vector<CPair> m_pairs;
    std::vector<uint32_t> m_starts; // per hole with a radius: its first pair; one more at the end
};

std::string Size(const CDrillPoint& min, const CDrillPoint& max)
{
    return FormatC("%.1f", max.x - min.x) + " x " + FormatC("%.1f", max.y - min.y) + " mm";
}

// The box of the export's Gerbers, where there are any.
bool GerberBox(const CCompanions* companions, CDrillPoint& min, CDrillPoint& max, std::string& where)
{
    if (!companions || companions->m_extents.empty())
        return false;
    min = companions->m_extents[0].m_ptMin;
    max = companions->m_extents[0].m_ptMax;
    where = companions->m_extents[0].m_strWhere;
    for (const CBoardExtent& e : companions->m_extents) {
        min = CDrillPoint(std::min(min.x, e.m_ptMin.x), std::min(min.y, e.m_ptMin.y));
        max = CDrillPoint(std::max(max.x, e.m_ptMax.x), std::max(max.y, e.m_ptMax.y));
    }
    if (companions->m_extents.size() > 1)
        where += " and " + std::to_string(companions->m_extents.size() - 1) + " more Gerber";
    return true;
}

// Whether a board of this extent is what the Gerbers draw: inside their box
// (with a margin for the drawing's line widths) and not a small part of it.
bool FitsGerbers(const CDrillPoint& min, const CDrillPoint& max, const CDrillPoint& gMin, const CDrillPoint& gMax)
{
    const double side = std::max(gMax.x - gMin.x, gMax.y - gMin.y);
    const double margin = std::max(1.0, 0.03 * side);
    const bool inside =
        min.x >= gMin.x - margin && min.y >= gMin.y - margin && max.x <= gMax.x + margin && max.y <= gMax.y + margin;
    return inside && std::max(max.x - min.x, max.y - min.y) >= 0.3 * side;
}

} // namespace

bool ChooseSplit(const CExcellonReading& reading, const CCompanions* companions, CGuesses& guesses,
                 CFormatChoice& choice)
{
    choice = CFormatChoice();
    const CNumberFormat& now = reading.FirstFormat();
    const bool digitsOpen = now.m_digitsPart.m_decision != EDecision::Stated &&
                            now.m_digitsPart.m_decision != EDecision::Override && !guesses.m_splits.empty();
    const bool unitsOpen = guesses.m_bUnitsOpen && now.m_unitsPart.m_decision != EDecision::Override;
    CDrillPoint min, max;
    if ((!digitsOpen && !unitsOpen) || !ReadingExtent(reading, min, max))
        return false;
    choice.m_bDigitsOpen = digitsOpen;
    choice.m_bUnitsOpen = unitsOpen;
    std::vector<std::pair<int, int>> splits =
        digitsOpen ? guesses.m_splits : std::vector<std::pair<int, int>>{{now.m_nInteger, now.m_nDecimal}};
    std::vector<EUnits> unitsList = {now.m_units};
    if (unitsOpen)
        unitsList.push_back(now.m_units == EUnits::Inch ? EUnits::Metric : EUnits::Inch);
    const COverlaps overlaps(reading);
    CDrillPoint gMin, gMax;
    std::string gerberWhere;
    const bool gerbers = GerberBox(companions, gMin, gMax, gerberWhere);
    // The factor by which a candidate's positions stand from those read.
    auto factorOf = [&](EUnits units, int integer, int decimal) {
        const int shift = guesses.m_bSplitsFromLeft ? integer - now.m_nInteger : now.m_nDecimal - decimal;
        const double powers = shift >= 0 ? PowerOfTen(shift) : 1.0 / PowerOfTen(-shift);
        return powers * ToMm(1.0, units) / ToMm(1.0, now.m_units);
    };
    size_t current = 0;
    bool currentImpossible = false; // holes overlap, or the board is too large: not merely small
    std::vector<size_t> possible, fitting;
    for (const EUnits units : unitsList) {
        for (const auto& [integer, decimal] : splits) {
            CFormatCandidate c;
            c.m_units = units;
            c.m_nInteger = integer;
            c.m_nDecimal = decimal;
            const double f = factorOf(units, integer, decimal);
            c.m_ptMin = CDrillPoint(min.x * f, min.y * f);
            c.m_ptMax = CDrillPoint(max.x * f, max.y * f);
            const double side = std::max(c.m_ptMax.x - c.m_ptMin.x, c.m_ptMax.y - c.m_ptMin.y);
            const double share = overlaps.Share(f, ToMm(1.0, units) / ToMm(1.0, now.m_units));
            if (share > kMaxOverlapShare)
                c.m_strRuledOut = FormatC("%.0f", 100 * share) + " % of the holes overlap another";
            else if (side > kMaxBoardMm)
                c.m_strRuledOut = FormatC("%.0f", side) + " mm across";
            else if (side > 0.0 && side < kMinBoardMm)
                c.m_strRuledOut = "only " + FormatC("%.1f", side) + " mm across";
            const bool hard = !c.m_strRuledOut.empty() && side >= kMinBoardMm;
            // The count that the values depend on tells the split read now.
            const bool readNow = guesses.m_bSplitsFromLeft ? integer == now.m_nInteger : decimal == now.m_nDecimal;
            if (units == now.m_units && (readNow || !digitsOpen)) {
                current = choice.m_candidates.size();
                currentImpossible = hard;
                c.m_nInteger = now.m_nInteger;
                c.m_nDecimal = now.m_nDecimal;
            }
            if (c.m_strRuledOut.empty()) {
                possible.push_back(choice.m_candidates.size());
                if (gerbers && FitsGerbers(c.m_ptMin, c.m_ptMax, gMin, gMax))
                    fitting.push_back(choice.m_candidates.size());
            }
            choice.m_candidates.push_back(c);
        }
    }
    size_t chosen = current;
    std::string why;
    // What a companion or the pitches single out stands unless the board
    // it gives cannot be (a small board can).
    if (!currentImpossible && guesses.m_bDigitsSingledOut && !unitsOpen) {
        choice.m_bWeak = false;
    } else if (fitting.size() == 1) {
        chosen = fitting[0];
        why = "the only reading that fits " + gerberWhere + ", " + Size(gMin, gMax);
    } else if (possible.size() == 1) {
        chosen = possible[0];
        why = "the only reading under which no holes overlap and the board is " + FormatC("%.0f", kMinBoardMm) +
              " to " + FormatC("%.0f", kMaxBoardMm) + " mm across";
    } else {
        // A board smaller than any is no reason to move: a file may drill
        // one part of it. Holes that overlap and a board too large are.
        choice.m_bWeak = true;
        if (currentImpossible && !possible.empty()) {
            // The nearest possible scale to the rule's.
            auto distance = [&](size_t i) {
                const CFormatCandidate& c = choice.m_candidates[i];
                return std::fabs(std::log10(factorOf(c.m_units, c.m_nInteger, c.m_nDecimal)));
            };
            chosen = *std::min_element(possible.begin(), possible.end(),
                                       [&](size_t a, size_t b) { return distance(a) < distance(b); });
        }
    }
    if (guesses.m_digitsDecision == EDecision::Companion && currentImpossible && chosen != current) {
        const CFormatCandidate& c = choice.m_candidates[current];
        guesses.m_notes.push_back(guesses.m_strDigitsWhy + " gives a board of " + Size(c.m_ptMin, c.m_ptMax) + " (" +
                                  c.m_strRuledOut + "); not used");
    }
    if (!guesses.m_strDoubt.empty())
        choice.m_bWeak = true;
    choice.m_candidates[chosen].m_bChosen = true;
    if (chosen == current) {
        choice.m_strWhy = why;
        return false;
    }
    const CFormatCandidate& c = choice.m_candidates[chosen];
    if (c.m_units != now.m_units) {
        guesses.m_bUnits = true;
        guesses.m_units = c.m_units;
        guesses.m_unitsDecision = EDecision::Guessed;
        guesses.m_strUnitsWhy = why.empty() ? "a weak guess" : why;
    }
    if (c.m_nInteger != now.m_nInteger || c.m_nDecimal != now.m_nDecimal) {
        guesses.m_bDigits = true;
        guesses.m_nInteger = c.m_nInteger;
        guesses.m_nDecimal = c.m_nDecimal;
        guesses.m_digitsDecision = EDecision::Guessed;
        guesses.m_strDigitsWhy = why.empty() ? "the nearest possible reading to " + std::to_string(now.m_nInteger) +
                                                   "." + std::to_string(now.m_nDecimal)
                                             : why;
    }
    return true;
}
