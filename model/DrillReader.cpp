#include "model/DrillReader.h"

#include <new>
#include <string_view>
#include <unordered_map>

#include "platform/Numbers.h"
#include "platform/TextFile.h"

namespace {

const char kWhiteSpace[] = " \t\n\v\f\r";

std::string_view Trim(std::string_view s)
{
    const size_t first = s.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(kWhiteSpace);
    return s.substr(first, last - first + 1);
}

// Comment cut, trimming and header blanking. The result is empty for a line
// that carries nothing.
std::string_view PrepareLine(std::string_view line)
{
    const size_t comment = line.find_first_of("%;");
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    line = Trim(line);
    // Both header words are matched exactly, before any upper-casing.
    if (line.find("METRIC") != std::string_view::npos || line.find("M48") != std::string_view::npos)
        return {};
    return line;
}

// The text after the first occurrence of a letter, in either case: the line
// counts as upper-cased, and only ASCII letters change case, so looking for
// both cases of the letter is the same as upper-casing first. Numbers are
// not affected either: their one letter, the exponent's E, reads in both.
bool FindLetter(std::string_view line, char upper, std::string_view& after)
{
    const char lower = char(upper - 'A' + 'a');
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == upper || line[i] == lower) {
            after = line.substr(i + 1);
            return true;
        }
    }
    return false;
}

// Reading state of one load. Tool numbers are indexed so that a tool line
// does not scan the tools: during a load tools are only appended, so the
// first index of each number never changes.
class CLoad
{
public:
    explicit CLoad(CDrillData& job) : m_job(job) {}

    void Interpret(std::string_view line)
    {
        std::string_view after;
        const bool hasX = FindLetter(line, 'X', after);
        if (hasX)
            m_dX = ParseDecimal(after) * 0.001;
        const bool hasY = FindLetter(line, 'Y', after);
        if (hasY)
            m_dY = ParseDecimal(after) * 0.001;
        if (hasX || hasY) {
            if (m_nTool != -1)
                m_job.GetTool(m_nTool)->Add(CDrillPoint(m_dX, m_dY));
            return;
        }
        if (!FindLetter(line, 'T', after))
            return;
        const int32_t number = int32_t(ParseUnsigned32(after));
        const auto found = m_tools.find(number);
        if (found != m_tools.end()) {
            m_nTool = found->second;
            return;
        }
        double diameter = 0.0;
        if (FindLetter(line, 'C', after))
            diameter = ParseDecimal(after);
        m_nTool = m_job.AddTool(CDrillTool(number, diameter));
        m_tools.emplace(number, m_nTool);
    }

private:
    CDrillData& m_job;
    int32_t m_nTool = -1;
    double m_dX = 0.0;
    double m_dY = 0.0;
    std::unordered_map<int32_t, int32_t> m_tools;
};

} // namespace

void StripComment(std::string& line)
{
    const size_t comment = line.find_first_of("%;");
    if (comment != std::string::npos)
        line.erase(comment);
}

ReadResult ReadDrillFile(CDrillData& job, const std::string& path)
{
    CTextFileReader file;
    if (!file.Open(path))
        return ReadResult::CannotOpen;
    try {
        // The file is read into a job of its own, which replaces the job's
        // content only when the whole file has been read.
        CDrillData loaded;
        CLoad load(loaded);
        std::string_view line;
        CTextFileReader::Status status;
        while ((status = file.ReadLine(line)) == CTextFileReader::Status::Line) {
            const std::string_view prepared = PrepareLine(line);
            if (!prepared.empty())
                load.Interpret(prepared);
        }
        if (status == CTextFileReader::Status::Error)
            return ReadResult::ReadFailed;
        loaded.RemoveEmptyTools();
        loaded.ComputeBounds();
        job.Clear();
        job.SwapContent(loaded);
        return ReadResult::Read;
    } catch (const std::bad_alloc&) {
        return ReadResult::ReadFailed;
    }
}
