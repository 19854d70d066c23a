#include "tests/fuzz/PlainReader.h"
#include "tests/support/StrtodInC.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the longest prefix of `s` (from `i`) that the number grammar
// accepts after white space and sign: digits, optional point and fraction
// (at least one digit in all), optional exponent with at least one digit.
// 0 when there is no mantissa.
size_t GrammarLength(const std::string& s, size_t i)
{
    const size_t start = i;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        size_t j = i + 1, frac = 0;
        while (j < s.size() && IsDigit(s[j]))
            ++j, ++frac;
        if (digits + frac > 0)
            i = j, digits += frac;
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i - start;
}

// The decimal number after position `at`: strtod's value of exactly the
// grammar's span; no number, or an overflowing one, is 0.
double NumberAt(const std::string& line, size_t at)
{
    const size_t length = GrammarLength(line, at);
    if (length == 0)
        return 0.0;
    const std::string text = line.substr(at, length);
    errno = 0;
    char* end = nullptr;
    const double value = StrtodInC(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        std::abort(); // the grammar and strtod disagree on the span
    if (errno == ERANGE && (value == HUGE_VAL || value == -HUGE_VAL))
        return 0.0;
    return value;
}

// strtoul in base 10 with a 32-bit unsigned long, stored as a signed 32-bit.
int32_t ToolNumberAt(const std::string& line, size_t at)
{
    size_t i = at;
    while (i < line.size() && IsSpace(line[i]))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    size_t end = i;
    while (end < line.size() && IsDigit(line[end]))
        ++end;
    if (end == i)
        return 0;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(line.substr(i, end - i).c_str(), nullptr, 10);
    uint32_t value;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull)
        value = 0xFFFFFFFFu;
    else
        value = negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
    return int32_t(value);
}

struct CPlainState {
    int nTool = -1;
    double dX = 0.0;
    double dY = 0.0;
};

void InterpretLine(std::string line, CDrillData& job, CPlainState& state)
{
    const size_t comment = line.find_first_of("%;");
    if (comment != std::string::npos)
        line.erase(comment);
    while (!line.empty() && IsSpace(line.front()))
        line.erase(0, 1);
    while (!line.empty() && IsSpace(line.back()))
        line.pop_back();
    if (line.find("METRIC") != std::string::npos)
        line.clear();
    if (line.find("M48") != std::string::npos)
        line.clear();
    if (line.empty())
        return;
    for (char& c : line)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    const size_t x = line.find('X');
    const size_t y = line.find('Y');
    if (x != std::string::npos)
        state.dX = NumberAt(line, x + 1) * 0.001;
    if (y != std::string::npos)
        state.dY = NumberAt(line, y + 1) * 0.001;
    if (x != std::string::npos || y != std::string::npos) {
        if (state.nTool != -1)
            job.GetTool(state.nTool)->Add(CDrillPoint(state.dX, state.dY));
        return;
    }
    const size_t t = line.find('T');
    if (t == std::string::npos)
        return;
    const int32_t number = ToolNumberAt(line, t + 1);
    state.nTool = job.FindTool(number);
    if (state.nTool != -1)
        return;
    const size_t c = line.find('C');
    const double diameter = c == std::string::npos ? 0.0 : NumberAt(line, c + 1);
    state.nTool = job.AddTool(CDrillTool(number, diameter));
}

} // namespace

void PlainReadDrillBytes(CDrillData& job, const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t ctrlZ = text.find('\x1A');
    if (ctrlZ != std::string::npos)
        text.erase(ctrlZ);
    CPlainState state;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        InterpretLine(line, job, state);
        begin = end + 1;
    }
    for (int i = job.GetSize() - 1; i >= 0; --i)
        if (job.GetTool(i)->GetSize() == 0)
            job.RemoveTool(i);
    job.ComputeBounds();
}
