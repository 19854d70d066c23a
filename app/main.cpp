// Starts the program: the main window, run modally; a file given on the
// command line is opened as if it had been chosen.
#include <QApplication>

#include "ui/MainDlg.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CMainDlg dlg;
    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        dlg.SetStartupFile(args.at(1));
    dlg.DoModal();
    return 0;
}
