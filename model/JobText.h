// Plain-text views of a job, shared by the command line and the tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/DrillData.h"

// Where a dump goes, in pieces of about 64 KiB (the last one shorter), so
// that a dump of millions of points never stands whole in memory.
using TextSink = std::function<void(std::string_view)>;

// A dump's text, handed to the sink whenever about kChunk bytes are ready.
// Numbers are written in place (WriteFixed), as "%.6f" and "%.3f" print them.
class CDumpText
{
public:
    static const size_t kChunk = 64 * 1024;

    explicit CDumpText(const TextSink& sink);

    CDumpText& Text(std::string_view text);
    CDumpText& Fixed(double value, int decimals);
    CDumpText& Integer(int value);
    CDumpText& Point(const CDrillPoint& p); // "%.6f %.6f"

    // Hands on a full chunk; Flush hands on whatever is there.
    void Chunk();
    void Flush();

private:
    const TextSink& m_sink;
    std::vector<char> m_buffer;
    size_t m_nUsed = 0;
};

// Everything `write` hands its sink, as one string (for small outputs and tests).
std::string CollectText(const std::function<void(const TextSink&)>& write);

// The job as `pertolan-cli dump` prints it: tools, points, box and travel.
void WriteJobText(const CDrillData& job, CDumpText& out);
void WriteJobDump(const CDrillData& job, const TextSink& sink);
std::string FormatJobDump(const CDrillData& job);
