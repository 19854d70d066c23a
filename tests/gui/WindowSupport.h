// What the window tests share: a main window run without a modal loop, its
// chooser answered from a queue, small drill files and row clicks.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>
#include <QTemporaryDir>

#include "platform/qt/QtWindow.h"
#include "res/resource.h"
#include "tests/support/ListRows.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/WindowCases.h"
#include "ui/LayoutDrawing.h"
#include "ui/MainDlg.h"

// The window layer's text as Qt's, and back.
inline QString Q(const CString& str)
{
    return QString::fromStdString(str);
}
inline CString C(const QString& str)
{
    return str.toStdString();
}

// The widget of a window or control, nullptr for none.
inline QWidget* Widget(const CWnd* pWnd)
{
    return pWnd ? QtWidget(*pWnd) : nullptr;
}

// The dialog's window, which the window layer's object stands for.
inline QWidget& Window(const CWnd& wnd)
{
    return *QtWidget(wnd);
}

// Writes the text to a new file at `path` and returns the path.
QString WriteTextFile(const QString& path, const char* szText);

// How many pixels of the preview's picture have the colour.
int CountPixels(const CPreviewCtrl& preview, COLORREF colour);

class CWindowTest
{
public:
    // The window starts with nothing stored of its settings, as on a first
    // run, or with the settings as a test left them.
    enum Settings { ForgetSettings, KeepSettings };
    explicit CWindowTest(Settings settings = ForgetSettings);
    ~CWindowTest();

    QString WriteFile(const QString& strName, const char* szText);
    QString MissingFile() const { return m_dir.filePath(QStringLiteral("missing.drl")); }

    // Presses "&..." with the chooser answering `path`, or cancelling.
    void Browse(const std::optional<QString>& path);
    void ClickButton(int nId);

    // What the chooser saw at each run: its remembered file and filter index.
    struct ChooserRun {
        QString strPathName;
        int nFilterIndex;
        QStringList filterNames;
    };
    std::vector<ChooserRun> m_chooserRuns;

    CModalAnswerer m_answerer;
    std::unique_ptr<CMainDlg> m_pDlg;

private:
    QTemporaryDir m_dir;
    std::deque<std::optional<QString>> m_choices;
};
