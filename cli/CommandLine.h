// The whole command line of pertolan-cli: the commands declared on their
// subcommands, the arguments parsed, the command named run.
#pragma once

#include <map>

#include "cli/Cli.h"

// The parser of the whole command line: every command declared on its
// subcommand, with what runs it once parsed, and the progress choice that
// all of them take.
class CCommandLine
{
public:
    CCommandLine();
    CLI::App m_app;
    std::map<const CLI::App*, CommandRun> m_runs;
    CProgressChoice m_progress;
};

// Parses argv (argv[0] the program's name) and runs the command it names.
// Returns the exit status: 0 done (or help shown), 1 failed, 2 wrong usage;
// every failure and usage error is reported on standard error first. The
// program's main is only this; the fuzz target of the argument handling
// calls it too.
int RunCommandLine(int argc, char** argv);
