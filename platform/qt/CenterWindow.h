// Centring a window on its owner before it opens, as Win32's CenterWindow
// does: the window's frame centred on the owner's frame, kept inside the work
// area. Qt's own centring of a dialog computes where the frame should go, but
// the window system receives that point as the client's (static gravity, seen
// under X11 with openbox), so the dialog opened a title bar's height too high.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The client rectangle of a window of clientSize centred on ownerFrame. A
// window's frame is unknown until the window manager has framed it, so it is
// taken to be the owner's (ownerMargins): the same manager decorates both.
// Halves truncate as Win32's do: the frame's left edge is the owner's left
// + the owner's width / 2 - the frame's width / 2, and likewise its top.
QRect CentredClientRect(const QRect& ownerFrame, const QMargins& ownerMargins, const QSize& clientSize,
                        const QRect& workArea);

// Places the top-level `wnd`, not yet shown or shown but not yet mapped, so
// that it opens centred on the window of `owner`.
void CenterWindow(QWidget& wnd, const QWidget& owner);
