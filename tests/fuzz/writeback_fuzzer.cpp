// Bytes -> the file's reading -> write-back -> the file's reading. Whatever
// the reading accepts is refused by the write-back or written so that the
// written file reads again in the same format (guesses included), with each
// tool's holes the same, bit for bit, in any order, as many slots and route
// points, and the travel the write-back reported; and writing the written
// file again changes nothing. In the window's geometry too.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "excellon/ExcellonJob.h"
#include "excellon/ExcellonReader.h"
#include "excellon/WriteBack.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/ExcellonText.h"

namespace {

using CHolesByTool = std::map<int, std::vector<std::pair<double, double>>>;

CHolesByTool HolesByTool(const CExcellonReading& reading)
{
    CHolesByTool holes;
    for (const CFileHole& h : reading.m_holes)
        holes[h.m_nTool].emplace_back(h.m_dX, h.m_dY);
    for (auto& entry : holes)
        std::sort(entry.second.begin(), entry.second.end());
    return holes;
}

// False when the write-back refuses the reading.
bool WriteBack(const CExcellonReading& reading, EGeometry geometry, std::string& text, double& travel)
{
    CWriteBack plan;
    PlanWriteBack(reading, geometry, plan);
    if (plan.Refused())
        return false;
    OrderBlocksGreedy(plan);
    travel = PathTravel(plan);
    text = WriteBackText(reading, plan);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExcellonReading in;
    if (ReadExcellonText(std::string_view(reinterpret_cast<const char*>(data), size), in) != EExcellonResult::Read)
        return 0;
    for (const EGeometry geometry : {EGeometry::File, EGeometry::Window}) {
        std::string text;
        double travel = 0.0;
        if (!WriteBack(in, geometry, text, travel))
            return 0;
        CExcellonReading out;
        FUZZ_CHECK(ReadExcellonText(text, out) == EExcellonResult::Read);
        FUZZ_CHECK(DescribeReading(out) == DescribeReading(in));
        FUZZ_CHECK(out.m_holes.size() == in.m_holes.size() && out.m_slots.size() == in.m_slots.size() &&
                   out.m_routePoints.size() == in.m_routePoints.size());
        FUZZ_CHECK(HolesByTool(out) == HolesByTool(in));
        if (geometry == EGeometry::File)
            FUZZ_CHECK(FileOrderTravel(out) == travel);
        std::string again;
        double travelAgain = 0.0;
        FUZZ_CHECK(WriteBack(out, geometry, again, travelAgain));
        FUZZ_CHECK(again == text && travelAgain == travel);
    }
    return 0;
}
