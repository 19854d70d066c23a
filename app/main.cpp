// The program: the application object theApp, run inside a QApplication.
#include <string>
#include <vector>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/MainApp.h"

int main(int argc, char* argv[])
{
    const CommandLine cmd = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cmd.action != CommandLine::Action::OpenWindow)
        return ReportCommandLine(cmd); // before Qt starts: no display is needed
    // Qt sees the program's name alone, so that it takes no argument for an
    // option of its own (a file "-style" after "--", say).
    int nQtArgc = 1;
    QApplication app(nQtArgc, argv);
    return theApp.Run(cmd.strFile.isEmpty() ? QStringList() : QStringList{cmd.strFile});
}
