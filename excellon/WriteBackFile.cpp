#include "excellon/WriteBackFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileIdentity.h"

std::string DescribeReadFailure(const std::string& path, EExcellonResult result, const CExcellonReading& reading)
{
    switch (result) {
    case EExcellonResult::Read:
        break;
    case EExcellonResult::CannotOpen:
        return path + ": " + WhyCannotOpen(path);
    case EExcellonResult::ReadFailed:
        return path + ": cannot read file";
    case EExcellonResult::OutOfMemory:
        return "out of memory while reading " + path;
    case EExcellonResult::Refused:
        return path + (reading.m_nErrorLine >= 0 ? ": line " + std::to_string(reading.m_nErrorLine + 1) : "") + ": " +
               reading.m_strError;
    }
    return std::string();
}

std::string FormatKeptBlocks(const CExcellonReading& reading, const CWriteBack& plan)
{
    std::string text;
    for (const CHoleBlock& block : plan.m_blocks) {
        if (!block.m_bKeptInFileOrder)
            continue;
        const CFileHole& first = reading.m_holes[block.m_nFirstHole];
        const CFileHole& last = reading.m_holes[block.m_nFirstHole + block.m_nHoles - 1];
        text += "T" + std::to_string(reading.m_tools[size_t(first.m_nTool)].m_nNumber) +
                " keeps the file's order in lines " + std::to_string(uint64_t(first.m_nLine) + 1) + " to " +
                std::to_string(uint64_t(last.m_nLine) + 1) + ": the new one is longer\n";
    }
    return text;
}

bool WriteBackFile(const std::string& in, const std::string& out, EGeometry geometry, EHoleOrder order,
                   std::string& error, std::string& kept)
{
    if (IsSameFile(in, out)) {
        error = out + ": is the input file; it is never replaced";
        return false;
    }
    // The window's geometry takes every number as written: the text alone
    // is needed, without the companions that would settle its format.
    CReadOptions options;
    options.m_bFindCompanions = geometry == EGeometry::File;
    CExcellonReading reading;
    const EExcellonResult result = ReadExcellonFile(in, options, reading);
    if (result != EExcellonResult::Read) {
        error = DescribeReadFailure(in, result, reading);
        return false;
    }
    CWriteBack plan;
    PlanWriteBack(reading, geometry, plan);
    if (plan.Refused()) {
        error = in + ": line " + std::to_string(plan.m_nErrorLine + 1) + ": " + plan.m_strError;
        return false;
    }
    if (order == EHoleOrder::Greedy) {
        OrderBlocksGreedy(plan);
        KeepFileOrderWhereShorter(reading, plan);
    }
    const FilePieces text = [&](const std::function<bool(std::string_view)>& append) {
        return WriteBackPieces(reading, plan, append);
    };
    std::string problem;
    if (WriteFileAtomically(out, text, true, problem) == FileWriteResult::Written) {
        kept = FormatKeptBlocks(reading, plan);
        return true;
    }
    error = out + ": " + (problem.empty() ? std::string("cannot write file") : problem);
    return false;
}
