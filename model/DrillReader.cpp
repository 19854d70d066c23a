#include "model/DrillReader.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "model/LongLineScan.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"

namespace {

// What one scan of a whole line finds, up to its first comment mark: where
// the letters that carry meaning first occur, in either case, and whether an
// 'M' occurs.
struct LineScan {
    std::string_view text; // the line cut at its first '%' or ';'
    size_t letter[kLetterCount];
    bool hasM;

    bool Has(int k) const { return letter[k] != std::string_view::npos; }
    std::string_view After(int k) const { return text.substr(letter[k] + 1); }
    // Header blanking: both words are matched exactly, before any upper-casing.
    bool IsHeader() const
    {
        return hasM && (text.find("METRIC") != std::string_view::npos || text.find("M48") != std::string_view::npos);
    }
};

// The same questions of a line read in parts.
struct LongLineWords {
    const LineWords& words;

    bool Has(int k) const { return words.has[k]; }
    std::string_view After(int k) const { return words.after[k]; }
    bool IsHeader() const { return words.header; }
};

// Notes a byte that is not ordinary; returns false at a comment mark.
bool NoteByte(LineScan& scan, const std::string_view line, size_t i)
{
    const uint8_t c = kByteClasses.of[uint8_t(line[i])];
    if (c == kComment)
        return false;
    if (c == kLetterM) {
        scan.hasM = true;
    } else if (c != kOrdinary) {
        size_t& at = scan.letter[c - kLetterBase];
        if (at == std::string_view::npos)
            at = i;
    }
    return true;
}

// Prepares and scans a line in one pass. Comment removal is the cut at the
// first mark. Looking for both cases of each letter is the same as
// upper-casing first, since only ASCII letters change case; and a number's
// only letter, the exponent's E, reads in both cases. The line is not
// trimmed: white space is neither a letter nor part of a header word, a
// number stops at it, and a line of white space has no letter, so trimming
// changes nothing that is interpreted.
LineScan ScanLine(std::string_view line)
{
    LineScan scan;
    for (size_t& at : scan.letter)
        at = std::string_view::npos;
    scan.hasM = false;
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: a mask of the bytes that are a letter of
    // interest (either case: only bit 5 tells 'X' from 'x'), an 'M' or a
    // comment mark. Lines are padded, so the last block may reach past the end.
    static_assert(CTextFileReader::kLinePadding >= 16, "lines must be padded for whole-block scans");
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (size_t block = 0; block < line.size(); block += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + block));
        const __m128i folded = _mm_or_si128(bytes, caseBit);
        const __m128i letters = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('x')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('y'))),
            _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('t')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('c'))));
        const __m128i others = _mm_or_si128(
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('M')),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('%')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
        uint32_t found = uint32_t(_mm_movemask_epi8(_mm_or_si128(letters, others)));
        if (line.size() - block < 16)
            found &= (1u << (line.size() - block)) - 1;
        for (; found; found &= found - 1) {
            i = block + size_t(__builtin_ctz(found));
            if (!NoteByte(scan, line, i)) {
                scan.text = line.substr(0, i);
                return scan;
            }
        }
    }
    scan.text = line;
    return scan;
#else
    for (; i < line.size(); ++i)
        if (!NoteByte(scan, line, i))
            break;
    scan.text = line.substr(0, i);
    return scan;
#endif
}

// A coordinate line (`Line` is a LineScan or a LongLineWords): the number
// after X, after Y or both, times 0.001, replaces that coordinate of the
// position. False for a line without X and Y.
template <class Line> bool ApplyCoordinates(const Line& line, CDrillPoint& position)
{
    const bool hasX = line.Has(kX);
    const bool hasY = line.Has(kY);
    if (hasX)
        position.x = ParseDecimalPadded(line.After(kX)) * 0.001;
    if (hasY)
        position.y = ParseDecimalPadded(line.After(kY)) * 0.001;
    return hasX || hasY;
}

// Numbers are read from lines of CTextFileReader, which are padded.
static_assert(CTextFileReader::kLinePadding >= kDecimalReadAhead, "lines must be padded for ParseDecimalPadded");

