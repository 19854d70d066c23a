// CMainDlg: the program's one working window. It owns the job and shows it:
// the tools list, the points list of the selected tool and the preview.
// The selection lives in the job (m_nSelTool, m_nSelPoint); the lists only
// display the job and are rebuilt from it on every refresh.
#pragma once

#include "model/DrillData.h"
#include "model/DrillReader.h"
#include "platform/window/Dialog.h"
#include "platform/window/FileDialog.h"
#include "platform/window/ListCtrl.h"
#include "platform/window/Profile.h"
#include "ui/PreviewCtrl.h"

class CMainDlg : public CDialog
{
public:
    explicit CMainDlg(CWnd* pParent = nullptr);
    ~CMainDlg() override;

    // Opens a file as if it had been chosen in the chooser: the label, the
    // load and the refresh. For a command-line argument and a dropped file.
    void OpenFile(const CString& strPath);

    // A file to open as soon as the window shows.
    void SetStartupFile(const CString& strPath) { m_strStartupFile = strPath; }

    CPreviewCtrl m_wndPreview; // control 1005
    CListCtrl m_listPoints;    // control 1004
    CListCtrl m_listTools;     // control 1003
    HICON m_hIcon;             // the application icon, resource 128; shared, never freed
    CFileDialog m_dlgOpen;     // built once; remembers the last file and filter
    CString m_strPath;         // full path of the file chosen last; empty until then
    CDrillData m_job;
    CFileDialog m_dlgSave;    // the save chooser; remembers the file saved last
    bool m_bReadAsFileStates; // the system menu's "Read as the file states", kept between runs

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(UINT nID) override;
    void OnNotify(int nID, const NMLISTVIEW& nm, LRESULT* pResult) override;
    void OnDropFiles(const std::vector<CString>& files) override;

    void OnBrowse();
    void FillToolList();
    void FillPointList();
    void OnToolChanged(const NMLISTVIEW* pNMLV, LRESULT* pResult);
    void OnPointChanged(const NMLISTVIEW* pNMLV, LRESULT* pResult);
    void OnOptimize();
    // Reads the file into the job, as the window does or, with
    // m_bReadAsFileStates, as the file states; shows why it could not in an
    // error box. Whether the job now holds the file.
    bool LoadDrillFile(const CString& strPath);

    // The window's own entries of the system menu: the choice of reading and
    // the saving of the order shown. OnSysCommand passes them on; true for
    // a command that is one of them.
    void InitFileEntries();
    bool OnFileCommand(UINT nID);
    void OnReadAsFileStates();
    void OnSaveOptimized();

    // Window chrome: the system menu with the About entry, the icon and the
    // picture while minimised. The application defines these
    // (app/MainDlgChrome.cpp).
    void BuildChrome(); // the constructor's last step
    void InitChrome();  // OnInitDialog's, right after the base's
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    HICON OnQueryDragIcon() override;
    void OnContextMenu(CWnd* pWnd, CPoint point) override;

private:
    void OpenChosenFile();
    bool LoadAsFileStates(const CString& strPath);

    CString m_strStartupFile;
    CString m_strLoadedPath;            // the file the job was read from; empty until one was
    bool m_bLoadedAsFileStates = false; // how it was read
    bool m_bOptimized = false;          // the job's holes are in the greedy order
};

// Where the window keeps its settings between runs, and the entry of the
// reading's choice: 1 on; 0, or no entry, off.
CProfile WindowProfile();
constexpr char kSettingsSection[] = "Settings";
constexpr char kReadAsFileStatesEntry[] = "ReadAsFileStates";

// The Optimize button's tooltip: the travel before and after, and the
// change, "1086.97 mm -> 1042.12 mm, -4.1 %".
CString FormatTravelChange(double dBefore, double dAfter);

// The name the save chooser offers for a file: "board.drl" becomes
// "board-optimized.drl" beside it.
CString OptimizedFileName(const CString& strPath);
