// Bytes -> the readers of an export's companion files, which read what
// strangers wrote: any bytes as nc_param.txt, ncdrill.log, .dri or Plot
// Report, and as a Gerber. What they take is within the ranges a drill file
// can have, an extent is finite and ordered; and the reading of a drill file
// that leaves its format open, given what the bytes say as a companion (and
// the Gerber's extent), stays whole: every hole finite, the choice made
// among its candidates, exactly one of them taken.
#include <cmath>
#include <string>

#include "excellon/Companions.h"
#include "excellon/ExcellonReader.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/ExcellonText.h"

namespace {

// Its digits, units and zeros all open: every companion part is taken or refused.
const char kOpenFile[] = "%\nT1C0.8\nX100000Y200000\nX300000Y200000\nX300000Y250000\nT2C3.0\nX0Y0\nX400000Y0\nM30\n";

void CheckFormat(const CCompanionFormat& f)
{
    FUZZ_CHECK(f.Any());
    FUZZ_CHECK(!f.m_bInteger || (f.m_nInteger >= 1 && f.m_nInteger <= 9));
    FUZZ_CHECK(!f.m_bDecimal || (f.m_nDecimal >= 0 && f.m_nDecimal <= 9));
    FUZZ_CHECK(!(f.m_bFull && f.m_bZeros));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CCompanions companions;
    CCompanion companion;
    companion.m_strWhere = "the input";
    std::string problem;
    if (ReadCompanionFormat(text, companion.m_format, problem)) {
        FUZZ_CHECK(problem.empty());
        CheckFormat(companion.m_format);
        companions.m_formats.push_back(companion);
    }
    CBoardExtent extent;
    if (ReadGerberExtent(text, extent.m_ptMin, extent.m_ptMax)) {
        for (const double v : {extent.m_ptMin.x, extent.m_ptMin.y, extent.m_ptMax.x, extent.m_ptMax.y})
            FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(extent.m_ptMin.x <= extent.m_ptMax.x && extent.m_ptMin.y <= extent.m_ptMax.y);
        companions.m_extents.push_back(extent);
    }
    CReadOptions options;
    options.m_pCompanions = &companions;
    CExcellonReading reading;
    FUZZ_CHECK(ReadExcellonText(kOpenFile, reading, options) == EExcellonResult::Read);
    FUZZ_CHECK(reading.m_holes.size() == 5);
    for (const CFileHole& hole : reading.m_holes)
        FUZZ_CHECK(std::isfinite(hole.m_dX) && std::isfinite(hole.m_dY));
    int chosen = 0;
    for (const CFormatCandidate& c : reading.m_choice.m_candidates)
        chosen += c.m_bChosen ? 1 : 0;
    FUZZ_CHECK(chosen == (reading.m_choice.m_candidates.empty() ? 0 : 1));
    return 0;
}
