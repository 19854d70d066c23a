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
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/CommandLine.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const size_t kMaxArguments = 64;

std::string g_strFolder;

void RemoveFolder()
{
    rmdir(g_strFolder.c_str());
}

// The empty folder, made in the system's temporary folder at the first call.
const char* EmptyFolder()
{
    if (g_strFolder.empty()) {
        std::string folder = std::filesystem::temp_directory_path().string() + "/pertolan-cli-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(&folder[0]) != nullptr);
        g_strFolder = folder;
        std::atexit(RemoveFolder);
    }
    return g_strFolder.c_str();
}

bool FolderIsEmpty()
{
    DIR* folder = opendir(".");
    FUZZ_CHECK(folder != nullptr);
    int entries = 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        entries += name != "." && name != "..";
    }
    closedir(folder);
    return entries == 0;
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
    const int before = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(before >= 0 && chdir(EmptyFolder()) == 0);
    const int status = RunCommandLine(int(args.size()), argv.data());
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    FUZZ_CHECK(FolderIsEmpty());
    FUZZ_CHECK(fchdir(before) == 0);
    close(before);
    return 0;
}
