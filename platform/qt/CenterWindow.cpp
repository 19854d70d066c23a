#include "platform/qt/CenterWindow.h"

#include <QScreen>
#include <QWidget>

namespace {

// The left (or top) edge of a length centred on [first, first + span),
// pushed back inside [areaFirst, areaFirst + areaSpan) where it sticks out:
// the far edge first, so that the near one wins when the area is too small.
int CentredEdge(int nFirst, int nSpan, int nLength, int nAreaFirst, int nAreaSpan)
{
    int nEdge = nFirst + nSpan / 2 - nLength / 2;
    if (nEdge + nLength > nAreaFirst + nAreaSpan)
        nEdge = nAreaFirst + nAreaSpan - nLength;
    if (nEdge < nAreaFirst)
        nEdge = nAreaFirst;
    return nEdge;
}

} // namespace

QRect CentredClientRect(const QRect& ownerFrame, const QMargins& ownerMargins, const QSize& clientSize,
                        const QRect& workArea)
{
    const QSize frameSize = clientSize.grownBy(ownerMargins);
    const int nLeft =
        CentredEdge(ownerFrame.x(), ownerFrame.width(), frameSize.width(), workArea.x(), workArea.width());
    const int nTop =
        CentredEdge(ownerFrame.y(), ownerFrame.height(), frameSize.height(), workArea.y(), workArea.height());
    return QRect(QPoint(nLeft + ownerMargins.left(), nTop + ownerMargins.top()), clientSize);
}

void CenterWindow(QWidget& wnd, const QWidget& owner)
{
    const QWidget& ownerWindow = *owner.window();
    const QRect frame = ownerWindow.frameGeometry();
    const QRect client = ownerWindow.geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QScreen* pScreen = ownerWindow.screen();
    const QRect workArea = pScreen ? pScreen->availableGeometry() : frame;
    // setGeometry places the client whether or not the native window exists
    // yet; what move() places, the frame or the client, depends on that.
    wnd.setGeometry(CentredClientRect(frame, margins, wnd.size(), workArea));
}
