// Bytes -> reader -> job. The job must keep the reader's guarantees and equal,
// bit for bit, what the plain in-memory reading of the same bytes gives. A
// second read into the same job must give the same job again.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/PlainReader.h"
#include "model/DrillReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFile file;
    file.Write(data, size);

    CDrillData job;
    FUZZ_CHECK(ReadDrillFile(job, file.Path()) == ReadResult::Read);
    CheckReaderGuarantees(job);

    CDrillData plain;
    PlainReadDrillBytes(plain, data, size);
    FUZZ_CHECK(SameJob(job, plain));

    // Reloading reuses the slots of the first load; the result must not change.
    job.m_nSelTool = 0;
    FUZZ_CHECK(ReadDrillFile(job, file.Path()) == ReadResult::Read);
    FUZZ_CHECK(SameJob(job, plain));
    FUZZ_CHECK(job.m_nSelTool == -1);
    return 0;
}
