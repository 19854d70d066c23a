#include "tests/fuzz/FuzzSupport.h"

#include "model/DrillReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#ifdef _WIN32
#include <atomic>
#include <filesystem>
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#ifdef _WIN32

// A file in the temporary folder, written whole and closed each time: the
// reader shares a file with no other opener.
CFuzzFile::CFuzzFile() : m_nFd(-1)
{
    static std::atomic<int> count{0};
    m_strPath = (std::filesystem::temp_directory_path() /
                 ("pertolan-fuzz-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++)))
                    .string();
}

CFuzzFile::~CFuzzFile()
{
    std::error_code ignored;
    std::filesystem::remove(m_strPath, ignored);
}

void CFuzzFile::Write(const uint8_t* data, size_t size)
{
    std::ofstream out(m_strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    FUZZ_CHECK(bool(out.flush()));
}

#else

CFuzzFile::CFuzzFile() : m_nFd(::memfd_create("pertolan-fuzz-input", MFD_CLOEXEC))
{
    FUZZ_CHECK(m_nFd >= 0);
    m_strPath = "/proc/self/fd/" + std::to_string(m_nFd);
}

CFuzzFile::~CFuzzFile()
{
    ::close(m_nFd);
}

void CFuzzFile::Write(const uint8_t* data, size_t size)
{
    FUZZ_CHECK(::ftruncate(m_nFd, 0) == 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_nFd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        FUZZ_CHECK(n > 0);
        done += size_t(n);
    }
}

#endif

std::string CFuzzFile::ReadBack() const
{
    std::ifstream in(m_strPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(!in.bad());
    return bytes;
}

void ReadInput(CFuzzFile& file, const uint8_t* data, size_t size, CDrillData& job)
{
    file.Write(data, size);
    FUZZ_CHECK(ReadDrillFile(job, file.Path()) == ReadResult::Read);
}

bool IsFinitePoint(const CDrillPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void CheckReaderGuarantees(const CDrillData& job)
{
    FUZZ_CHECK(job.m_nSelTool == -1);
    FUZZ_CHECK(job.GetSize() >= 0 && job.GetSize() <= job.m_nMaxSize);
    FUZZ_CHECK(IsFinitePoint(job.m_ptMin) && IsFinitePoint(job.m_ptMax));
    if (job.GetSize() == 0) {
        FUZZ_CHECK(job.m_ptMin.x == 0.0 && job.m_ptMin.y == 0.0);
        FUZZ_CHECK(job.m_ptMax.x == 0.0 && job.m_ptMax.y == 0.0);
        return;
    }
    // Each side of the box must be reached by some point, or it is not tight.
    bool reached[4] = {false, false, false, false};
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        FUZZ_CHECK(tool.GetSize() > 0);
        FUZZ_CHECK(tool.GetSize() <= tool.m_nMaxSize);
        FUZZ_CHECK(std::isfinite(tool.m_dDiameter));
        for (int j = 0; j < tool.GetSize(); ++j) {
            const CDrillPoint p = tool.GetAt(j);
            FUZZ_CHECK(IsFinitePoint(p));
            FUZZ_CHECK(job.m_ptMin.x <= p.x && p.x <= job.m_ptMax.x);
            FUZZ_CHECK(job.m_ptMin.y <= p.y && p.y <= job.m_ptMax.y);
            reached[0] = reached[0] || p.x == job.m_ptMin.x;
            reached[1] = reached[1] || p.y == job.m_ptMin.y;
            reached[2] = reached[2] || p.x == job.m_ptMax.x;
            reached[3] = reached[3] || p.y == job.m_ptMax.y;
        }
    }
    FUZZ_CHECK(reached[0] && reached[1] && reached[2] && reached[3]);
}

namespace {
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

bool SamePoint(const CDrillPoint& a, const CDrillPoint& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y);
}

bool SameJob(const CDrillData& a, const CDrillData& b)
{
    if (a.GetSize() != b.GetSize() || !SamePoint(a.m_ptMin, b.m_ptMin) || !SamePoint(a.m_ptMax, b.m_ptMax))
        return false;
    for (int t = 0; t < a.GetSize(); ++t) {
        const CDrillTool& ta = *a.GetTool(t);
        const CDrillTool& tb = *b.GetTool(t);
        if (ta.m_nNumber != tb.m_nNumber || !SameBits(ta.m_dDiameter, tb.m_dDiameter) || ta.GetSize() != tb.GetSize())
            return false;
        for (int j = 0; j < ta.GetSize(); ++j)
            if (!SamePoint(ta.GetAt(j), tb.GetAt(j)))
                return false;
    }
    return true;
}

void CopyJob(const CDrillData& source, CDrillData& target)
{
    for (int t = 0; t < source.GetSize(); ++t)
        target.AddTool(*source.GetTool(t));
    target.m_ptMin = source.m_ptMin;
    target.m_ptMax = source.m_ptMax;
}

namespace {
std::vector<std::pair<uint64_t, uint64_t>> SortedBits(const CDrillTool& tool)
{
    std::vector<std::pair<uint64_t, uint64_t>> bits;
    for (int j = 0; j < tool.GetSize(); ++j) {
        const CDrillPoint p = tool.GetAt(j);
        uint64_t x, y;
        std::memcpy(&x, &p.x, sizeof x);
        std::memcpy(&y, &p.y, sizeof y);
        bits.emplace_back(x, y);
    }
    std::sort(bits.begin(), bits.end());
    return bits;
}
} // namespace

bool SamePointSets(const CDrillData& a, const CDrillData& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int t = 0; t < a.GetSize(); ++t) {
        const CDrillTool& ta = *a.GetTool(t);
        const CDrillTool& tb = *b.GetTool(t);
        if (ta.m_nNumber != tb.m_nNumber || !SameBits(ta.m_dDiameter, tb.m_dDiameter) ||
            SortedBits(ta) != SortedBits(tb))
            return false;
    }
    return true;
}

long long PointCount(const CDrillData& job)
{
    long long count = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        count += job.GetTool(t)->GetSize();
    return count;
}

bool SameBox(const CDrillData& a, const CDrillData& b)
{
    return SamePoint(a.m_ptMin, b.m_ptMin) && SamePoint(a.m_ptMax, b.m_ptMax);
}
