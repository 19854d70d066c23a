// Bytes -> an argument vector -> pertolan-cli's whole command line, in this
// process (RunCommandLine, as main runs it). Every outcome must be one of
// done (the help), failed or wrong usage: no crash, no exception, no other
// status. The commands run in an empty folder of their own (the working
// folder during the call only: libFuzzer's own paths stay as given), and
// every '/' of an argument becomes '_', so no path leaves it: no file named
// exists, no command gets past reading its input, and nothing is ever
// written there (checked after every run).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const size_t kMaxArguments = 64;

std::filesystem::path g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove(g_folder, ignored);
}

// The empty folder, made with a fresh name in the system's temporary folder
// at the first call.
const std::filesystem::path& EmptyFolder()
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && g_folder.empty(); ++attempt) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pertolan-cli-fuzz-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) {
            g_folder = folder;
            std::atexit(RemoveFolder);
        }
    }
    FUZZ_CHECK(!g_folder.empty());
    return g_folder;
}

bool FolderIsEmpty()
{
    return std::filesystem::is_empty(std::filesystem::current_path());
}

// One argument a line, at most kMaxArguments; a NUL ends an argument's text
// as it would in a real argv.
std::vector<std::string> Arguments(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = {"pertolan-cli"};
    std::string current;
    for (size_t i = 0; i <= size && args.size() <= kMaxArguments; ++i) {
        if (i == size || data[i] == '\n') {
            args.push_back(current.c_str());
            current.clear();
        } else {
            current += data[i] == '/' ? '_' : char(data[i]);
        }
    }
    if (size == 0)
        args.pop_back(); // no input: no argument at all
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = Arguments(data, size);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(EmptyFolder());
    const int status = RunCommandLine(int(args.size()), argv.data());
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    FUZZ_CHECK(FolderIsEmpty());
    std::filesystem::current_path(before);
    return 0;
}
