// Bytes -> reader -> job. The job must keep the reader's guarantees and equal,
// bit for bit, what the plain in-memory reading of the same bytes gives. A
// second read into the same job must give the same job again. For some
// inputs the bytes are also read after a long blank line that pushes them
// across the reader's first chunk boundary, which must not change the job,
// and with a buffer so small that lines come in parts, which must not either.
#include <vector>

#include "model/DrillReader.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/PlainReader.h"

namespace {

// The reader reads large files in chunks of this many bytes; small inputs
// never reach a chunk's end unless something is put in front of them.
const size_t kReaderChunk = 32 << 10;

uint64_t Hash(const uint8_t* data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// The input after one line of spaces, placed so that the chunk boundary
// falls within the input's first 4 KiB.
void CheckAcrossChunkBoundary(const uint8_t* data, size_t size, uint64_t hash, const CDrillData& expected)
{
    static CFuzzFile file;
    const size_t lead = kReaderChunk - size_t(hash % 4096);
    std::vector<uint8_t> padded(lead, ' ');
    padded.back() = '\n';
    padded.insert(padded.end(), data, data + size);
    file.Write(padded.data(), padded.size());
    CDrillData job;
    FUZZ_CHECK(ReadDrillFile(job, file.Path()) == ReadResult::Read);
    FUZZ_CHECK(SameJob(job, expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFile file;
    CDrillData job;
    ReadInput(file, data, size, job);
    CheckReaderGuarantees(job);

    CDrillData plain;
    PlainReadDrillBytes(plain, data, size);
    FUZZ_CHECK(SameJob(job, plain));

    // Reloading reuses the slots of the first load; the result must not change.
    job.m_nSelTool = 0;
    FUZZ_CHECK(ReadDrillFile(job, file.Path()) == ReadResult::Read);
    FUZZ_CHECK(SameJob(job, plain));
    FUZZ_CHECK(job.m_nSelTool == -1);

    const uint64_t hash = Hash(data, size);
    if (hash % 4 == 0)
        CheckAcrossChunkBoundary(data, size, hash >> 2, plain);

    // Lines longer than 2 to 65 bytes are read in parts.
    CDrillData inParts;
    FUZZ_CHECK(ReadDrillFile(inParts, file.Path(), 2 + (hash >> 8) % 64) == ReadResult::Read);
    FUZZ_CHECK(SameJob(inParts, plain));
    return 0;
}
