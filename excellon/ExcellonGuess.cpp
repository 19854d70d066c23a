#include "excellon/ExcellonGuess.h"

#include <algorithm>
#include <cmath>

#include "excellon/Companions.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonNumber.h"
#include "path/KdTree.h"
#include "platform/Numbers.h"

namespace {

// Pitches of parts, millimetres: 0.1 inch and its half, and the metric ones.
const double kPitches[] = {0.5, 0.65, 0.8, 1.0, 1.27, 2.0, 2.54, 5.08};
// A step this close to a pitch (relative) is on it; one farther but within
// the band around it shows how often steps fall near that pitch by chance.
const double kPitchTolerance = 0.002;
const double kPitchBand = 0.1;
// Holes looked at: every hole up to this many; in a larger file those of
// some cells of a grid over the board, cells of about kHolesPerCell holes.
const size_t kHolesCounted = 2000;
const size_t kHolesPerCell = 500;
// A split replaces the default only with at least this many steps on a
// pitch, so many that chance would put as many there at most once in
// kChanceOdds, and more than kPitchAdvantage times the default's excess
// over chance.
const int kLeastPitchSteps = 5;
const double kChanceOdds = 1e6;
const double kPitchAdvantage = 2.0;

// A hole as the guess sees it: its tool and its position in file units
// under one candidate format, from its own number texts.
struct CPlacedHole {
    int tool;
    double x, y;
    bool operator<(const CPlacedHole& o) const
    {
        return tool < o.tool || (tool == o.tool && (x < o.x || (x == o.x && y < o.y)));
    }
    bool operator==(const CPlacedHole& o) const { return tool == o.tool && x == o.x && y == o.y; }
};

bool ReadInteger(const CExcellonReading& reading, const CTextSpan& span, CNumber& n)
{
    const char* begin = reading.m_bytes.Data() + span.m_nBegin;
    ScanNumber(begin, begin + span.m_nLength, n);
    return !n.m_bPoint && n.m_nDigits > 0;
}

// The cells of a grid over a box, each about kHolesPerCell of `holes` if
// they were spread evenly, ranked by a hash of their place: a fixed order
// of cells all over the board.
class CCellRanks
{
public:
    static constexpr size_t kMaxSide = 256; // ranks fit in 16 bits

    CCellRanks(size_t holes, const CDrillPoint& min, const CDrillPoint& max) : m_min(min)
    {
        m_nSide = std::min(kMaxSide, size_t(std::ceil(std::sqrt(double(holes) / double(kHolesPerCell)))));
        m_dLast = double(m_nSide - 1);
        m_dScaleX = max.x > min.x ? double(m_nSide) / (max.x - min.x) : 0.0;
        m_dScaleY = max.y > min.y ? double(m_nSide) / (max.y - min.y) : 0.0;
        std::vector<uint32_t> cellAt(m_nSide * m_nSide);
        for (uint32_t c = 0; c < cellAt.size(); ++c)
            cellAt[c] = c;
        auto hash = [](uint32_t c) { return c * 2654435761u; }; // Knuth's multiplicative hash, a bijection
        std::sort(cellAt.begin(), cellAt.end(), [&](uint32_t a, uint32_t b) { return hash(a) < hash(b); });
        m_rankOf.resize(cellAt.size());
        for (size_t r = 0; r < cellAt.size(); ++r)
            m_rankOf[cellAt[r]] = uint16_t(r);
    }

    size_t Cells() const { return m_rankOf.size(); }
    // The rank of the cell of a position, inside the box or not (NaN goes
    // to the first cell, an infinity to the first or the last).
    size_t RankOf(const CFileHole& hole) const
    {
        return m_rankOf[Index(hole.m_dY, m_min.y, m_dScaleY) * m_nSide + Index(hole.m_dX, m_min.x, m_dScaleX)];
    }

private:
    // Monotonic in the coordinate; the box's largest in the last cell.
    size_t Index(double v, double low, double scale) const
    {
        const double k = (v - low) * scale;
        return size_t(k >= m_dLast ? m_dLast : k > 0.0 ? k : 0.0);
    }

