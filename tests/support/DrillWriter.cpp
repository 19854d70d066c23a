#include "tests/support/DrillWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "platform/AtomicFile.h"
#include "platform/Numbers.h"

namespace {

// The reader's scaling of the number after X or Y, thousandths to millimetres.
double ToMillimetres(double thousandths)
{
    return thousandths * 0.001;
}

// For non-negative doubles the order of the bit patterns is the numeric
// order, so a run of neighbouring doubles is a run of integers.
uint64_t BitsOf(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const uint64_t kInfinityBits = 0x7FF0000000000000u;

// The bit pattern of the smallest non-negative double d with
// ToMillimetres(d) >= mm (or > mm when `strictly`), for a finite mm >= 0.
// ToMillimetres never decreases as d grows, so bisection finds it; infinity's
// pattern when no finite double qualifies.
uint64_t FirstThousandths(double mm, bool strictly)
{
    uint64_t lo = 0;
    uint64_t hi = kInfinityBits; // ToMillimetres(inf) = inf passes both tests
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        const double scaled = ToMillimetres(FromBits(mid));
        if (strictly ? scaled > mm : scaled >= mm)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Longest plain decimal of a double: 309 integer digits, or "0." and 1074
// fraction digits of which shortest forms need at most 343.
const size_t kDecimalBuffer = 400;

std::string PlainShortest(double d)
{
    char buffer[kDecimalBuffer];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Of the plain decimals with `digits` fraction digits, the one nearest to d;
// empty when it does not fit the buffer.
std::string PlainWithDigits(double d, int digits)
{
    char buffer[kDecimalBuffer];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, digits);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

// The shortest plain decimal whose value lies in the run of doubles
// [first, last] (bit patterns). Every decimal reads as one double, so the
// shortest overall is the shortest of the members' own shortest forms. Runs
// longer than a few doubles occur only where the thousandths are subnormal;
// there fraction digits are added to the run's middle until it falls inside.
std::string ShortestInRun(uint64_t first, uint64_t last)
{
    const uint64_t kExhaustiveRun = 64;
    std::string best;
    if (last - first < kExhaustiveRun) {
        for (uint64_t bits = first; bits <= last; ++bits) {
            std::string candidate = PlainShortest(FromBits(bits));
            if (best.empty() || candidate.size() < best.size())
                best.swap(candidate);
        }
        return best;
    }
    const double middle = FromBits(first + (last - first) / 2);
    for (int digits = 0; digits <= 1074; ++digits) {
        std::string candidate = PlainWithDigits(middle, digits);
        if (candidate.empty())
            break;
        const uint64_t bits = BitsOf(ParseDecimal(candidate));
        if (bits >= first && bits <= last)
            return candidate;
    }
    return PlainShortest(middle);
}

std::string Describe(double value)
{
    return FormatC("%.17g", value);
}

} // namespace

bool FormatCoordinate(double millimetres, std::string& text)
{
    if (!std::isfinite(millimetres))
        return false;
    // Negative values mirror positive ones: the reader negates after parsing,
    // and the product with 0.001 is symmetric.
    const bool negative = std::signbit(millimetres);
    const double magnitude = std::fabs(millimetres);
    std::string digits;
    if (magnitude == 0.0) {
        digits = "0";
    } else {
        const uint64_t first = FirstThousandths(magnitude, false);
        if (first == kInfinityBits || ToMillimetres(FromBits(first)) != magnitude)
            return false;
        const uint64_t last = FirstThousandths(magnitude, true) - 1;
        digits = ShortestInRun(first, last);
    }
    std::string candidate = negative ? "-" + digits : digits;
    // The reader's own arithmetic has the last word.
    const double back = ToMillimetres(ParseDecimal(candidate));
    if (BitsOf(back) != BitsOf(millimetres))
        return false;
    text.swap(candidate);
    return true;
}

bool FormatDiameter(double millimetres, std::string& text)
{
    if (!std::isfinite(millimetres))
        return false;
    text = PlainShortest(millimetres);
    return true;
}

bool FormatDrillFile(const CDrillData& job, std::string& text, std::string& problem)
{
    // The digits stated too: the file's own reading then reads whole
    // thousandths as the window does, where it would otherwise guess them.
    std::string header = "M48\nMETRIC,TZ,000.000\n";
    std::string body;
    std::unordered_set<int32_t> numbers;
    std::string x, y, diameter;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        if (tool.GetSize() == 0)
            continue;
        const std::string name = "T" + std::to_string(tool.m_nNumber);
        // The reader selects, not creates, a tool whose number it has seen.
        if (!numbers.insert(tool.m_nNumber).second) {
            problem = "tool " + name + " appears twice; a drill file holds each number once";
            return false;
        }
        if (!FormatDiameter(tool.m_dDiameter, diameter)) {
            problem = "tool " + name + ": diameter " + Describe(tool.m_dDiameter) + " cannot be written";
            return false;
        }
        header += name + "C" + diameter + "\n";
        body += name + "\n";
        for (int j = 0; j < tool.GetSize(); ++j) {
            const CDrillPoint& p = tool.m_pData[j];
            if (!FormatCoordinate(p.x, x) || !FormatCoordinate(p.y, y)) {
                problem = "tool " + name + ", point " + std::to_string(j) + " (" + Describe(p.x) + ", " +
                          Describe(p.y) + "): no decimal reads back as exactly this value";
                return false;
            }
            body += "X" + x + "Y" + y + "\n";
        }
    }
    text = header + "%\n" + body + "M30\n";
    return true;
}

WriteResult WriteDrillFile(const CDrillData& job, const std::string& path, bool replace, std::string& problem)
{
    std::string text;
    if (!FormatDrillFile(job, text, problem))
        return WriteResult::NotRepresentable;
    switch (WriteFileAtomically(path, text, replace, problem)) {
    case FileWriteResult::Written:
        return WriteResult::Written;
    case FileWriteResult::Exists:
        return WriteResult::Exists;
    case FileWriteResult::Failed:
        break;
    }
    return WriteResult::WriteFailed;
}
