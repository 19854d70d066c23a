// Rows of table-driven tests. A parameterised test's row type derives from
// NamedCase and begins with its name:
//
//   struct FillCase : NamedCase {
//       int x, y;
//   };
//   INSTANTIATE_TEST_SUITE_P(Cases, RasterFill, testing::Values(FillCase{"Inside", 2, 1}), CaseName());
//
// The name (letters, digits and underscores) ends the test's name, and
// GoogleTest prints a row by it: in CTest's list and in a failure's
// "GetParam() = ...", where a row without a printer shows as a dump of its bytes.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include <cctype>

#include <gtest/gtest.h>

namespace test_cases {

struct NamedCase {
    const char* name;
};

// Found by argument-dependent lookup for every type derived from NamedCase.
inline std::ostream& operator<<(std::ostream& os, const NamedCase& row)
{
    return os << row.name;
}

} // namespace test_cases

using test_cases::NamedCase;

// A test name made of the text: every character but letters and digits
// becomes '_' (a row may be named by a sentence).
inline std::string TestName(std::string_view text)
{
    std::string name(text);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for rows derived from NamedCase.
struct CaseName {
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return TestName(info.param.name);
    }
};

// The name generator for rows that are paths: the file's name.
struct FileCaseName {
    std::string operator()(const testing::TestParamInfo<std::string>& info) const
    {
        return TestName(std::filesystem::path(info.param).filename().string());
    }
};
