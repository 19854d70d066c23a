#include "model/LongLineScan.h"

#include <algorithm>

#include "platform/Numbers.h"

namespace {

// An exponent beyond this saturates: with at most 801 digits, 10^+-100000
// is far outside the range of a double either way.
const int64_t kPowerLimit = 100000;
const int64_t kExponentLimit = int64_t(1) << 50;
// A tool number of more digits than this saturates (at 11 it already does).
const size_t kToolNumberDigits = 12;
// "METRIC" is the longer header word; one of them spanning two parts has at
// most this many bytes in the earlier part.
const size_t kHeaderTail = 5;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool HasHeaderWord(std::string_view text)
{
    return text.find("METRIC") != std::string_view::npos || text.find("M48") != std::string_view::npos;
}

} // namespace

void CNumberText::Start(bool bDecimal)
{
    *this = CNumberText();
    m_bDecimal = bDecimal;
}

bool CNumberText::Add(char c)
{
    const bool digit = IsDigit(c);
    const bool exponentMark = m_bDecimal && (c == 'e' || c == 'E');
    switch (m_part) {
    case Part::Space:
        if (IsSpace(c))
            break;
        if (c == '+' || c == '-') {
            m_bNegative = c == '-';
            m_part = Part::Sign;
            break;
        }
        [[fallthrough]];
    case Part::Sign:
        if (digit) {
            AddDigit(c, false);
            m_part = Part::Int;
        } else if (m_bDecimal && c == '.') {
            m_part = Part::Point;
        } else {
            return false;
        }
        break;
    case Part::Int:
        if (digit)
            AddDigit(c, false);
        else if (m_bDecimal && c == '.')
            m_part = Part::Fraction;
        else if (exponentMark)
            m_part = Part::ExpMark;
        else
            return false;
        break;
    case Part::Point: // a point with no digit before it needs one after it
        if (!digit)
            return false;
        AddDigit(c, true);
        m_part = Part::Fraction;
        break;
    case Part::Fraction:
        if (digit)
            AddDigit(c, true);
        else if (exponentMark)
            m_part = Part::ExpMark;
        else
            return false;
        break;
    case Part::ExpMark:
        if (c == '+' || c == '-') {
            m_bExponentNegative = c == '-';
            m_part = Part::ExpSign;
            break;
        }
        [[fallthrough]];
    case Part::ExpSign:
    case Part::Exponent:
        if (!digit)
            return false; // an exponent without digits is not part of the number
        if (m_nExponent < kExponentLimit)
            m_nExponent = m_nExponent * 10 + (c - '0');
        m_part = Part::Exponent;
        break;
    }
    if (m_nBytes < kKeptBytes)
        m_strBytes += c;
    ++m_nBytes;
    return true;
}

void CNumberText::AddDigit(char c, bool bFraction)
{
    m_bMantissa = true;
    if (m_strDigits.empty() && c == '0') { // a leading zero
        if (bFraction)
            --m_nScale;
        return;
    }
    if (!bFraction)
        ++m_nScale;
    if (m_strDigits.size() < kKeptDigits)
        m_strDigits += c;
    else if (c != '0')
        m_bDroppedNonZero = true;
}

std::string CNumberText::RewrittenDecimal() const
{
    if (!m_bMantissa)
        return "";
    std::string text = m_bNegative ? "-" : "";
    if (m_strDigits.empty())
        return text + "0";
    const int64_t power =
        std::clamp(m_nScale + (m_bExponentNegative ? -m_nExponent : m_nExponent), -kPowerLimit, kPowerLimit);
    text += "0." + m_strDigits;
    if (m_bDroppedNonZero)
        text += '1';
    return text + "e" + std::to_string(power);
}

std::string CNumberText::RewrittenUnsigned() const
{
    if (!m_bMantissa)
        return "";
    std::string text = m_bNegative ? "-" : "";
    if (m_strDigits.empty())
        return text + "0";
    return text + m_strDigits.substr(0, kToolNumberDigits);
}

std::string_view CNumberText::Text()
{
    if (m_nBytes <= kKeptBytes)
        m_strText = m_strBytes;
    else
        m_strText = m_bDecimal ? RewrittenDecimal() : RewrittenUnsigned();
    const size_t length = m_strText.size();
    m_strText.append(kDecimalReadAhead, '\0');
    return std::string_view(m_strText.data(), length);
}

void CLongLineScan::Start()
{
    m_bCut = false;
    m_strTail.clear();
    m_nNumber = -1;
    m_words = LineWords();
}

void CLongLineScan::Add(std::string_view part)
{
    if (m_bCut)
        return;
    size_t end = part.size();
    for (size_t i = 0; i < end; ++i) {
        const char c = part[i];
        if (m_nNumber >= 0) {
            if (m_numbers[m_nNumber].Add(c))
                continue;
            m_nNumber = -1;
        }
        const uint8_t byteClass = kByteClasses.of[uint8_t(c)];
        if (byteClass == kComment) {
            end = i;
            m_bCut = true;
        } else if (byteClass >= kLetterBase && !m_words.has[byteClass - kLetterBase]) {
            const int letter = byteClass - kLetterBase;
            m_words.has[letter] = true;
            m_numbers[letter].Start(letter != kT);
            m_nNumber = letter;
        }
    }
    NoteHeaderWords(part.substr(0, end));
}

void CLongLineScan::NoteHeaderWords(std::string_view text)
{
    if (m_words.header)
        return;
    const std::string joint = m_strTail + std::string(text.substr(0, kHeaderTail));
    if (HasHeaderWord(joint) || HasHeaderWord(text)) {
        m_words.header = true;
        return;
    }
    m_strTail += text.substr(text.size() - std::min(text.size(), kHeaderTail));
    if (m_strTail.size() > kHeaderTail)
        m_strTail.erase(0, m_strTail.size() - kHeaderTail);
}

const LineWords& CLongLineScan::Finish()
{
    for (int k = 0; k < kLetterCount; ++k)
        if (m_words.has[k])
            m_words.after[k] = m_numbers[k].Text();
    return m_words;
}
