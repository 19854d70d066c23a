#include "platform/qt/Dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include "platform/qt/CenterWindow.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/ResourceLookup.h"

CDialog::CDialog(int nIDTemplate, QWidget* pParent) : QDialog(pParent), m_pTemplate(FindDialogTemplate(nIDTemplate))
{
    Q_ASSERT(m_pTemplate);
}

CDialog::~CDialog() = default;

int CDialog::DoModal()
{
    // Qt makes a window modal only as it is shown, so before Create shows it.
    setAttribute(Qt::WA_ShowModal, true);
    Create();
    return exec();
}

void CDialog::Create()
{
    if (!m_bBuilt)
        Build();
    show();
}

void CDialog::Build()
{
    m_bBuilt = true;
    DoDataExchange();
    const DialogBaseUnits units = ApplyWindowTemplate(*this, *m_pTemplate);
    m_controls = BuildControls(*this, *m_pTemplate, units, m_bound);
    for (QWidget* pControl : m_controls) {
        const int nId = ControlId(pControl);
        if (auto* pButton = qobject_cast<QPushButton*>(pControl))
            connect(pButton, &QPushButton::clicked, this, [this, nId] { OnCommand(nId); });
        else if (auto* pList = qobject_cast<CListCtrl*>(pControl))
            connect(pList, &CListCtrl::itemChanged, this, [this, nId](const NMLISTVIEW& nm) {
                LRESULT result = 0;
                OnNotify(nId, nm, &result);
            });
    }
    PlaceWindow(units);
    if (OnInitDialog()) {
        for (QWidget* pControl : m_controls) {
            if (pControl->focusPolicy() & Qt::TabFocus) {
                pControl->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

void CDialog::PlaceWindow(const DialogBaseUnits& units)
{
    // A template visible from creation opens where it says, relative to the
    // screen's top-left corner; a hidden one is centred over its owner, which
    // is the active window when none is given.
    if (m_pTemplate->dwStyle & WS_VISIBLE) {
        QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen();
        const QPoint origin = pScreen ? pScreen->geometry().topLeft() : QPoint();
        move(origin + DialogUnitsToPixels(units, m_pTemplate->x, m_pTemplate->y, 0, 0).topLeft());
        return;
    }
    if (!parentWidget() && QApplication::activeWindow() && QApplication::activeWindow() != this)
        setParent(QApplication::activeWindow(), windowFlags());
    if (parentWidget())
        CenterWindow(*this, *parentWidget());
}

QWidget* CDialog::GetDlgItem(int nId) const
{
    for (QWidget* pControl : m_controls)
        if (ControlId(pControl) == nId)
            return pControl;
    return nullptr;
}

void CDialog::SetDlgItemText(int nId, const QString& strText)
{
    QWidget* pControl = GetDlgItem(nId);
    if (auto* pButton = qobject_cast<QPushButton*>(pControl))
        pButton->setText(strText);
    else if (pControl)
        pControl->setProperty("text", strText);
}

QString CDialog::GetDlgItemText(int nId) const
{
    const QWidget* pControl = GetDlgItem(nId);
    return pControl ? pControl->property("text").toString() : QString();
}

void CDialog::EndDialog(int nResult)
{
    done(nResult);
}

void CDialog::DDX_Control(int nId, QWidget& wnd)
{
    m_bound.emplace(nId, &wnd); // a control already bound stays bound
}

void CDialog::OnCommand(int nId)
{
    if (nId == IDOK)
        OnOK();
    else if (nId == IDCANCEL)
        OnCancel();
}

void CDialog::OnNotify(int, const NMLISTVIEW&, LRESULT* pResult)
{
    *pResult = 0;
}

void CDialog::reject()
{
    OnCommand(IDCANCEL);
}

void CDialog::keyPressEvent(QKeyEvent* pEvent)
{
    const bool bPlain = pEvent->modifiers() == Qt::NoModifier ||
                        (pEvent->modifiers() == Qt::KeypadModifier && pEvent->key() == Qt::Key_Enter);
    if (bPlain && (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)) {
        // Enter presses the focused push button; otherwise it is the default
        // push button's command, or IDOK when there is none.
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
        OnCommand(IDOK);
        return;
    }
    QDialog::keyPressEvent(pEvent); // Escape becomes reject()
}
