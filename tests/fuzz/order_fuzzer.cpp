// Bytes -> reader -> OptimizeOrder. The pass must only reorder each tool's
// points, keep tools, box and selection, give exactly the plain quadratic
// pass's order, and change nothing when run a second time.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/PlainOptimizer.h"

namespace {
// Above this many points the quadratic reference costs more than the run is
// worth; the other checks still apply.
const long long kPlainPassMaxPoints = 2000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFile file;
    CDrillData job;
    ReadInput(file, data, size, job);
    CDrillData original;
    CopyJob(job, original);
    // Any selection, also one naming no tool or point, stays as it is.
    job.m_nSelTool = int(size % 5) - 2;
    job.m_nSelPoint = int(size % 7) - 2;

    job.OptimizeOrder();
    FUZZ_CHECK(job.m_nSelTool == int(size % 5) - 2);
    FUZZ_CHECK(job.m_nSelPoint == int(size % 7) - 2);
    FUZZ_CHECK(SamePointSets(job, original));
    FUZZ_CHECK(SameBox(job, original));
    CDrillData once;
    CopyJob(job, once);

    if (PointCount(original) <= kPlainPassMaxPoints) {
        CDrillData plain;
        CopyJob(original, plain);
        PlainOptimizeOrder(plain);
        FUZZ_CHECK(SameJob(job, plain));
    }

    job.OptimizeOrder();
    FUZZ_CHECK(SameJob(job, once));
    return 0;
}