    CDrillPoint m_min;
    size_t m_nSide = 1;
    double m_dLast = 0.0, m_dScaleX = 0.0, m_dScaleY = 0.0;
    std::vector<uint16_t> m_rankOf; // by cell
};

// How many of the first ranks hold kHolesCounted holes (all, if they do not).
size_t RanksToTake(const std::vector<uint32_t>& holesInRank)
{
    size_t ranks = 0;
    for (size_t taken = 0; ranks < holesInRank.size() && taken < kHolesCounted; ++ranks)
        taken += holesInRank[ranks];
    return ranks;
}

// Those of `among` in the cells of the first ranks of a grid over their
// box, until kHolesCounted holes are taken.
std::vector<uint32_t> ChooseInCells(const CExcellonReading& reading, const std::vector<uint32_t>& among)
{
    CDrillPoint min(HUGE_VAL, HUGE_VAL), max(-HUGE_VAL, -HUGE_VAL);
    for (const uint32_t h : among) {
        const CFileHole& hole = reading.m_holes[h];
        min = CDrillPoint(std::min(min.x, hole.m_dX), std::min(min.y, hole.m_dY));
        max = CDrillPoint(std::max(max.x, hole.m_dX), std::max(max.y, hole.m_dY));
    }
    const CCellRanks ranks(among.size(), min, max);
    std::vector<uint32_t> holesIn(ranks.Cells(), 0); // by rank
    for (const uint32_t h : among)
        ++holesIn[ranks.RankOf(reading.m_holes[h])];
    const size_t taken = RanksToTake(holesIn);
    std::vector<uint32_t> chosen;
    for (const uint32_t h : among)
        if (ranks.RankOf(reading.m_holes[h]) < taken)
            chosen.push_back(h);
    return chosen;
}

} // namespace

// The holes the guess looks at, as a set: in whatever order the file holds
// them, the same holes are chosen. Those whose position comes from two
// texts of their own (a repeat's stepped holes and literal numbers need no
// format); in a file of more than kHolesCounted holes, those of the cells
// of the first ranks of a grid over the board, until kHolesCounted holes
// are taken. One pass over the holes' positions, which keeps the holes of
// the first few ranks on the way; a second one only where these were too
// few. Where a few cells hold too many (holes crowded in a part of the
// board), the same choice is made again among them.
std::vector<uint32_t> ChooseHoles(const CExcellonReading& reading, const CFormatEvidence& evidence)
{
    const std::vector<CFileHole>& holes = reading.m_holes;
    auto givenByTexts = [&](uint32_t h) {
        return holes[h].XText().HasText() && holes[h].YText().HasText() &&
               reading.KindOf(holes[h]) != EHoleKind::Repeat;
    };
    std::vector<uint32_t> chosen;
    if (holes.size() <= kHolesCounted || !(evidence.m_ptHolesMax.x >= evidence.m_ptHolesMin.x)) {
        for (uint32_t h = 0; h < holes.size(); ++h)
            if (givenByTexts(h))
                chosen.push_back(h);
        return chosen;
    }
    const CCellRanks ranks(holes.size(), evidence.m_ptHolesMin, evidence.m_ptHolesMax);
    // Four times the cells that holes spread evenly would fill.
    const size_t early = std::min(ranks.Cells(), 4 * kHolesCounted / kHolesPerCell);
    std::vector<uint32_t> holesIn(ranks.Cells(), 0);       // by rank
    std::vector<std::pair<uint16_t, uint32_t>> earlyHoles; // rank and hole, for ranks below `early`
    for (uint32_t h = 0; h < holes.size(); ++h) {
        const size_t rank = ranks.RankOf(holes[h]);
        ++holesIn[rank];
        if (rank < early)
            earlyHoles.emplace_back(uint16_t(rank), h);
    }
    const size_t taken = RanksToTake(holesIn);
    if (taken <= early) {
        for (const auto& [rank, h] : earlyHoles)
            if (rank < taken && givenByTexts(h))
                chosen.push_back(h);
    } else {
        for (uint32_t h = 0; h < holes.size(); ++h)
            if (ranks.RankOf(holes[h]) < taken && givenByTexts(h))
                chosen.push_back(h);
    }
    // Each round takes a grid over the box of the holes left; a few rounds
    // reach below any coordinate's resolution.
    for (int round = 0; round < 4 && chosen.size() > 4 * kHolesCounted; ++round)
        chosen = ChooseInCells(reading, chosen);
    return chosen;
}

