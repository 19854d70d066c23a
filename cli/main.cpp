// pertolan-cli: the drill job on the command line, for scripts and batch work.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "platform/ProgramStart.h"

int main(int argc, char** nativeArgv)
try {
    WriteStandardStreamsAsBytes();
    ReturnFreedMemory();
    // The arguments as UTF-8, which the file layer takes on every system.
    std::vector<std::string> args = ProgramArguments(argc, nativeArgv);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    return RunCommandLine(int(args.size()), argv.data());
} catch (const std::bad_alloc&) {
    std::fputs("pertolan-cli: out of memory\n", stderr);
    return 1;
}
