// The file's own reading of drill-file text held in memory, for the tests
// and the fuzz targets.
#pragma once

#include <string_view>

#include "excellon/ExcellonReader.h"

EExcellonResult ReadExcellonText(std::string_view text, CExcellonReading& reading, const CReadOptions& options = {});
