#include "excellon/ExcellonJob.h"

#include <algorithm>

#include "platform/Numbers.h"

namespace {

const char* UnitsName(EUnits units)
{
    return units == EUnits::Inch ? "INCH" : "METRIC";
}

std::string Where(const CFormatPart& part)
{
    if (part.m_decision == EDecision::Stated)
        return " from " + part.m_strWhy + " (line " + std::to_string(part.m_nLine + 1) + ")";
    if (part.m_decision == EDecision::Override)
        return " as told";
    if (part.m_decision == EDecision::Guessed)
        return " (" + part.m_strWhy + ")";
    if (part.m_decision == EDecision::Companion)
        return " from " + part.m_strWhy;
    return " by default";
}

std::string DescribeFormat(const CNumberFormat& format, bool integers, bool anyNumber)
{
    std::string text = UnitsName(format.m_units);
    if (format.m_unitsPart.m_decision != EDecision::Stated) {
        text += format.m_unitsPart.m_decision == EDecision::Guessed ? " guessed" : "";
        text += Where(format.m_unitsPart);
    }
    if (!anyNumber)
        return text + ", no coordinates";
    if (!integers)
        return text + ", decimal numbers";
    const CFormatPart& zeros = format.m_zerosPart;
    const bool inFull =
        zeros.m_decision == EDecision::Guessed && zeros.m_strWhy.rfind("numbers written in full", 0) == 0;
    if (inFull) {
        text += ", " + zeros.m_strWhy;
    } else {
        text += format.m_zeros == EZeros::Leading ? ", leading zeros" : ", trailing zeros";
        if (zeros.m_decision == EDecision::Guessed)
            text += " guessed";
        if (zeros.m_decision != EDecision::Stated)
            text += Where(zeros);
    }
    const std::string digits = std::to_string(format.m_nInteger) + "." + std::to_string(format.m_nDecimal);
    const CFormatPart& part = format.m_digitsPart;
    if (part.m_decision == EDecision::Guessed)
        text += ", format guessed " + digits + Where(part);
    else
        text += ", " + digits + " digits" + Where(part);
    return text;
}

} // namespace

std::string DescribeReading(const CExcellonReading& reading)
{
    const bool integers = reading.m_nIntegerNumbers > 0;
    const bool anyNumber = integers || reading.m_nDecimalNumbers > 0;
    std::string text = DescribeFormat(reading.FirstFormat(), integers, anyNumber);
    if (reading.m_encoding != ETextEncoding::Utf8)
        text += std::string(", from ") + EncodingName(reading.m_encoding);
    const CFormatChoice& choice = reading.m_choice;
    if (!choice.m_strWhy.empty())
        text += "; " + choice.m_strWhy;
    if (choice.m_bWeak) {
        const size_t possible =
            size_t(std::count_if(choice.m_candidates.begin(), choice.m_candidates.end(),
                                 [](const CFormatCandidate& c) { return c.m_strRuledOut.empty(); }));
        text += "; a weak guess: " + std::to_string(possible) + (possible == 1 ? " reading gives" : " readings give") +
                " a possible board";
    }
    const uint32_t firstLine = reading.m_holes.empty() ? 0 : reading.m_holes.front().m_nLine;
    for (const CFormatChange& change : reading.m_formats)
        if (change.m_nLine > firstLine)
            text += "\nfrom line " + std::to_string(change.m_nLine + 1) + ": " +
                    DescribeFormat(change.m_format, integers, anyNumber);
    return text;
}

void ToDrillData(const CExcellonReading& reading, CDrillData& job)
{
    CDrillData built;
    // Slot of each reading tool in the job; the holes without a tool go
    // first, in a tool numbered -1.
    const bool anyWithoutTool =
        std::any_of(reading.m_holes.begin(), reading.m_holes.end(), [](const CFileHole& h) { return h.m_nTool < 0; });
    if (anyWithoutTool)
        built.AddTool(CDrillTool(-1, 0.0));
    const int first = anyWithoutTool ? 1 : 0;
    for (const CFileTool& tool : reading.m_tools)
        built.AddTool(CDrillTool(tool.m_nNumber, tool.m_dDiameter));
    for (const CFileHole& hole : reading.m_holes) {
        const int index = hole.m_nTool < 0 ? 0 : first + hole.m_nTool;
        built.GetTool(index)->Add(CDrillPoint(hole.m_dX, hole.m_dY));
    }
    built.RemoveEmptyTools();
    built.ComputeBounds();
    job.Clear();
    job.SwapContent(built);
}

bool ReadingExtent(const CExcellonReading& reading, CDrillPoint& min, CDrillPoint& max)
{
    bool any = false;
    auto take = [&](const CDrillPoint& p) {
        if (!any) {
            min = max = p;
            any = true;
            return;
        }
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
    };
    for (const CFileHole& hole : reading.m_holes)
        take(CDrillPoint(hole.m_dX, hole.m_dY));
    for (const CFileSlot& slot : reading.m_slots) {
        take(slot.m_ptStart);
        take(slot.m_ptEnd);
    }
    for (const CRoutePoint& point : reading.m_routePoints)
        take(point.m_pt);
    return any;
}

double FileOrderTravel(const CExcellonReading& reading)
{
    CDrillPoint at(0.0, 0.0);
    double travel = 0.0;
    ForEachPosition(reading, [&](const CDrillPoint& p, int64_t, int32_t) {
        travel += at.Distance(p);
        at = p;
    });
    return travel;
}
