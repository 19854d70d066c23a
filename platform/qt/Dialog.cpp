// CDialog on a QDialog built from the template: the Win32 dialog's handling
// of Enter, Escape and closing, its controls' clicks and notifications, and
// the window's paint, context menu and drops, turned into the handlers.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "platform/qt/CenterWindow.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/ListView.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/ResourceLookup.h"
#include "platform/window/WindowDispatch.h"

namespace {

// The local files of a drag.
std::vector<CString> DroppedFiles(const QMimeData* pData)
{
    std::vector<CString> files;
    if (pData && pData->hasUrls())
        for (const QUrl& url : pData->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
    return files;
}

class CQtDialog : public QDialog
{
public:
    CQtDialog(CDialog& dlg, QWidget* pParent) : QDialog(pParent), m_dlg(dlg) {}

    // Whether the window is still the dialog's: not while it is destroyed.
    bool IsLive() const { return m_dlg.m_hWnd == HandleOf(const_cast<CQtDialog*>(this)); }

    // Escape, the close box, Alt+F4 and the window manager's Close.
    void reject() override
    {
        if (IsLive())
            WindowDispatch::Command(m_dlg, IDCANCEL);
    }

protected:
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        const bool bPlain = pEvent->modifiers() == Qt::NoModifier ||
                            (pEvent->modifiers() == Qt::KeypadModifier && pEvent->key() == Qt::Key_Enter);
        if (bPlain && (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)) {
            // Enter presses the focused push button; otherwise it is the
            // default push button's command, or IDOK when there is none.
            if (auto* pFocused = qobject_cast<QPushButton*>(focusWidget())) {
                if (pFocused->isEnabled())
                    pFocused->click();
                return;
            }
            for (QPushButton* pButton : findChildren<QPushButton*>()) {
                if (pButton->isDefault() && pButton->isVisible() && pButton->window() == this) {
                    if (pButton->isEnabled())
                        pButton->click();
                    return;
                }
            }
            WindowDispatch::Command(m_dlg, IDOK);
            return;
        }
        QDialog::keyPressEvent(pEvent); // Escape becomes reject()
    }

    void paintEvent(QPaintEvent* pEvent) override
    {
        if (!IsLive() || WindowDispatch::Paint(m_dlg))
            QDialog::paintEvent(pEvent);
    }

    void contextMenuEvent(QContextMenuEvent* pEvent) override
    {
        // The control under the mouse, or the window itself for its
        // background and the menu key.
        CWnd* pWnd = &m_dlg;
        QWidget* pChild = pEvent->reason() == QContextMenuEvent::Mouse ? childAt(pEvent->pos()) : nullptr;
        while (pChild && pChild->parentWidget() != this)
            pChild = pChild->parentWidget();
        if (pChild) {
            CWnd* pControl = WndOfWidget(pChild);
            if (!pControl)
                pControl = m_dlg.GetDlgItem(ControlId(pChild));
            if (pControl)
                pWnd = pControl;
        }
        const QPoint pos = pEvent->globalPos();
        if (WindowDispatch::ContextMenu(m_dlg, pWnd, CPoint(pos.x(), pos.y())))
            pEvent->ignore();
    }

    void dragEnterEvent(QDragEnterEvent* pEvent) override
    {
        if (!DroppedFiles(pEvent->mimeData()).empty())
            pEvent->acceptProposedAction();
    }

    void dropEvent(QDropEvent* pEvent) override
    {
        const std::vector<CString> files = DroppedFiles(pEvent->mimeData());
        if (files.empty())
            return;
        pEvent->acceptProposedAction();
        // Once the drop has finished: the handler may show a modal box.
        CDialog* pDlg = &m_dlg;
        pDlg->PostCall([pDlg, files] { WindowDispatch::DropFiles(*pDlg, files); });
    }

private:
    CDialog& m_dlg;
};

// Paints a bound static through its object's OnPaint.
class CPaintForwarder : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::Paint)
            return false;
        CWnd* pWnd = WndOfWidget(static_cast<QWidget*>(pWatched));
        return pWnd && !WindowDispatch::Paint(*pWnd);
    }
};

// From now on the static paints through its object's OnPaint, all over: its
// template's own fill is replaced (the preview's black rectangle).
void PaintThroughObject(QWidget& control)
{
    control.setAutoFillBackground(false);
    control.setAttribute(Qt::WA_OpaquePaintEvent);
    control.installEventFilter(new CPaintForwarder(&control));
}

CQtDialog* WindowOf(const CDialog& dlg)
{
    return static_cast<CQtDialog*>(QtWidget(dlg));
}

