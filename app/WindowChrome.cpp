#include "app/WindowChrome.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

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

namespace {

QAction* AppendCommand(QMenu& menu, const QString& strText, unsigned nID)
{
    QAction* pAction = menu.addAction(strText);
    pAction->setData(nID);
    return pAction;
}

} // namespace

void AppendWindowCommands(QMenu& menu)
{
    // The key is shown, not bound: Alt+F4 reaches the window as a close already.
    AppendCommand(menu, QStringLiteral("&Close\tAlt+F4"), SC_CLOSE);
}

QAction* AppendAboutEntry(QMenu& menu, const QString& strAbout)
{
    if (strAbout.isEmpty())
        return nullptr;
    menu.addSeparator();
    return AppendCommand(menu, strAbout, IDM_ABOUTBOX);
}

unsigned SysCommandOf(const QAction* pAction)
{
    return pAction ? pAction->data().toUInt() : 0;
}

void DefaultSysCommand(QWidget& wnd, unsigned nID)
{
    if ((nID & 0xFFF0) == SC_CLOSE)
        wnd.close();
}