namespace {

// Each chosen hole's step to its nearest neighbour of the same tool (the
// larger axis distance, as the optimiser measures; holes at one place count
// once), and the repeat steps: file units under one candidate format. Other
// candidates scale every step alike, by a power of ten.
std::vector<double> NearestSteps(const CFormatEvidence& evidence, const CExcellonReading& reading, EZeros zeros,
                                 int integer, int decimal)
{
    std::vector<CPlacedHole> holes;
    for (const uint32_t h : ChooseHoles(reading, evidence)) {
        const CFileHole& hole = reading.m_holes[h];
        CNumber x, y;
        if (ReadInteger(reading, hole.XText(), x) && ReadInteger(reading, hole.YText(), y))
            holes.push_back(
                {hole.m_nTool, FileValue(x, zeros, integer, decimal), FileValue(y, zeros, integer, decimal)});
    }
    std::sort(holes.begin(), holes.end());
    holes.erase(std::unique(holes.begin(), holes.end()), holes.end());
    std::vector<double> steps;
    std::vector<CDrillPoint> points;
    std::vector<int> nearest;
    for (size_t begin = 0, end; begin < holes.size(); begin = end) {
        points.clear();
        for (end = begin; end < holes.size() && holes[end].tool == holes[begin].tool; ++end)
            points.emplace_back(holes[end].x, holes[end].y);
        if (points.size() < 2)
            continue;
        CKdTree tree(points.data(), int(points.size()));
        for (int k = 0; k < int(points.size()); ++k) {
            tree.FindNeighbours(k, 1, nearest);
            steps.push_back(points[size_t(k)].Distance(points[size_t(nearest[0])]));
        }
    }
    for (const CTextSpan& span : evidence.m_repeatSteps) {
        CNumber n;
        if (ReadInteger(reading, span, n) && n.m_nMantissa != 0)
            steps.push_back(std::fabs(FileValue(n, zeros, integer, decimal)));
    }
    return steps;
}

// The chance that a count of Poisson law with this mean reaches `least`.
// Summed from its first term, which bounds the rest when least > mean.
double PoissonTail(double mean, int least)
{
    if (double(least) <= mean)
        return 1.0;
    if (mean <= 0.0)
        return 0.0;
    double logTerm = -mean; // log of mean^j e^-mean / j!, from j = 0
    for (int j = 1; j <= least; ++j)
        logTerm += std::log(mean / double(j));
    double tail = 0.0, term = std::exp(logTerm);
    for (int j = least; term > tail * 1e-17; ++j) {
        tail += term;
        term *= mean / double(j + 1);
    }
    return tail;
}

// The multiples of `unit` in [low, high] (positive): the first and the
// last, with a margin for rounding, so that a bound that is a multiple
// counts.
struct CMultiples {
    double m_dFirst, m_dLast;

    CMultiples(double low, double high, double unit)
        : m_dFirst(std::ceil(low / unit * (1 - 1e-12))), m_dLast(std::floor(high / unit * (1 + 1e-12)))
    {}
    double Count() const { return std::max(0.0, m_dLast - m_dFirst + 1.0); }
    bool Holds(double multiple) const { return multiple >= m_dFirst && multiple <= m_dLast; }
};

// The steps on a pitch under one candidate, and how many chance would put
// there: per pitch, the steps in the band around it but off the pitch,
// times the share of the band's possible values that lie on the pitch. The
// possible values are the multiples of the smallest step the texts can
// write; a pitch whose band holds none beside those on it shows nothing and
// is left out.
struct CPitchScore {
    int m_nOnPitch = 0;
    double m_dChance = 0.0;

