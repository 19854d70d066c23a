// Usage that forgives: a slip in a command or an option is named, with the
// name it was probably meant to be; the version is one option away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "tests/support/TestCases.h"

namespace {

struct SlipCase : NamedCase {
    std::vector<std::string> args; // "@IN" a drill file
    const char* says;              // the whole first line of standard error
};

// clang-format off
const SlipCase kSlips[] = {
    {{"CommandLetterLeftOut"},  {"inf", "@IN"}, "pertolan-cli: unknown command 'inf'; did you mean 'info'?"},
    {{"CommandLettersSwapped"}, {"rendre", "@IN"}, "pertolan-cli: unknown command 'rendre'; did you mean 'render'?"},
    {{"CommandFarOff"},         {"drill", "@IN"},
     "pertolan-cli: unknown command 'drill' (the commands: dump, info, render, optimize, gcode)"},
    {{"OptionSpeltBritish"},    {"info", "@IN", "--optimise"},
     "pertolan-cli: info: unknown option '--optimise'; did you mean '--optimize'?"},
    {{"OptionWithValue"},       {"optimize", "@IN", "-o", "out.drl", "--improv=5"},
     "pertolan-cli: optimize: unknown option '--improv'; did you mean '--improve'?"},
    {{"OptionOfAnotherCommand"}, {"gcode", "@IN", "-o", "out.ngc", "--tool", "T1"},
     "pertolan-cli: gcode: unknown option '--tool'; did you mean '--tools'?"},
    {{"OptionFarOff"},          {"dump", "@IN", "--colour"}, "pertolan-cli: dump: unknown option '--colour'"},
};
// clang-format on

class UsageSlip : public testing::TestWithParam<SlipCase>
{};

TEST_P(UsageSlip, IsNamedWithTheNearestName)
{
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nM30\n");
    std::vector<std::string> argv = {CLI_PATH};
    for (const std::string& a : GetParam().args)
        argv.push_back(a == "@IN" ? in : a);
    const ProcessResult run = RunProgram(argv);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), GetParam().says) << run.err;
    EXPECT_NE(run.err.find("\nTry 'pertolan-cli "), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(UsageCli, UsageSlip, testing::ValuesIn(kSlips), CaseName());

} // namespace

TEST(UsageCli, VersionOnStandardOutput)
{
    const ProcessResult run = RunProgram({CLI_PATH, "--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "pertolan-cli " PERTOLAN_VERSION "\n");
    EXPECT_EQ(run.err, "");
}
