// CWinApp's start-up on a QApplication, the program's resources through the
// look-ups the program defines (ResourceLookup.h), and its accelerators as
// a filter of every key pressed in the application.
#include <map>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

#include "platform/qt/QtWindow.h"
#include "platform/qt/ResourceLookup.h"
#include "platform/window/WinApp.h"
#include "platform/window/WindowDispatch.h"

namespace {

// The virtual key of a Qt key: letters and digits are their own, F1 up are
// VK_F1 up; 0 for the others, which no accelerator names.
int VirtualKey(int nQtKey)
{
    if ((nQtKey >= Qt::Key_A && nQtKey <= Qt::Key_Z) || (nQtKey >= Qt::Key_0 && nQtKey <= Qt::Key_9))
        return nQtKey;
    if (nQtKey >= Qt::Key_F1 && nQtKey <= Qt::Key_F24)
        return VK_F1 + (nQtKey - Qt::Key_F1);
    return 0;
}

int ModifierFlags(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ControlModifier) ? FCONTROL : 0) | ((modifiers & Qt::ShiftModifier) ? FSHIFT : 0) |
           ((modifiers & Qt::AltModifier) ? FALT : 0);
}

// Whether the window's system menu holds the command, and it is enabled.
bool InSystemMenu(CWnd& wnd, UINT nCmd, bool* pEnabled)
{
    const QMenu* pMenu = QtMenu(WindowDispatch::SystemMenu(wnd).get());
    if (!pMenu)
        return false;
    for (const QAction* pAction : pMenu->actions()) {
        if (!pAction->isSeparator() && SysCommandOf(pAction) == nCmd) {
            *pEnabled = pAction->isEnabled();
            return true;
        }
    }
    return false;
}

// The accelerators' keys as the window system translates them: a command of
// the window's system menu is a system command (none while the entry is
// grayed), any other a command of the dialog that has the key; in a window
// that is not one of the program's dialogs, a command of the application.
class CAcceleratorFilter : public QObject
{
public:
    explicit CAcceleratorFilter(CWinApp& app) : m_app(app) {}

    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::KeyPress || !pObject->isWidgetType())
            return false;
        const auto* pKey = static_cast<QKeyEvent*>(pEvent);
        const int nKey = VirtualKey(pKey->key());
        const int fModifiers = ModifierFlags(pKey->modifiers());
        for (const Accelerator& accel : FindAccelerators(int(m_app.m_nIDAccelTable))) {
            if ((accel.fVirt & FVIRTKEY) && accel.nKey == nKey &&
                (accel.fVirt & (FCONTROL | FSHIFT | FALT)) == fModifiers) {
                Dispatch(*static_cast<QWidget*>(pObject)->window(), accel.nCmd);
                return true;
            }
        }
        return false;
    }

private:
    void Dispatch(QWidget& window, UINT nCmd)
    {
        auto* pDlg = dynamic_cast<CDialog*>(WndOfWidget(&window));
        if (!pDlg) {
            m_app.OnCmdMsg(nCmd);
            return;
        }
        bool bEnabled = false;
        if (!InSystemMenu(*pDlg, nCmd, &bEnabled))
            WindowDispatch::Command(*pDlg, nCmd);
        else if (bEnabled)
            WindowDispatch::SysCommand(*pDlg, nCmd, 0);
    }

    CWinApp& m_app;
};

} // namespace

int CWinApp::Run(const std::vector<CString>& cmdLine)
{
    // Qt sees the program's name alone, so that it takes no argument for an
    // option of its own.
    static int nArgc = 1;
    static char szName[] = "pertolan";
    static char* argv[] = {szName, nullptr};
    std::unique_ptr<QApplication> pApplication;
    if (!qApp)
        pApplication = std::make_unique<QApplication>(nArgc, argv);
    m_cmdLine = cmdLine;
    CAcceleratorFilter accelerators(*this);
    qApp->installEventFilter(&accelerators);
    const bool bLoop = InitInstance();
    const int nCode = bLoop ? QApplication::exec() : 0;
    qApp->removeEventFilter(&accelerators);
    return nCode;
}

void CWinApp::OnHelp()
{
    const QString strFile = QString::fromStdString(m_strHelpFilePath);
    if (!strFile.isEmpty() && QFileInfo(strFile).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(strFile));
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    static std::map<UINT, std::unique_ptr<HICON__>> icons;
    std::unique_ptr<HICON__>& pIcon = icons[nIDResource];
    if (!pIcon) {
        const QIcon icon = FindIcon(int(nIDResource));
        if (icon.isNull())
            return nullptr;
        pIcon = std::make_unique<HICON__>(HICON__{icon});
    }
    return pIcon.get();
}

CString LoadResString(UINT nID)
{
    return FindString(int(nID)).toStdString();
}