    double Excess() const { return double(m_nOnPitch) - m_dChance; }
    bool Significant() const
    {
        return m_nOnPitch >= kLeastPitchSteps && PoissonTail(m_dChance, m_nOnPitch) * kChanceOdds < 1.0;
    }
};

// `steps` are multiples of the unit, `unitMm` millimetres long.
CPitchScore ScorePitches(const std::vector<double>& steps, double unitMm)
{
    CPitchScore score;
    for (double pitch : kPitches) {
        const CMultiples on(pitch * (1 - kPitchTolerance), pitch * (1 + kPitchTolerance), unitMm);
        const CMultiples band(pitch * (1 - kPitchBand), pitch * (1 + kPitchBand), unitMm);
        const double offValues = band.Count() - on.Count();
        if (on.Count() <= 0.0 || offValues <= 0.0)
            continue;
        int onPitch = 0, near = 0;
        for (double step : steps) {
            if (on.Holds(step))
                ++onPitch;
            else if (band.Holds(step))
                ++near;
        }
        score.m_nOnPitch += onPitch;
        score.m_dChance += double(near) * on.Count() / offValues;
    }
    return score;
}

int64_t Sum(const int64_t (&counts)[CFormatEvidence::kWidths], int below)
{
    int64_t sum = 0;
    for (int w = 0; w < below && w < CFormatEvidence::kWidths; ++w)
        sum += counts[w];
    return sum;
}

struct CWidths {
    int m_nShortest = 0, m_nLongest = 0;
    int64_t m_nTexts = 0;
};

CWidths MeasureWidths(const CFormatEvidence& evidence)
{
    CWidths widths;
    for (int w = 1; w < CFormatEvidence::kWidths; ++w) {
        if (!evidence.m_nByWidth[w])
            continue;
        if (!widths.m_nShortest)
            widths.m_nShortest = w;
        widths.m_nLongest = w;
        widths.m_nTexts += evidence.m_nByWidth[w];
    }
    return widths;
}

std::string Count(int64_t n, const char* what)
{
    return std::to_string(n) + " " + what;
}

// What the companions of the export say, merged: each part from the nearest
// companion that states it, none where two disagree, and nothing from a
// companion that contradicts what the file itself states.
struct CCompanionFacts {
    CCompanionFormat m_format;
    std::string m_strUnits, m_strZeros, m_strDigits; // the companion that said each
};

std::string UnitsWord(EUnits units)
{
    return units == EUnits::Inch ? "INCH" : "METRIC";
}

std::string ZerosWords(const CCompanionFormat& f)
{
    if (f.m_bFull)
        return "no zeros suppressed";
    return f.m_zeros == EZeros::Leading ? "leading zeros kept" : "trailing zeros kept";
}

std::string DigitsWords(const CCompanionFormat& f)
{
    if (f.m_bInteger && f.m_bDecimal)
        return std::to_string(f.m_nInteger) + "." + std::to_string(f.m_nDecimal) + " digits";
    return f.m_bDecimal ? std::to_string(f.m_nDecimal) + " decimals" : std::to_string(f.m_nInteger) + " integer digits";
}

// What the companion says against a statement of the file; empty where nothing.
std::string AgainstTheFile(const CCompanionFormat& c, const CNumberFormat& file)
{
    auto stated = [](const CFormatPart& part) { return part.m_decision == EDecision::Stated; };
    auto at = [](const CFormatPart& part) { return " (line " + std::to_string(part.m_nLine + 1) + ")"; };
    if (c.m_bUnits && stated(file.m_unitsPart) && c.m_units != file.m_units)
        return "says " + UnitsWord(c.m_units) + ", the file " + UnitsWord(file.m_units) + at(file.m_unitsPart);
    if (c.m_bZeros && stated(file.m_zerosPart) && c.m_zeros != file.m_zeros)
        return "says " + ZerosWords(c) + ", the file " + (file.m_zeros == EZeros::Leading ? "LZ" : "TZ") +
               at(file.m_zerosPart);
    if ((c.m_bInteger || c.m_bDecimal) && stated(file.m_digitsPart) &&
        ((c.m_bInteger && c.m_nInteger != file.m_nInteger) || (c.m_bDecimal && c.m_nDecimal != file.m_nDecimal)))
        return "says " + DigitsWords(c) + ", the file " + std::to_string(file.m_nInteger) + "." +
               std::to_string(file.m_nDecimal) + at(file.m_digitsPart);
    return "";
}

CCompanionFacts MergeCompanions(const CCompanions& companions, const CNumberFormat& file, CGuesses& guesses)
{
    CCompanionFacts facts;
    CCompanionFormat& m = facts.m_format;
    bool unitsConflict = false, zerosConflict = false, digitsConflict = false;
    std::string unitsOther, zerosOther, digitsOther;
    for (const std::string& note : companions.m_notes)
        guesses.m_notes.push_back(note);
    for (const CCompanion& companion : companions.m_formats) {
        const CCompanionFormat& c = companion.m_format;
        const std::string against = AgainstTheFile(c, file);
        if (!against.empty()) {
            guesses.m_notes.push_back(companion.m_strWhere + " " + against + "; not used");
            continue;
        }
        if (c.m_bIncremental && guesses.m_strDoubt.empty()) {
            guesses.m_strDoubt = companion.m_strWhere + " says the coordinates are incremental, which the file "
                                                        "does not say; they are read as the file's codes say";
            guesses.m_notes.push_back(guesses.m_strDoubt);
        }
        if (c.m_bUnits) {
            if (facts.m_strUnits.empty()) {
                m.m_bUnits = true;
                m.m_units = c.m_units;
                facts.m_strUnits = companion.m_strWhere;
            } else if (c.m_units != m.m_units && !unitsConflict) {
                unitsConflict = true;
                unitsOther = companion.m_strWhere;
            }
        }
        if (c.m_bZeros || c.m_bFull) {
            if (facts.m_strZeros.empty()) {
                m.m_bZeros = c.m_bZeros;
                m.m_bFull = c.m_bFull;
                m.m_zeros = c.m_zeros;
                facts.m_strZeros = companion.m_strWhere;
            } else if ((c.m_bFull != m.m_bFull || (c.m_bZeros && c.m_zeros != m.m_zeros)) && !zerosConflict) {
                zerosConflict = true;
                zerosOther = companion.m_strWhere;
            }
        }
        if (c.m_bInteger || c.m_bDecimal) {
            if (facts.m_strDigits.empty()) {
                m.m_bInteger = c.m_bInteger;
                m.m_nInteger = c.m_nInteger;
                m.m_bDecimal = c.m_bDecimal;
                m.m_nDecimal = c.m_nDecimal;
                facts.m_strDigits = companion.m_strWhere;
            } else if (((c.m_bInteger && m.m_bInteger && c.m_nInteger != m.m_nInteger) ||
                        (c.m_bDecimal && m.m_bDecimal && c.m_nDecimal != m.m_nDecimal)) &&
                       !digitsConflict) {
                digitsConflict = true;
                digitsOther = companion.m_strWhere;
            }
        }
    }
    auto drop = [&](bool conflict, std::string& from, const std::string& other, const char* what) {
        if (!conflict)
            return false;
        guesses.m_notes.push_back(from + " and " + other + " disagree on the " + what + "; neither is used");
        from.clear();
        return true;
    };
    if (drop(unitsConflict, facts.m_strUnits, unitsOther, "units"))
        m.m_bUnits = false;
    if (drop(zerosConflict, facts.m_strZeros, zerosOther, "zeros"))
        m.m_bZeros = m.m_bFull = false;
    if (drop(digitsConflict, facts.m_strDigits, digitsOther, "digits"))
        m.m_bInteger = m.m_bDecimal = false;
    return facts;
}

void DecideUnits(const CFormatEvidence& evidence, const CCompanionFacts& facts, bool anyNumber, CGuesses& guesses)
{
    if (!evidence.m_bUnitsUnstated)
        return;
    const bool commentsMils = evidence.m_nHolesizeMils && !evidence.m_nHolesizeMm;
    const bool commentsMm = evidence.m_nHolesizeMm && !evidence.m_nHolesizeMils;
    if (facts.m_format.m_bUnits) {
        const EUnits units = facts.m_format.m_units;
        if ((commentsMils && units == EUnits::Metric) || (commentsMm && units == EUnits::Inch)) {
            guesses.m_notes.push_back(facts.m_strUnits + " says " + UnitsWord(units) +
                                      ", the file's ;Holesize comments the other; not used");
        } else {
            guesses.m_bUnits = true;
            guesses.m_units = units;
            guesses.m_unitsDecision = EDecision::Companion;
            guesses.m_strUnitsWhy = facts.m_strUnits;
            return;
        }
    }
    if (commentsMils) {
        guesses.m_bUnits = true;
        guesses.m_units = EUnits::Inch;
        guesses.m_strUnitsWhy = "from the ;Holesize comments in MILS";
    } else if (commentsMm) {
        guesses.m_bUnits = true;
        guesses.m_units = EUnits::Metric;
        guesses.m_strUnitsWhy = "from the ;Holesize comments in MM";
    } else if (evidence.m_nDiameters && evidence.m_dLargestDiameter < 0.28) {
        guesses.m_bUnits = true;
        guesses.m_units = EUnits::Inch;
        guesses.m_strUnitsWhy = "from the tool diameters, the largest " + FormatC("%g", evidence.m_dLargestDiameter);
    } else if (evidence.m_nDiameters && evidence.m_dLargestDiameter > 0.5) {
        guesses.m_bUnits = true;
        guesses.m_units = EUnits::Metric;
        guesses.m_strUnitsWhy = "from the tool diameters, the largest " + FormatC("%g", evidence.m_dLargestDiameter);
    } else {
        guesses.m_bUnitsOpen = anyNumber;
    }
}

// A statement of the zeros that the numbers contradict one and all: of
// several lengths, so that a writer dropped zeros at one end, and never at
// the end the statement says. Replaced, and `first` told so.
void CorrectStatedZeros(const CFormatEvidence& evidence, const CWidths& widths, CNumberFormat& first, CGuesses& guesses)
{
    const int kLeastAgainst = 10;
    if (first.m_zerosPart.m_decision != EDecision::Stated || widths.m_nShortest == widths.m_nLongest)
        return;
    const int64_t startZero = Sum(evidence.m_nStartZero, CFormatEvidence::kWidths);
    const int64_t endZero = Sum(evidence.m_nEndZero, CFormatEvidence::kWidths);
    const bool statedLeading = first.m_zeros == EZeros::Leading;
    const int64_t against = statedLeading ? endZero : startZero;
    const int64_t fitting = statedLeading ? startZero : endZero;
    if (fitting != 0 || against < kLeastAgainst)
        return;
    guesses.m_bZeros = guesses.m_bZerosAgainstStatement = true;
    guesses.m_zeros = statedLeading ? EZeros::Trailing : EZeros::Leading;
    guesses.m_strZerosWhy = std::string(statedLeading ? "LZ" : "TZ") + " on line " +
                            std::to_string(first.m_zerosPart.m_nLine + 1) + ", but " +
                            Count(against, statedLeading ? "numbers end in 0" : "numbers keep a leading 0") +
                            " and none " + (statedLeading ? "keeps a leading 0" : "ends in 0");
    first.m_zeros = guesses.m_zeros;
    first.m_zerosPart = {EDecision::Guessed, -1, guesses.m_strZerosWhy};
}

// Returns whether the numbers are written in full (all as long, with both
// leading and trailing zeros), when the zeros do not matter.
bool DecideZeros(const CFormatEvidence& evidence, const CWidths& widths, const CCompanionFacts& facts,
                 CGuesses& guesses)
{
    const int64_t startZero = Sum(evidence.m_nStartZero, CFormatEvidence::kWidths);
    const int64_t endZero = Sum(evidence.m_nEndZero, CFormatEvidence::kWidths);
    const bool full = widths.m_nTexts && widths.m_nShortest == widths.m_nLongest && startZero && endZero;
    if (!evidence.m_bZerosUnstated || !widths.m_nTexts)
        return full;
    guesses.m_bZeros = true;
    const CCompanionFormat& c = facts.m_format;
    if (c.m_bZeros && !full) {
        // A writer that keeps one end's zeros drops the other's.
        const bool fits = c.m_zeros == EZeros::Leading ? endZero == 0 : startZero == 0;
        if (fits) {
            guesses.m_zeros = c.m_zeros;
            guesses.m_zerosDecision = EDecision::Companion;
            guesses.m_strZerosWhy = facts.m_strZeros;
            return false;
        }
        guesses.m_notes.push_back(
            facts.m_strZeros + " says " + ZerosWords(c) + ", which " +
            Count(c.m_zeros == EZeros::Leading ? endZero : startZero,
                  c.m_zeros == EZeros::Leading ? "numbers ending in 0" : "numbers keeping a leading 0") +
            " contradict; not used");
    } else if (c.m_bFull && !full) {
        guesses.m_notes.push_back(facts.m_strZeros + " says no zeros are suppressed, but the numbers are of " +
                                  std::to_string(widths.m_nShortest) + " to " + std::to_string(widths.m_nLongest) +
                                  " digits; not used");
    }
    if (full) {
        guesses.m_zeros = EZeros::Trailing;
        guesses.m_strZerosWhy = "numbers written in full, " + std::to_string(widths.m_nLongest) + " digits";
        return true;
    }
    if (startZero && !endZero) {
        guesses.m_zeros = EZeros::Leading;
        guesses.m_strZerosWhy = Count(startZero, "numbers keep a leading 0") + ", none ends in 0";
    } else if (endZero && !startZero) {
        guesses.m_zeros = EZeros::Trailing;
        guesses.m_strZerosWhy = Count(endZero, "numbers end in 0") + ", none keeps a leading 0";
    } else if (!startZero && !endZero) {
        guesses.m_zeros = EZeros::Trailing;
        guesses.m_strZerosWhy = "nothing shows which zeros are dropped; leading ones taken as dropped";
    } else {
        // Both kinds occur, in numbers of several lengths: a shorter number lost
        // zeros at one end, so those that keep a leading 0 lost trailing ones.
        const int64_t shortStart = Sum(evidence.m_nStartZero, widths.m_nLongest);
        const int64_t shortEnd = Sum(evidence.m_nEndZero, widths.m_nLongest);
        guesses.m_zeros = shortStart > shortEnd ? EZeros::Leading : EZeros::Trailing;
        guesses.m_strZerosWhy =
            "of the shorter numbers " + Count(shortStart, "keep a leading 0") + " and " + Count(shortEnd, "end in 0");
    }
    return false;
}

void DecideDigits(const CFormatEvidence& evidence, const CExcellonReading& reading, const CWidths& widths, bool full,
                  EUnits units, EZeros zeros, const CCompanionFacts& facts, CGuesses& guesses)
{
    if (!evidence.m_bDigitsUnstated || !widths.m_nTexts)
        return;
    const int defaultInteger = DefaultInteger(units), defaultDecimal = DefaultDecimal(units);
    // Candidates differ in the one count that matters: the integer digits when
    // numbers are read from the left (LZ), the decimals otherwise.
    const bool fromLeft = zeros == EZeros::Leading && !full;
    auto split = [&](int k, int& integer, int& decimal) {
        if (fromLeft) {
            integer = k;
            decimal = defaultDecimal;
        } else {
            decimal = k;
            integer = full ? widths.m_nLongest - k : defaultInteger;
        }
    };
    // Numbers in full and longer than the default's are taken to add
    // decimals (a writer lengthens them for precision: the default's
    // integer digits span any board); shorter ones keep what decimals they can.
    int defaultK = fromLeft ? defaultInteger : defaultDecimal;
    if (full)
        defaultK = widths.m_nLongest > defaultInteger + defaultDecimal ? widths.m_nLongest - defaultInteger
                                                                       : std::min(defaultK, widths.m_nLongest - 1);
    const int lastK = full ? std::min(widths.m_nLongest - 1, 9) : 6;
    guesses.m_bSplitsFromLeft = fromLeft;
    for (int k = 1; k <= lastK; ++k) {
        int integer, decimal;
        split(k, integer, decimal);
        if (integer >= 1 && integer <= 9 && decimal >= 0 && decimal <= 9)
            guesses.m_splits.emplace_back(integer, decimal);
    }
    const CCompanionFormat& c = facts.m_format;
    const bool companionCounts = fromLeft ? c.m_bInteger : c.m_bDecimal;
    if (companionCounts) {
        int integer, decimal;
        split(fromLeft ? c.m_nInteger : c.m_nDecimal, integer, decimal);
        if (!fromLeft && !full && c.m_bInteger)
            integer = c.m_nInteger;
        if (integer < 1 || integer > 9 || decimal < 0 || decimal > 9) {
            guesses.m_notes.push_back(facts.m_strDigits + " says " + DigitsWords(c) + ", which numbers of " +
                                      std::to_string(widths.m_nLongest) + " digits cannot have; not used");
        } else {
            guesses.m_bDigits = guesses.m_bDigitsSingledOut = true;
            guesses.m_nInteger = integer;
            guesses.m_nDecimal = decimal;
            guesses.m_digitsDecision = EDecision::Companion;
            guesses.m_strDigitsWhy = facts.m_strDigits;
            return;
        }
    }
    // Numbers in full as long as the default writes them keep it.
    const bool defaultByWidth = full && widths.m_nLongest == defaultInteger + defaultDecimal;
    // The steps under the default; each other candidate scales them, and the
    // smallest step a text can write, by a power of ten.
    int baseInteger, baseDecimal;
    split(defaultK, baseInteger, baseDecimal);
    std::vector<double> steps;
    if (!evidence.m_bIncremental)
        steps = NearestSteps(evidence, reading, zeros, baseInteger, baseDecimal);
    const double baseUnit = fromLeft ? PowerOfTen(baseInteger - widths.m_nLongest) : 1.0 / PowerOfTen(baseDecimal);
    for (double& step : steps)
        step = std::round(step / baseUnit);
    CPitchScore defaultScore, bestScore;
    int bestK = defaultK;
    for (int k = 1; k <= lastK && !steps.empty(); ++k) {
        const int shift = fromLeft ? k - defaultK : defaultK - k;
        const double scale = shift >= 0 ? PowerOfTen(shift) : 1.0 / PowerOfTen(-shift);
        const CPitchScore score = ScorePitches(steps, ToMm(baseUnit * scale, units));
        if (k == defaultK)
            defaultScore = score;
        if (score.Excess() > bestScore.Excess()) {
            bestScore = score;
            bestK = k;
        }
    }
    int integer, decimal;
    if (defaultByWidth) {
        guesses.m_bDigitsSingledOut = bestK == defaultK && defaultScore.Significant();
        return;
    }
    if (bestK != defaultK && bestScore.Significant() &&
        bestScore.Excess() > kPitchAdvantage * std::max(defaultScore.Excess(), 0.0)) {
        split(bestK, integer, decimal);
        guesses.m_bDigitsSingledOut = true;
        guesses.m_strDigitsWhy = std::to_string(bestScore.m_nOnPitch) + " of " + std::to_string(steps.size()) +
                                 " steps to the nearest hole on a standard pitch, " +
                                 FormatC("%.1f", bestScore.m_dChance) + " by chance; " +
                                 std::to_string(defaultScore.m_nOnPitch) + " under " + std::to_string(baseInteger) +
                                 "." + std::to_string(baseDecimal);
    } else if (full && widths.m_nLongest != defaultInteger + defaultDecimal) {
        guesses.m_bDigitsSingledOut = bestK == defaultK && defaultScore.Significant();
        split(defaultK, integer, decimal);
        guesses.m_strDigitsWhy = "numbers of " + std::to_string(widths.m_nLongest) + " digits, " +
                                 std::to_string(decimal) + " taken as decimals";
    } else {
        guesses.m_bDigitsSingledOut = bestK == defaultK && defaultScore.Significant();
        return; // the default stands
    }
    guesses.m_bDigits = true;
    guesses.m_nInteger = integer;
    guesses.m_nDecimal = decimal;
}

} // namespace

