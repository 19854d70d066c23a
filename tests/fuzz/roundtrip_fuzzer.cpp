// Bytes -> reader -> writer -> reader. Every job the reader gives can be
// written exactly, and reading the written file gives the same job, bit for
// bit; writing that job again gives the same text.
#include "model/DrillReader.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/DrillWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFile input;
    static CFuzzFile written;
    input.Write(data, size);

    CDrillData job;
    FUZZ_CHECK(ReadDrillFile(job, input.Path()) == ReadResult::Read);
    std::string text, problem;
    FUZZ_CHECK(FormatDrillFile(job, text, problem));

    written.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    CDrillData reread;
    FUZZ_CHECK(ReadDrillFile(reread, written.Path()) == ReadResult::Read);
    FUZZ_CHECK(SameJob(reread, job));

    std::string again;
    FUZZ_CHECK(FormatDrillFile(reread, again, problem));
    FUZZ_CHECK(again == text);
    return 0;
}