// The index in the job of each tool number, so that a tool line does not
// scan the tools. Files number their tools from 1 upwards, so numbers below
// twice the count of tools so far (plus 1024) are held in a table reached by
// the number itself, which keeps neighbouring numbers side by side in
// memory; a hash map scatters them, and with a million tools its cache
// misses made the whole load 1.5 times as slow. Other numbers go to a hash
// map, so that any numbering costs memory in proportion to the tools. A
// number added to the map stays there when the table grows past it. Each
// number is added once.
class CToolIndex
{
public:
    // The index of the tool with that number, or -1.
    int32_t Find(int32_t number) const
    {
        if (uint32_t(number) < m_vnTable.size() && m_vnTable[uint32_t(number)] >= 0)
            return m_vnTable[uint32_t(number)];
        if (m_mapOthers.empty())
            return -1;
        const auto found = m_mapOthers.find(number);
        return found == m_mapOthers.end() ? -1 : found->second;
    }

    void Add(int32_t number, int32_t index)
    {
        const size_t limit = 2 * (m_nCount + 1) + 1024;
        ++m_nCount;
        if (uint32_t(number) >= limit) {
            m_mapOthers.emplace(number, index);
            return;
        }
        if (uint32_t(number) >= m_vnTable.size())
            m_vnTable.resize(std::min(limit, std::max(2 * m_vnTable.size(), size_t(number) + 1)), -1);
        m_vnTable[uint32_t(number)] = index;
    }

private:
    std::vector<int32_t> m_vnTable; // index by number, -1 for none
    std::unordered_map<int32_t, int32_t> m_mapOthers;
    size_t m_nCount = 0;
};

// Reading state of one load. During a load tools are only appended, so the
// first index of each number never changes.
class CLoad
{
public:
    explicit CLoad(CDrillData& job) : m_job(job) {}

    // `Line` is a LineScan or a LongLineWords.
    template <class Line> void Interpret(const Line& line)
    {
        if (line.IsHeader())
            return;
        if (ApplyCoordinates(line, m_position)) {
            if (m_pTool)
                m_pTool->Add(m_position);
            return;
        }
        if (!line.Has(kT))
            return;
        const int32_t number = int32_t(ParseUnsigned32(line.After(kT)));
        const int32_t found = m_tools.Find(number);
        if (found >= 0) {
            m_pTool = m_job.GetTool(found);
            return;
        }
        double diameter = 0.0;
        if (line.Has(kC))
            diameter = ParseDecimalPadded(line.After(kC));
        const int index = m_job.AddTool(CDrillTool(number, diameter));
        m_tools.Add(number, index);
        m_pTool = m_job.GetTool(index); // AddTool may have moved every tool
    }

private:
    CDrillData& m_job;
    CDrillTool* m_pTool = nullptr; // the current tool; null for none
    CDrillPoint m_position;        // the current X and Y, millimetres
    CToolIndex m_tools;
};

} // namespace

void StripComment(std::string& line)
{
    const size_t comment = line.find_first_of("%;");
    if (comment != std::string::npos)
        line.erase(comment);
}

bool ReadWindowCoordinates(std::string_view line, CDrillPoint& position)
{
    const LineScan scan = ScanLine(line);
    return !scan.IsHeader() && ApplyCoordinates(scan, position);
}

ReadResult ReadDrillFile(CDrillData& job, const std::string& path, size_t nChunkBytes,
                         std::atomic<uint64_t>* pBytesRead)
{
    CTextFileReader file(nChunkBytes);
    if (!file.Open(path))
        return ReadResult::CannotOpen;
    file.CountBytesRead(pBytesRead);
    try {
        // The file is read into a job of its own, which replaces the job's
        // content only when the whole file has been read.
        CDrillData loaded;
        CLoad load(loaded);
        CLongLineScan longLine;
        bool inLongLine = false;
        std::string_view line;
        CTextFileReader::Status status;
        while ((status = file.ReadLine(line)) == CTextFileReader::Status::Line ||
               status == CTextFileReader::Status::Part) {
            if (status == CTextFileReader::Status::Part) {
                if (!inLongLine)
                    longLine.Start();
                inLongLine = true;
                longLine.Add(line);
            } else if (inLongLine) {
                longLine.Add(line);
                load.Interpret(LongLineWords{longLine.Finish()});
                inLongLine = false;
            } else {
                load.Interpret(ScanLine(line));
            }
        }
        if (status == CTextFileReader::Status::Error)
            return ReadResult::ReadFailed;
        loaded.RemoveEmptyTools();
        loaded.ComputeBounds();
        job.Clear();
        job.SwapContent(loaded);
        return ReadResult::Read;
    } catch (const std::bad_alloc&) {
        return ReadResult::OutOfMemory;
    }
}