void CFormatEvidence::NoteInteger(const CNumber& n)
{
    if (n.m_nMantissa == 0 || n.m_nDigits >= kWidths)
        return;
    ++m_nByWidth[n.m_nDigits];
    if (n.m_cFirst == '0')
        ++m_nStartZero[n.m_nDigits];
    if (n.m_cLast == '0')
        ++m_nEndZero[n.m_nDigits];
}

int DefaultInteger(EUnits units)
{
    return units == EUnits::Inch ? 2 : 3;
}

int DefaultDecimal(EUnits units)
{
    return units == EUnits::Inch ? 4 : 3;
}

CGuesses DecideFormat(const CFormatEvidence& evidence, const CExcellonReading& reading, const CCompanions* companions)
{
    CGuesses guesses;
    CNumberFormat first = reading.FirstFormat();
    const CWidths widths = MeasureWidths(evidence);
    CorrectStatedZeros(evidence, widths, first, guesses);
    const CCompanionFacts facts = companions ? MergeCompanions(*companions, first, guesses) : CCompanionFacts();
    DecideUnits(evidence, facts, widths.m_nTexts > 0 || reading.m_nDecimalNumbers > 0, guesses);
    const EUnits units = guesses.m_bUnits ? guesses.m_units : first.m_units;
    const bool full = DecideZeros(evidence, widths, facts, guesses) && !guesses.m_bZerosAgainstStatement;
    const EZeros zeros = guesses.m_bZeros ? guesses.m_zeros : first.m_zeros;
    DecideDigits(evidence, reading, widths, full, units, zeros, facts, guesses);
    return guesses;
}
