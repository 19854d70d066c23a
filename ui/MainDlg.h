// CMainDlg: the program's one working window. It owns the job and shows it:
// the tools list, the points list of the selected tool and the preview.
// The selection lives in the job (m_nSelTool, m_nSelPoint); the lists only
// display the job and are rebuilt from it on every refresh.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QString>

#include "model/DrillData.h"
#include "model/DrillReader.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/ListCtrl.h"
#include "ui/PreviewCtrl.h"

class CMainDlg : public CDialog
{
public:
    explicit CMainDlg(QWidget* pParent = nullptr);
    ~CMainDlg() override;

    // Opens a file as if it had been chosen in the chooser: the label, the
    // load and the refresh. For a command-line argument and a dropped file.
    void OpenFile(const QString& strPath);

    // A file to open as soon as the window shows.
    void SetStartupFile(const QString& strPath) { m_strStartupFile = strPath; }

    CPreviewCtrl m_wndPreview; // control 1005
    CListCtrl m_listPoints;    // control 1004
    CListCtrl m_listTools;     // control 1003
    QIcon m_hIcon;             // the application icon, resource 128; shared, never freed
    CFileDialog m_dlgOpen;     // built once; remembers the last file and filter
    QString m_strPath;         // full path of the file chosen last; empty until then
    CDrillData m_job;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int nId) override;
    void OnNotify(int nId, const NMLISTVIEW& nm, LRESULT* pResult) override;

    void OnBrowse();
    void FillToolList();
    void FillPointList();
    void OnToolChanged(const NMLISTVIEW* pNMLV, LRESULT* pResult);
    void OnPointChanged(const NMLISTVIEW* pNMLV, LRESULT* pResult);
    void OnOptimize();
    ReadResult LoadDrillFile(const QString& strPath);

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

    // Window chrome: the system menu (shown as the context menu of the
    // window's background), the icon and the picture while minimised. The
    // application defines these (app/MainDlgChrome.cpp).
public:
    QMenu* GetSystemMenu() { return &m_menuSystem; }

protected:
    void BuildChrome(); // the constructor's last step
    void InitChrome();  // OnInitDialog's, right after the base's
    void OnSysCommand(unsigned nID, long lParam);
    void OnPaint();
    void paintEvent(QPaintEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    QMenu m_menuSystem; // entries carry their system command as data

    void OpenChosenFile();

    QString m_strStartupFile;
};
