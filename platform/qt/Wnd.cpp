// CWnd, CMenu, CPaintDC and the busy cursor on Qt widgets.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include "platform/qt/QtWindow.h"
#include "platform/window/WindowDispatch.h"

namespace {

struct Attachment {
    CWnd* pWnd;
    bool bOwned;
};

// Every widget that is the window of an object.
QHash<const QWidget*, Attachment>& Attachments()
{
    static QHash<const QWidget*, Attachment> attachments;
    return attachments;
}

// The default processing of a system command: Close closes the window (which
// asks the window whether it may); moving it is the window manager's.
void DefaultSysCommand(QWidget& wnd, UINT nID)
{
    if ((nID & 0xFFF0) == SC_CLOSE)
        wnd.close();
}

QAction* AddCommand(QMenu& menu, const CString& strText, UINT nID)
{
    QAction* pAction = menu.addAction(QString::fromStdString(strText));
    pAction->setData(nID);
    return pAction;
}

QAction* FindCommand(const QMenu& menu, UINT nID)
{
    for (QAction* pAction : menu.actions())
        if (!pAction->isSeparator() && SysCommandOf(pAction) == nID)
            return pAction;
    return nullptr;
}

// The window system's menu of a window: its own commands. X11 and Wayland
// keep the title bar's menu to themselves, so this one has only Close; the
// key is shown, not bound (Alt+F4 reaches the window as a close already).
HMENU NewSystemMenu(CWnd& wnd, QWidget& widget)
{
    auto* pMenu = new HMENU__;
    pMenu->setParent(&widget, pMenu->windowFlags());
    pMenu->pOwner = &wnd;
    AddCommand(*pMenu, "&Close\tAlt+F4", SC_CLOSE);
    QObject::connect(pMenu, &QMenu::triggered, pMenu, [pMenu](QAction* pAction) {
        const UINT nID = SysCommandOf(pAction);
        CWnd& owner = *pMenu->pOwner;
        if (WindowDispatch::SysCommand(owner, nID, 0) && owner.m_hWnd)
            DefaultSysCommand(*QtWidget(owner), nID);
    });
    return pMenu;
}

} // namespace

void AttachWidget(CWnd& wnd, QWidget* pWidget, bool bOwned)
{
    wnd.m_hWnd = HandleOf(pWidget);
    Attachments().insert(pWidget, {&wnd, bOwned});
    QObject::connect(pWidget, &QObject::destroyed, [pWidget] {
        const auto found = Attachments().find(pWidget);
        if (found == Attachments().end())
            return;
        CWnd& owner = *found->pWnd;
        owner.m_hWnd = nullptr;
        WindowDispatch::SystemMenu(owner).reset(); // went with the widget
        Attachments().erase(found);
    });
}

CWnd* WndOfWidget(const QWidget* pWidget)
{
    const auto found = Attachments().constFind(pWidget);
    return found == Attachments().constEnd() ? nullptr : found->pWnd;
}

UINT SysCommandOf(const QAction* pAction)
{
    return pAction ? pAction->data().toUInt() : 0;
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    QWidget* pWidget = QtWidget(*this);
    if (!pWidget)
        return;
    const bool bOwned = Attachments().value(pWidget).bOwned;
    Attachments().remove(pWidget);
    m_pSystemMenu.reset();
    if (bOwned)
        delete pWidget;
}

CRect CWnd::GetClientRect() const
{
    const QWidget* pWidget = QtWidget(*this);
    if (!pWidget)
        return CRect();
    // A list's client area lies inside its frame.
    const QSize size =
        qobject_cast<const QAbstractScrollArea*>(pWidget) ? pWidget->contentsRect().size() : pWidget->size();
    return CRect(0, 0, size.width(), size.height());
}

void CWnd::RedrawWindow()
{
    if (QWidget* pWidget = QtWidget(*this))
        pWidget->repaint(); // synchronous: painted before we return
}

bool CWnd::IsIconic() const
{
    const QWidget* pWidget = QtWidget(*this);
    return pWidget && pWidget->isMinimized();
}

