#include "excellon/RepeatExpansion.h"

#include <algorithm>
#include <cmath>

#include "excellon/ExcellonNumber.h"

namespace {

// How the file writes the numbers a stepped coordinate follows: taken from
// the text it steps from (the last that set that axis).
struct CNumberStyle {
    bool m_bPlus = false; // a '+' before positive numbers
    int m_nFraction = -1; // digits after a decimal point; -1: no point
    bool m_bFull = false; // integer texts padded to the format's digits
};

CNumberStyle StyleOf(std::string_view model, const CNumberFormat& format)
{
    CNumberStyle style;
    style.m_bPlus = !model.empty() && model[0] == '+';
    const size_t point = model.find('.');
    if (point != std::string_view::npos) {
        style.m_nFraction = int(model.size() - point - 1);
        return style;
    }
    const size_t digits = model.size() - ((!model.empty() && (model[0] == '+' || model[0] == '-')) ? 1 : 0);
    style.m_bFull = int(digits) == format.m_nInteger + format.m_nDecimal;
    return style;
}

// `mm` as the file would write it under its format and style.
std::string WriteNumber(double mm, const CNumberFormat& format, const CNumberStyle& style)
{
    const double value = mm / ToMm(1.0, format.m_units);
    std::string sign = value < 0 ? "-" : style.m_bPlus ? "+" : "";
    if (style.m_nFraction >= 0) {
        // As many decimals as the text stepped from, more where the step
        // needs them (X1.5 stepped by 0.25 is X1.75), to a ten-millionth of
        // the unit.
        int fraction = style.m_nFraction;
        while (fraction < 9 &&
               !(std::fabs(std::round(value * PowerOfTen(fraction)) / PowerOfTen(fraction) - value) <= 1e-7))
            ++fraction;
        const long long units = std::llround(std::fabs(value) * PowerOfTen(fraction));
        std::string digits = std::to_string(units);
        if (int(digits.size()) <= fraction)
            digits.insert(0, size_t(fraction + 1 - int(digits.size())), '0');
        return sign + digits.substr(0, digits.size() - size_t(fraction)) + "." +
               digits.substr(digits.size() - size_t(fraction));
    }
    const long long units = std::llround(std::fabs(value) * PowerOfTen(format.m_nDecimal));
    std::string digits = std::to_string(units);
    const size_t width = size_t(format.m_nInteger + format.m_nDecimal);
    if (format.m_zeros == EZeros::Leading || style.m_bFull) {
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
        if (!style.m_bFull && format.m_zeros == EZeros::Leading) {
            // Leading zeros kept, trailing ones dropped: read from the left.
            while (digits.size() > 1 && digits.back() == '0')
                digits.pop_back();
        }
    }
    return sign + digits;
}

} // namespace

CExpandedRepeats ExpandRepeats(const CExcellonReading& reading)
{
    CExpandedRepeats expanded;
    std::string& text = expanded.m_strText;
    text.reserve(reading.m_bytes.Size());
    size_t h = 0; // the first hole of the line
    // The texts that set X and Y last, models of the stepped numbers.
    CTextSpan lastX, lastY;
    for (uint32_t line = 0; line < reading.LineCount(); ++line) {
        const size_t first = h;
        while (h < reading.m_holes.size() && reading.m_holes[h].m_nLine == line)
            ++h;
        if (reading.m_lineKinds[line] != ELineKind::Repeat || h == first) {
            for (size_t k = first; k < h; ++k) {
                if (reading.m_holes[k].XText().HasText())
                    lastX = reading.m_holes[k].XText();
                if (reading.m_holes[k].YText().HasText())
                    lastY = reading.m_holes[k].YText();
            }
            text += reading.LineWithEnding(line);
            continue;
        }
        const CNumberFormat& format = reading.FormatAt(line);
        const CNumberStyle xStyle = StyleOf(reading.Text(lastX), format);
        const CNumberStyle yStyle = StyleOf(reading.Text(lastY), format);
        for (size_t k = first; k < h; ++k) {
            const CFileHole& hole = reading.m_holes[k];
            text += 'X';
            text += hole.XText().HasText() ? std::string(reading.Text(hole.XText()))
                                           : WriteNumber(hole.m_dX, format, xStyle);
            text += 'Y';
            text += hole.YText().HasText() ? std::string(reading.Text(hole.YText()))
                                           : WriteNumber(hole.m_dY, format, yStyle);
            // A last line without an ending keeps none after its last hole.
            const std::string_view ending = reading.LineEnding(line);
            text += k + 1 < h && ending.empty() ? std::string_view("\n") : ending;
        }
        ++expanded.m_nRepeats;
        expanded.m_nHoles += int(h - first);
    }
    text.append(reading.m_bytes.Data() + reading.m_nTextEnd, reading.m_bytes.Size() - reading.m_nTextEnd);
    return expanded;
}

bool SameHoles(const CExcellonReading& a, const CExcellonReading& b)
{
    if (a.m_holes.size() != b.m_holes.size())
        return false;
    auto number = [](const CExcellonReading& r, const CFileHole& hole) {
        return hole.m_nTool < 0 ? -1 : r.m_tools[size_t(hole.m_nTool)].m_nNumber;
    };
    for (size_t i = 0; i < a.m_holes.size(); ++i) {
        const CFileHole& p = a.m_holes[i];
        const CFileHole& q = b.m_holes[i];
        if (!(std::fabs(p.m_dX - q.m_dX) <= 1e-6) || !(std::fabs(p.m_dY - q.m_dY) <= 1e-6) ||
            number(a, p) != number(b, q))
            return false;
    }
    return true;
}
