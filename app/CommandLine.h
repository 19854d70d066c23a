// The window program's command line, read before the application starts so
// that help, the version and a usage error need no display:
//
//   pertolan [FILE]       the window, with FILE opened at start
//   pertolan -- FILE      the same for a FILE whose name starts with '-'
//   pertolan --help       usage on standard output, exit 0
//   pertolan --version    the version on standard output, exit 0
//
// Every other argument that starts with '-' before "--" is a usage error
// (standard error, exit 2). Qt's own options are not read either: every
// argument is the program's.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { OpenWindow, Help, Version, UsageError };
    Action action = Action::OpenWindow;
    std::string strFile;    // OpenWindow: the file to open (UTF-8); empty for none
    std::string strMessage; // UsageError: what was wrong
};

// Reads the arguments after the program's name, left to right: the first
// option decides, so "--help -x" is help and "-x --help" an error. Written
// by hand rather than with CLI11 (which pertolan-cli uses) because CLI11
// reads "-5" as a value and "-" as a file, and adds "-h": here every
// argument starting with '-' is an option.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Writes what a command line other than OpenWindow asks for (usage, version,
// or the error and where help is) and returns the exit status: 0, or 2 for a
// usage error, or 1 when standard output cannot be written.
int ReportCommandLine(const CommandLine& cmd);
