// pertolan-cli: the drill job on the command line, for scripts and batch work.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace {

const CliCommand kCommands[] = {
    {"dump", "FILE [--optimize]", "print the tools, points, box and travel of a drill file", RunDump},
    {"info", "FILE [--optimize]", "per-tool holes and travel, and the travel saved by optimising", RunInfo},
    {"render", "FILE -o OUT.png [--size WxH] [--tool I] [--point J] [--optimize]",
     "draw the layout preview of a drill file as a PNG picture", RunRender},
    {"optimize", "IN -o OUT [--improve[=SECONDS]] [--force]",
     "write IN's holes in a shorter drilling order to OUT", RunOptimize},
};

void PrintHelp(FILE* to)
{
    std::fprintf(to, "Usage: pertolan-cli COMMAND [ARGS...]\n\n"
                     "Reads Excellon drill files as the Pertolan window does.\n\nCommands:\n");
    for (const CliCommand& c : kCommands)
        std::fprintf(to, "  %s %s\n      %s\n", c.name, c.synopsis, c.summary);
    std::fprintf(to, "\n'pertolan-cli COMMAND --help' shows one command's usage.\n");
}

bool WantsHelp(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintHelp(stderr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp(stdout);
        return kExitOk;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const CliCommand& c : kCommands) {
        if (name != c.name)
            continue;
        if (WantsHelp(args)) {
            std::printf("Usage: pertolan-cli %s %s\n%s\n", c.name, c.synopsis, c.summary);
            return kExitOk;
        }
        return c.run(args);
    }
    ReportError("unknown command '" + name + "'");
    PrintHelp(stderr);
    return kExitUsage;
}
