// The program: the command line first, then the application object theApp.
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MainApp.h"
#include "platform/ProgramStart.h"

int main(int argc, char* argv[])
{
    const std::vector<std::string> args = ProgramArguments(argc, argv);
    const CommandLine cmd =
        ParseCommandLine(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    if (cmd.action != CommandLine::Action::OpenWindow) {
        UseStartingConsole();
        WriteStandardStreamsAsBytes(); // "\n" stays "\n" on Windows too
        return ReportCommandLine(cmd); // before the window system starts: no display is needed
    }
    return theApp.Run(cmd.strFile.empty() ? std::vector<CString>() : std::vector<CString>{cmd.strFile});
}
