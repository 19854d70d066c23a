// The program: the application object theApp, run inside a QApplication.
#include <QApplication>

#include "app/MainApp.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return theApp.Run(app.arguments().mid(1));
}
