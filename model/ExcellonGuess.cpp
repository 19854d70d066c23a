#include "model/ExcellonGuess.h"

#include <cmath>

#include "model/ExcellonNumber.h"
#include "platform/Numbers.h"

namespace {

// Pitches of parts, millimetres: 0.1 inch and its half, and the metric ones.
const double kPitches[] = {0.5, 0.65, 0.8, 1.0, 1.27, 2.0, 2.54, 5.08};
const double kPitchTolerance = 0.002; // relative
// Holes whose steps are counted: enough for any board's pattern.
const size_t kHolesCounted = 20000;
// A split replaces the default only with this many steps on a pitch, and
// more than this many times the default's.
const int kLeastPitchSteps = 5;
const int kPitchAdvantage = 2;

bool OnPitch(double stepMm)
{
    stepMm = std::fabs(stepMm);
    for (double pitch : kPitches)
        if (std::fabs(stepMm - pitch) <= pitch * kPitchTolerance)
            return true;
    return false;
}

double TextValueMm(const CExcellonReading& reading, const CTextSpan& span, EUnits units, EZeros zeros,
                   int integer, int decimal)
{
    const char* begin = reading.m_bytes.Data() + span.m_nBegin;
    CNumber n;
    ScanNumber(begin, begin + span.m_nLength, n);
    return ToMm(FileValue(n, zeros, integer, decimal), units);
}

// Steps between consecutive holes of one tool (each axis that moves) and
// repeat steps that fall on a pitch, under one candidate format.
int CountPitchSteps(const CFormatEvidence& evidence, const CExcellonReading& reading, EUnits units,
                    EZeros zeros, int integer, int decimal)
{
    int onPitch = 0;
    bool havePrevious = false;
    double px = 0.0, py = 0.0;
    int32_t previousTool = -2;
    const size_t holes = std::min(reading.m_holes.size(), kHolesCounted);
    for (size_t i = 0; i < holes; ++i) {
        const CFileHole& hole = reading.m_holes[i];
        const CTextSpan xs = hole.XText(), ys = hole.YText();
        if (reading.KindOf(hole) == EHoleKind::Repeat || !xs.HasText() || !ys.HasText()) {
            havePrevious = false;
            continue;
        }
        const double x = TextValueMm(reading, xs, units, zeros, integer, decimal);
        const double y = TextValueMm(reading, ys, units, zeros, integer, decimal);
        if (havePrevious && hole.m_nTool == previousTool) {
            if (x != px && OnPitch(x - px))
                ++onPitch;
            if (y != py && OnPitch(y - py))
                ++onPitch;
        }
        px = x;
        py = y;
        previousTool = hole.m_nTool;
        havePrevious = true;
    }
    for (const CTextSpan& step : evidence.m_repeatSteps) {
        const double v = TextValueMm(reading, step, units, zeros, integer, decimal);
        if (v != 0.0 && OnPitch(v))
            ++onPitch;
    }
    return onPitch;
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

void DecideUnits(const CFormatEvidence& evidence, CGuesses& guesses)
{
    if (!evidence.m_bUnitsUnstated)
        return;
    if (evidence.m_nHolesizeMils && !evidence.m_nHolesizeMm) {
        guesses.m_bUnits = true;
        guesses.m_units = EUnits::Inch;
        guesses.m_strUnitsWhy = "from the ;Holesize comments in MILS";
    } else if (evidence.m_nHolesizeMm && !evidence.m_nHolesizeMils) {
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
    }
}

// Returns whether the numbers are written in full (all as long, with both
// leading and trailing zeros), when the zeros do not matter.
bool DecideZeros(const CFormatEvidence& evidence, const CWidths& widths, CGuesses& guesses)
{
    const int64_t startZero = Sum(evidence.m_nStartZero, CFormatEvidence::kWidths);
    const int64_t endZero = Sum(evidence.m_nEndZero, CFormatEvidence::kWidths);
    const bool full = widths.m_nTexts && widths.m_nShortest == widths.m_nLongest && startZero && endZero;
    if (!evidence.m_bZerosUnstated || !widths.m_nTexts)
        return full;
    guesses.m_bZeros = true;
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
        guesses.m_strZerosWhy = "of the shorter numbers " + Count(shortStart, "keep a leading 0") + " and " +
                                Count(shortEnd, "end in 0");
    }
    return false;
}

void DecideDigits(const CFormatEvidence& evidence, const CExcellonReading& reading, const CWidths& widths,
                  bool full, EUnits units, EZeros zeros, CGuesses& guesses)
{
    if (!evidence.m_bDigitsUnstated || !widths.m_nTexts)
        return;
    const int defaultInteger = DefaultInteger(units), defaultDecimal = DefaultDecimal(units);
    if (full && widths.m_nLongest == defaultInteger + defaultDecimal)
        return; // numbers in full, as long as the default writes them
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
    int defaultK = fromLeft ? defaultInteger : defaultDecimal;
    if (full && defaultK >= widths.m_nLongest)
        defaultK = widths.m_nLongest - 1;
    const int lastK = full ? widths.m_nLongest - 1 : 6;
    int defaultScore = 0, bestK = defaultK, bestScore = -1;
    if (!evidence.m_bIncremental) {
        for (int k = 1; k <= lastK; ++k) {
            int integer, decimal;
            split(k, integer, decimal);
            const int score = CountPitchSteps(evidence, reading, units, zeros, integer, decimal);
            if (k == defaultK)
                defaultScore = score;
            if (score > bestScore) {
                bestScore = score;
                bestK = k;
            }
        }
    }
    int integer, decimal;
    if (bestK != defaultK && bestScore >= kLeastPitchSteps && bestScore > kPitchAdvantage * defaultScore) {
        split(bestK, integer, decimal);
        guesses.m_strDigitsWhy = std::to_string(bestScore) + " steps between holes on a standard pitch, " +
                                 std::to_string(defaultScore) + " under " + std::to_string(defaultInteger) +
                                 "." + std::to_string(defaultDecimal);
    } else if (full && widths.m_nLongest != defaultInteger + defaultDecimal) {
        split(defaultK, integer, decimal);
        guesses.m_strDigitsWhy = "numbers of " + std::to_string(widths.m_nLongest) + " digits, " +
                                 std::to_string(decimal) + " taken as decimals";
    } else {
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

CGuesses DecideFormat(const CFormatEvidence& evidence, const CExcellonReading& reading)
{
    CGuesses guesses;
    DecideUnits(evidence, guesses);
    const CNumberFormat& first = reading.FirstFormat();
    const EUnits units = guesses.m_bUnits ? guesses.m_units : first.m_units;
    const CWidths widths = MeasureWidths(evidence);
    const bool full = DecideZeros(evidence, widths, guesses);
    const EZeros zeros = guesses.m_bZeros ? guesses.m_zeros : first.m_zeros;
    DecideDigits(evidence, reading, widths, full, units, zeros, guesses);
    return guesses;
}
