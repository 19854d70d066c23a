#include "app/WindowChrome.h"

#include "res/AppResources.h"

SysCommandRoute RouteSysCommand(unsigned nID)
{
    return (nID & 0xFFF0) == IDM_ABOUTBOX ? SysCommandRoute::AboutBox : SysCommandRoute::Default;
}

QPoint IconicIconPos(QSize clientSize, QSize iconSize)
{
    // C++ integer division truncates toward zero, which is the rounding wanted.
    const int x = (clientSize.width() - iconSize.width() + 1) / 2;
    const int y = (clientSize.height() - iconSize.height() + 1) / 2;
    return QPoint(x, y);
}
