// pertolan-cli: the drill job on the command line, for scripts and batch work.
#include "cli/CommandLine.h"

int main(int argc, char** argv)
{
    return RunCommandLine(argc, argv);
}
