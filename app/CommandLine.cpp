#include "app/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// In the layout help2man reads for the manual page.
const char kUsage[] = "Usage: pertolan [FILE]\n"
                      "  or:  pertolan -- FILE\n"
                      "Opens the Pertolan window, which shows the tools and holes of an Excellon\n"
                      "drill file and shortens its drilling path. FILE is opened at start; a FILE\n"
                      "whose name starts with '-' goes after '--'.\n"
                      "\n"
                      "Options:\n"
                      "      --help     show this help and exit\n"
                      "      --version  show the version and exit\n"
                      "\n"
                      "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

CommandLine Answer(CommandLine::Action action, const std::string& strMessage = std::string())
{
    CommandLine cmd;
    cmd.action = action;
    cmd.strMessage = strMessage;
    return cmd;
}

// Writes the text and closes standard output; false if either failed.
bool WriteStandardOutput(const char* szText)
{
    errno = 0;
    bool bWritten = std::fputs(szText, stdout) >= 0;
    bWritten = std::fflush(stdout) == 0 && bWritten;
    bWritten = std::fclose(stdout) == 0 && bWritten;
    if (!bWritten)
        std::fprintf(stderr, "pertolan: cannot write standard output: %s\n", std::strerror(errno ? errno : EIO));
    return bWritten;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cmd;
    bool bOptions = true; // until "--"
    bool bFile = false;
    for (const std::string& arg : args) {
        if (bOptions && arg == "--") {
            bOptions = false;
            continue;
        }
        if (bOptions && arg == "--help")
            return Answer(CommandLine::Action::Help);
        if (bOptions && arg == "--version")
            return Answer(CommandLine::Action::Version);
        if (bOptions && !arg.empty() && arg[0] == '-')
            return Answer(CommandLine::Action::UsageError, "unknown option '" + arg + "'");
        if (bFile)
            return Answer(CommandLine::Action::UsageError, "one FILE at most; '" + arg + "' is a second");
        cmd.strFile = arg;
        bFile = true;
    }
    return cmd;
}

int ReportCommandLine(const CommandLine& cmd)
{
    switch (cmd.action) {
    case CommandLine::Action::Help:
        return WriteStandardOutput(kUsage) ? kExitOk : kExitFailed;
    case CommandLine::Action::Version:
        return WriteStandardOutput("pertolan " PERTOLAN_VERSION "\n") ? kExitOk : kExitFailed;
    case CommandLine::Action::UsageError:
        std::fprintf(stderr, "pertolan: %s\nTry 'pertolan --help'.\n", cmd.strMessage.c_str());
        return kExitUsage;
    case CommandLine::Action::OpenWindow:
        break;
    }
    return kExitOk;
}