void CWnd::ModifyStyle(DWORD, DWORD)
{
    // Qt's widgets take the template's styles as they are made; those the
    // program changes later (SS_NOPREFIX) are how Qt's labels are already.
}

void CWnd::SetToolTip(const CString& strText)
{
    if (QWidget* pWidget = QtWidget(*this))
        pWidget->setToolTip(QString::fromStdString(strText));
}

CMenu* CWnd::GetSystemMenu(bool bRevert)
{
    QWidget* pWidget = QtWidget(*this);
    if (!pWidget || !pWidget->isWindow())
        return nullptr;
    if (bRevert)
        m_pSystemMenu.reset();
    if (!m_pSystemMenu) {
        m_pSystemMenu = std::make_unique<CMenu>();
        m_pSystemMenu->m_hMenu = NewSystemMenu(*this, *pWidget);
    }
    return m_pSystemMenu.get();
}

HICON CWnd::SetIcon(HICON hIcon, bool)
{
    // One QIcon holds every size, so the big and the small icon are one.
    if (QWidget* pWidget = QtWidget(*this))
        pWidget->setWindowIcon(QtIcon(hIcon));
    return nullptr;
}

void CWnd::DragAcceptFiles(bool bAccept)
{
    if (QWidget* pWidget = QtWidget(*this))
        pWidget->setAcceptDrops(bAccept);
}

bool CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CString& strNewItem)
{
    if (!m_hMenu)
        return false;
    if (nFlags & MF_SEPARATOR) {
        m_hMenu->addSeparator();
        return true;
    }
    QAction* pAction = AddCommand(*m_hMenu, strNewItem, UINT(nIDNewItem));
    if (nFlags & MF_CHECKED) {
        pAction->setCheckable(true);
        pAction->setChecked(true);
    }
    pAction->setEnabled((nFlags & (MF_GRAYED | MF_DISABLED)) == 0);
    return true;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    QAction* pAction = m_hMenu ? FindCommand(*m_hMenu, nIDCheckItem) : nullptr;
    if (!pAction)
        return UINT(-1);
    const UINT nBefore = pAction->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    pAction->setCheckable(true);
    pAction->setChecked((nCheck & MF_CHECKED) != 0);
    return nBefore;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    QAction* pAction = m_hMenu ? FindCommand(*m_hMenu, nIDEnableItem) : nullptr;
    if (!pAction)
        return UINT(-1);
    const UINT nBefore = pAction->isEnabled() ? MF_ENABLED : MF_GRAYED;
    pAction->setEnabled((nEnable & (MF_GRAYED | MF_DISABLED)) == 0);
    return nBefore;
}

bool CMenu::TrackPopupMenu(UINT, int x, int y, CWnd*)
{
    if (!m_hMenu)
        return false;
    m_hMenu->popup(QPoint(x, y));
    return true;
}

struct CPaintDC::State {
    QWidget* pWidget;
    QPainter painter;
};

CPaintDC::CPaintDC(CWnd* pWnd) : m_pState(std::make_unique<State>())
{
    m_pState->pWidget = QtWidget(*pWnd);
    m_pState->painter.begin(m_pState->pWidget);
}

CPaintDC::~CPaintDC() = default;

void CPaintDC::SetDIBitsToDevice(int x, int y, int cx, int cy, const uint32_t* pBits)
{
    if (cx <= 0 || cy <= 0)
        return;
    // The pixels are 0xFFRRGGBB words: QImage's RGB32, used in place.
    const QImage image(reinterpret_cast<const uchar*>(pBits), cx, cy, cx * 4, QImage::Format_RGB32);
    m_pState->painter.drawImage(x, y, image);
}

void CPaintDC::FillBackground()
{
    m_pState->painter.fillRect(m_pState->pWidget->rect(), m_pState->pWidget->palette().window());
}

void CPaintDC::DrawIcon(int x, int y, HICON hIcon)
{
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    m_pState->painter.drawPixmap(x, y, QtIcon(hIcon).pixmap(cx, cy));
}

CWaitCursor::CWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXVSCROLL:
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXICON:
    case SM_CYICON:
        return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    }
    return 0;
}
