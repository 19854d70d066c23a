// pertolan-cli says on standard error when a file gives no holes, or holes
// only at the origin from a file with NUL bytes, so that a user is not left
// guessing why; standard output stays as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/DrillReader.h"
#include "model/JobText.h"
#include "tests/support/TestCases.h"

namespace {

struct WarningCase : NamedCase {
    const char* file;    // under tests/data
    const char* warning; // on standard error, after "pertolan-cli: FILE: "; "" for none
};

std::string DataFile(const char* name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

} // namespace

class CliWarning : public testing::TestWithParam<WarningCase>
{};

// With the window's reading, which reads every file (the file's own refuses
// binary data and lines it cannot follow, and says why).
TEST_P(CliWarning, SaidOnStandardErrorOnly)
{
    const WarningCase& c = GetParam();
    const std::string path = DataFile(c.file);
    const std::string expectedErr = *c.warning ? "pertolan-cli: " + path + ": warning: " + c.warning + "\n" : "";
    CDrillData job;
    ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
    const ProcessResult dump = RunProgram({CLI_PATH, "dump", path, "--as-window"});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, FormatJobDump(job));
    EXPECT_EQ(dump.err, expectedErr);
    // Every command that reads a file as the window does says the same.
    // (optimize writes the file's own text back, so it always takes the
    // file's reading, which refuses most of these files: OptimizeCliTest.)
    CScratchDir dir;
    const std::vector<std::vector<std::string>> others = {
        {CLI_PATH, "info", path, "--as-window"},
        {CLI_PATH, "render", path, "--as-window", "-o", dir.Path() + "/out.png"},
    };
    for (const std::vector<std::string>& argv : others) {
        const ProcessResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << argv[1] << ": " << run.err;
        EXPECT_EQ(run.err, expectedErr) << argv[1];
    }
}

// The file's own reading warns too when it finds no holes, in info and in
// optimize, which writes such a file back as it is.
TEST(CliWarningFileReading, NoHolesFound)
{
    for (const char* file : {"hostile/empty.drl", "hostile/header-only.drl"}) {
        const std::string path = DataFile(file);
        CScratchDir dir;
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{CLI_PATH, "info", path},
              std::vector<std::string>{CLI_PATH, "optimize", path, "-o", dir.Path() + "/out.drl"}}) {
            const ProcessResult run = RunProgram(argv);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "pertolan-cli: " + path + ": warning: no holes found\n");
            EXPECT_NE(run.out.find("travel in file order"), std::string::npos) << run.out;
        }
        EXPECT_EQ(ReadWholeFile(dir.Path() + "/out.drl"), ReadWholeFile(path));
    }
}

// A file of routes or slots alone was read well: every command says what
// it holds (info and dump its slots and routes, optimize the tools it
// keeps, gcode that it has nothing to drill), and "no holes found" would
// mislead.
TEST(CliWarningFileReading, NoneForRoutesOrSlotsAlone)
{
    for (const char* file : {"gerbv__jj1.drl", "gerbonara__LimeSDR-QPCIe_1v2-SlotHoles.TXT"}) {
        const std::string path = std::string(CORPUS_DIR) + "/" + file;
        CScratchDir dir;
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{CLI_PATH, "info", path}, std::vector<std::string>{CLI_PATH, "dump", path},
              std::vector<std::string>{CLI_PATH, "render", path, "-o", dir.Path() + "/out.png"},
              std::vector<std::string>{CLI_PATH, "optimize", path, "-o", dir.Path() + "/out.drl"}}) {
            const ProcessResult run = RunProgram(argv);
            EXPECT_EQ(run.status, 0) << file << " " << argv[1] << ": " << run.err;
            EXPECT_EQ(run.err, "") << file << " " << argv[1];
        }
        const ProcessResult gcode = RunProgram({CLI_PATH, "gcode", path, "-o", dir.Path() + "/out.ngc"});
        EXPECT_EQ(gcode.status, 1);
        EXPECT_EQ(gcode.err.find("warning"), std::string::npos) << gcode.err;
        EXPECT_NE(gcode.err.find("no holes to drill"), std::string::npos) << gcode.err;
    }
}

const char kNoHoles[] = "no holes found";
const char kCrOnly[] = "no holes found (its lines end in a carriage return alone, so it reads as one line)";
const char kNulNoHoles[] = "no holes found (the file holds NUL bytes: is it UTF-16 text?)";
const char kNulAtOrigin[] = "every hole is at the origin, and the file holds NUL bytes: is it UTF-16 text?";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CliWarning, testing::Values(
    WarningCase{"empty",                "hostile/empty.drl",        kNoHoles},
    WarningCase{"header_only",          "hostile/header-only.drl",  kNoHoles},
    WarningCase{"cr_line_ends",         "hostile/lone-cr.drl",      kCrOnly},
    WarningCase{"nul_only",             "hostile/nul-only.drl",     kNulNoHoles},
    WarningCase{"utf16",                "hostile/utf16le.drl",      kNulAtOrigin},
    // Holes elsewhere: NUL bytes or not, nothing to say.
    WarningCase{"nul_bytes_and_holes",  "hostile/nul-bytes.drl",    ""},
    WarningCase{"cr_inside_lines",      "hostile/cr-inside-line.drl", ""},
    WarningCase{"plain",                "crlf.drl",                 ""}),
    CaseName());
// clang-format on
