#include "TextPositions.h"

#include <algorithm>
#include <cctype>

namespace {

std::string_view CodeOf(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    line = line.substr(0, line.find(';'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.remove_suffix(1);
    return line;
}

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The number text after code[at] (a letter).
std::string NumberAfter(std::string_view code, size_t at)
{
    size_t end = at + 1;
    while (end < code.size() && IsNumberChar(code[end]))
        ++end;
    return std::string(code.substr(at + 1, end - at - 1));
}

// The X and Y texts of a part of a code, the missing ones left as they were.
void TakeCoordinates(std::string_view part, std::string& x, std::string& y)
{
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == 'X')
            x = NumberAfter(part, i);
        else if (part[i] == 'Y')
            y = NumberAfter(part, i);
    }
}

bool StartsWith(std::string_view code, std::string_view prefix)
{
    return code.substr(0, prefix.size()) == prefix;
}

} // namespace

std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    const size_t end = std::min(bytes.size(), bytes.find('\x1a'));
    size_t at = 0;
    while (at < end) {
        const size_t lf = bytes.find('\n', at);
        const size_t next = lf == std::string::npos || lf >= end ? end : lf + 1;
        lines.push_back(bytes.substr(at, next - at));
        at = next;
    }
    return lines;
}

bool IsPlainHoleLine(std::string_view line)
{
    const std::string_view code = CodeOf(line);
    size_t i = 0;
    bool any = false;
    for (const char letter : {'X', 'Y'}) {
        if (i < code.size() && code[i] == letter) {
            const size_t start = ++i;
            while (i < code.size() && IsNumberChar(code[i]))
                ++i;
            if (i == start)
                return false;
            any = true;
        }
    }
    return any && i == code.size();
}

std::vector<CTextPosition> ReadTextPositions(const std::string& bytes)
{
    std::vector<CTextPosition> records;
    std::string tool, x = "?", y = "?";
    bool header = false, route = false;
    for (const std::string& line : SplitLines(bytes)) {
        const std::string_view code = CodeOf(line);
        if (code == "M30")
            break;
        if (code == "M48") {
            header = true;
            continue;
        }
        if (header) {
            header = !(code == "%" || code == "M95");
            continue;
        }
        if (StartsWith(code, "G00") || StartsWith(code, "G01") || StartsWith(code, "G02") || StartsWith(code, "G03"))
            route = true;
        else if (StartsWith(code, "G05") || StartsWith(code, "G81"))
            route = false;
        std::string_view rest = code;
        if (!code.empty() && code[0] == 'T' && code.size() > 1 && std::isdigit(static_cast<unsigned char>(code[1]))) {
            size_t end = 1;
            while (end < code.size() && std::isdigit(static_cast<unsigned char>(code[end])))
                ++end;
            tool = "T" + std::to_string(std::stoll(std::string(code.substr(1, end - 1))));
            rest = code.substr(end);
        }
        const bool positional = rest.find('X') != std::string_view::npos || rest.find('Y') != std::string_view::npos;
        if (code.empty()) {
            continue;
        } else if (!positional || StartsWith(code, "G93")) {
            // A command: holes that move must not cross it.
            records.push_back({tool, std::string(code), false});
        } else if (code[0] == 'R') {
            // Steps from the hole before it; where the last step ends no text says.
            records.push_back({tool, std::string(code) + " from X" + x + "Y" + y, false});
            x = y = "after " + std::string(code);
        } else if (rest.find("G85") != std::string_view::npos) {
            const size_t g85 = rest.find("G85");
            TakeCoordinates(rest.substr(0, g85), x, y);
            const std::string start = "X" + x + "Y" + y;
            TakeCoordinates(rest.substr(g85 + 3), x, y);
            records.push_back({tool, start + "G85X" + x + "Y" + y, false});
        } else {
            TakeCoordinates(rest, x, y);
            const bool hole = !route && IsPlainHoleLine(line);
            const std::string what = "X" + x + "Y" + y;
            records.push_back({tool, hole ? what : std::string(code) + " at " + what, hole});
        }
    }
    return records;
}

namespace {

// The records with each run of holes sorted: the holes that may move among
// themselves.
std::vector<CTextPosition> RunsSorted(std::vector<CTextPosition> records)
{
    auto run = records.begin();
    while (run != records.end()) {
        auto end = std::find_if(run, records.end(), [](const CTextPosition& r) { return !r.m_bHole; });
        std::sort(run, end);
        run = end == records.end() ? end : end + 1;
    }
    return records;
}

} // namespace

bool SamePositions(const std::string& a, const std::string& b, std::string& why)
{
    const std::vector<CTextPosition> x = RunsSorted(ReadTextPositions(a)), y = RunsSorted(ReadTextPositions(b));
    if (x == y)
        return true;
    const auto at = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    why = "record " + std::to_string(at.first - x.begin() + 1) + " differs: ";
    why += at.first == x.end() ? "(none)" : at.first->m_strTool + " " + at.first->m_strWhat;
    why += " against ";
    why += at.second == y.end() ? "(none)" : at.second->m_strTool + " " + at.second->m_strWhat;
    return false;
}

bool OnlyHoleLinesDiffer(const std::string& a, const std::string& b, std::string& why)
{
    const std::vector<std::string> x = SplitLines(a), y = SplitLines(b);
    if (x.size() != y.size()) {
        why = std::to_string(x.size()) + " against " + std::to_string(y.size()) + " lines";
        return false;
    }
    auto ending = [](const std::string& line) { return line.substr(line.find_last_not_of("\r\n") + 1); };
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i] && (!IsPlainHoleLine(x[i]) || !IsPlainHoleLine(y[i]) || ending(x[i]) != ending(y[i]))) {
            why = "line " + std::to_string(i + 1) + ": '" + x[i] + "' against '" + y[i] + "'";
            return false;
        }
    const size_t endA = std::min(a.find('\x1a'), a.size()), endB = std::min(b.find('\x1a'), b.size());
    if (a.substr(endA) != b.substr(endB)) {
        why = "the bytes after a Ctrl-Z differ";
        return false;
    }
    return true;
}
