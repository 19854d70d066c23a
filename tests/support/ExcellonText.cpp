#include "tests/support/ExcellonText.h"

#include <utility>

EExcellonResult ReadExcellonText(std::string_view text, CExcellonReading& reading, const CReadOptions& options)
{
    CFileBytes bytes;
    bytes.Assign(text.data(), text.size());
    return ReadExcellonBytes(std::move(bytes), options, reading);
}
