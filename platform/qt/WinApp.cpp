#include "platform/qt/WinApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

namespace {

CWinApp* g_pApp = nullptr;

// The help key of every window of the application, as the framework's
// accelerator gives it: F1 becomes the command ID_HELP, routed to the application.
class CHelpKeyFilter : public QObject
{
public:
    explicit CHelpKeyFilter(CWinApp& app) : m_app(app) {}

    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::KeyPress && pObject->isWidgetType()) {
            const auto* pKey = static_cast<QKeyEvent*>(pEvent);
            if (pKey->key() == Qt::Key_F1 && pKey->modifiers() == Qt::NoModifier)
                return m_app.OnCmdMsg(ID_HELP);
        }
        return false;
    }

private:
    CWinApp& m_app;
};

} // namespace

CWinApp::CWinApp()
{
    Q_ASSERT(!g_pApp); // one application object only
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    g_pApp = nullptr;
}

int CWinApp::Run(const QStringList& cmdLine)
{
    m_cmdLine = cmdLine;
    m_pHelpKey = std::make_unique<CHelpKeyFilter>(*this);
    qApp->installEventFilter(m_pHelpKey.get());
    const bool bLoop = InitInstance();
    const int nCode = bLoop ? QApplication::exec() : 0;
    m_pHelpKey.reset(); // removes the filter
    return nCode;
}

void CWinApp::OnHelp()
{
    if (!m_strHelpFilePath.isEmpty() && QFileInfo(m_strHelpFilePath).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_strHelpFilePath));
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}