QWidget* FindControl(const QWidget* pWindow, int nID)
{
    if (!pWindow)
        return nullptr;
    for (QWidget* pChild : pWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (ControlId(pChild) == nID && pChild->property("controlId").isValid())
            return pChild;
    return nullptr;
}

// A template visible from creation opens where it says, relative to the
// screen's top-left corner; a hidden one is centred over its owner, which is
// the active window when none is given.
void PlaceWindow(QDialog& window, const DialogTemplate& tpl, const DialogBaseUnits& units)
{
    if (tpl.dwStyle & WS_VISIBLE) {
        QScreen* pScreen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        const QPoint origin = pScreen ? pScreen->geometry().topLeft() : QPoint();
        window.move(origin + DialogUnitsToPixels(units, tpl.x, tpl.y, 0, 0).topLeft());
        return;
    }
    if (!window.parentWidget() && QApplication::activeWindow() && QApplication::activeWindow() != &window)
        window.setParent(QApplication::activeWindow(), window.windowFlags());
    if (window.parentWidget())
        CenterWindow(window, *window.parentWidget());
}

void Build(CDialog& dlg)
{
    const DialogTemplate* pTemplate = FindDialogTemplate(int(WindowDispatch::Template(dlg)));
    Q_ASSERT(pTemplate);
    CWnd* pParent = WindowDispatch::Parent(dlg);
    auto* pWindow = new CQtDialog(dlg, pParent ? QtWidget(*pParent) : nullptr);
    AttachWidget(dlg, pWindow, true);
    const DialogBaseUnits units = ApplyWindowTemplate(*pWindow, *pTemplate);
    const std::vector<QWidget*> controls = BuildControls(*pWindow, *pTemplate, units);
    for (QWidget* pControl : controls) {
        const int nId = ControlId(pControl);
        if (auto* pButton = qobject_cast<QPushButton*>(pControl))
            QObject::connect(pButton, &QPushButton::clicked, pWindow, [&dlg, pWindow, nId] {
                if (pWindow->IsLive())
                    WindowDispatch::Command(dlg, UINT(nId));
            });
        else if (auto* pList = qobject_cast<CQtListView*>(pControl))
            QObject::connect(pList, &CQtListView::itemChanged, pWindow, [&dlg, pWindow, nId](const NMLISTVIEW& nm) {
                if (pWindow->IsLive())
                    WindowDispatch::Notify(dlg, nId, nm);
            });
    }
    PlaceWindow(*pWindow, *pTemplate, units);
    if (WindowDispatch::InitDialog(dlg)) {
        for (QWidget* pControl : controls) {
            if (pControl->focusPolicy() & Qt::TabFocus) {
                pControl->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    DestroyWindow();
}

int CDialog::DoModal()
{
    if (!m_hWnd)
        Build(*this);
    CQtDialog* pWindow = WindowOf(*this);
    // Qt makes a window modal only as it is shown.
    pWindow->setAttribute(Qt::WA_ShowModal, true);
    pWindow->show();
    const int nResult = pWindow->exec();
    DestroyWindow();
    return nResult;
}

bool CDialog::Create()
{
    if (!m_hWnd)
        Build(*this);
    WindowOf(*this)->show();
    return true;
}

void CDialog::DestroyWindow()
{
    QWidget* pWindow = QtWidget(*this);
    if (!pWindow)
        return;
    // Detached first, so that nothing the deletion sets off reaches the
    // handlers. Bound members still alive lose their windows with it.
    m_items.clear();
    m_calls.clear();
    m_bound.clear();
    WindowDispatch::SystemMenu(*this).reset();
    m_hWnd = nullptr;
    delete pWindow;
}

void CDialog::EndDialog(int nResult)
{
    if (CQtDialog* pWindow = WindowOf(*this))
        pWindow->done(nResult);
}

void CDialog::PostCall(std::function<void()> fn)
{
    QWidget* pWindow = QtWidget(*this);
    if (!pWindow)
        return;
    m_calls.push_back(std::move(fn));
    QMetaObject::invokeMethod(
        pWindow,
        [this] {
            if (m_calls.empty())
                return;
            std::function<void()> call = std::move(m_calls.front());
            m_calls.pop_front();
            call();
        },
        Qt::QueuedConnection);
}

CWnd* CDialog::GetDlgItem(int nID) const
{
    const auto bound = m_bound.find(nID);
    if (bound != m_bound.end())
        return bound->second;
    auto& item = m_items[nID];
    if (!item) {
        QWidget* pControl = FindControl(QtWidget(*this), nID);
        if (!pControl) {
            m_items.erase(nID);
            return nullptr;
        }
        item = std::make_unique<CWnd>();
        AttachWidget(*item, pControl, false);
    }
    return item.get();
}

void CDialog::SetDlgItemText(int nID, const CString& strText)
{
    QWidget* pControl = FindControl(QtWidget(*this), nID);
    const QString text = QString::fromStdString(strText);
    if (auto* pButton = qobject_cast<QPushButton*>(pControl))
        pButton->setText(text);
    else if (pControl)
        pControl->setProperty("text", text);
}

CString CDialog::GetDlgItemText(int nID) const
{
    const QWidget* pControl = FindControl(QtWidget(*this), nID);
    return pControl ? pControl->property("text").toString().toStdString() : CString();
}

void CDialog::DDX_Control(int nID, CWnd& wnd)
{
    if (wnd.m_hWnd)
        return; // bound once
    QWidget* pControl = FindControl(QtWidget(*this), nID);
    if (!pControl)
        return;
    m_items.erase(nID); // the member is the control's object from now on
    m_bound[nID] = &wnd;
    AttachWidget(wnd, pControl, false);
    if (auto* pList = dynamic_cast<CListCtrl*>(&wnd)) {
        if (auto* pView = qobject_cast<CQtListView*>(pControl))
            pView->SetList(pList);
    } else if (qobject_cast<QLabel*>(pControl)) {
        PaintThroughObject(*pControl);
    }
}

bool CStatic::Create(const CString& strText, DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    auto* pLabel = new QLabel(QString::fromStdString(strText), pParentWnd ? QtWidget(*pParentWnd) : nullptr);
    pLabel->setProperty("controlId", int(nID));
    pLabel->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    AttachWidget(*this, pLabel, !pParentWnd);
    PaintThroughObject(*pLabel);
    pLabel->setVisible((dwStyle & WS_VISIBLE) != 0);
    return true;
}
