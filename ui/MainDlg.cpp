#include "ui/MainDlg.h"

#include <cmath>
#include <new>

#include "excellon/ExcellonJob.h"
#include "excellon/WriteBackFile.h"
#include "model/Travel.h"
#include "platform/Numbers.h"
#include "platform/window/WinApp.h"
#include "res/resource.h"

namespace {

const char kFilter[] = "All files (*.*)|*.*|Drill files (*.drl)|*.drl||";
const char kSaveFilter[] = "Drill files (*.drl)|*.drl|All files (*.*)|*.*||";

} // namespace

CProfile WindowProfile()
{
    return CProfile("Pertolan", "Pertolan");
}

CString FormatTravelChange(double dBefore, double dAfter)
{
    double dChange = dBefore > 0.0 ? 100.0 * (dAfter - dBefore) / dBefore : 0.0;
    // What rounds to 0.0 shows so, neither as -0.0 nor as +0.0.
    const CString strChange = std::fabs(dChange) < 0.05 ? CString("0.0") : FormatC("%+.1f", dChange);
    return FormatC("%.2f", dBefore) + " mm -> " + FormatC("%.2f", dAfter) + " mm, " + strChange + " %";
}

CString OptimizedFileName(const CString& strPath)
{
    const size_t nName = strPath.find_last_of("/\\") == CString::npos ? 0 : strPath.find_last_of("/\\") + 1;
    size_t nDot = strPath.rfind('.');
    if (nDot == CString::npos || nDot <= nName)
        nDot = strPath.size(); // no extension, or a name that starts with its dot
    return strPath.substr(0, nDot) + "-optimized" + strPath.substr(nDot);
}

CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD_PERTOLAN_DIALOG, pParent), m_dlgOpen(true, kFilter), m_dlgSave(false, kSaveFilter, "drl"),
      m_bReadAsFileStates(WindowProfile().GetInt(kSettingsSection, kReadAsFileStatesEntry, 0) == 1)
{
    BuildChrome();
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::DoDataExchange()
{
    DDX_Control(IDC_PREVIEW, m_wndPreview);
    DDX_Control(IDC_POINTS, m_listPoints);
    DDX_Control(IDC_TOOLS, m_listTools);
}

bool CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitFileEntries();
    InitChrome();

    // The columns fill the client width less a vertical scroll bar, so that
    // no horizontal scroll bar appears when the rows need a vertical one.
    m_listTools.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    int nWidth = m_listTools.GetClientRect().Width() - GetSystemMetrics(SM_CXVSCROLL);
    m_listTools.InsertColumn(0, "№", LVCFMT_LEFT, 60);
    m_listTools.InsertColumn(1, "Диаметр", LVCFMT_LEFT, nWidth - 60);

    m_listPoints.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    nWidth = m_listPoints.GetClientRect().Width() - GetSystemMetrics(SM_CXVSCROLL);
    m_listPoints.InsertColumn(0, "X", LVCFMT_RIGHT, nWidth >> 1);
    m_listPoints.InsertColumn(1, "Y", LVCFMT_RIGHT, nWidth - (nWidth >> 1));

    // The label shows a path as it is: an '&' in it is no access key.
    if (CWnd* pLabel = GetDlgItem(IDC_SOURCE_PATH))
        pLabel->ModifyStyle(0, SS_NOPREFIX);
    DragAcceptFiles();

    // The start-up file is opened after the preview's first paint, which
    // makes its buffer: a drawing before that would be lost. Posted, so that
    // the paint has finished and an error box has the window under it.
    if (!m_strStartupFile.empty())
        m_wndPreview.SetBufferReadyHandler([this] {
            PostCall([this] {
                const CString strFile = m_strStartupFile;
                m_strStartupFile.clear();
                if (!strFile.empty())
                    OpenFile(strFile);
            });
        });
    return true;
}

void CMainDlg::OnCommand(UINT nID)
{
    switch (nID) {
    case IDC_BROWSE:
        OnBrowse();
        break;
    case IDC_OPTIMIZE:
        OnOptimize();
        break;
    default:
        CDialog::OnCommand(nID);
        break;
    }
}

void CMainDlg::OnNotify(int nID, const NMLISTVIEW& nm, LRESULT* pResult)
{
    switch (nID) {
    case IDC_TOOLS:
        OnToolChanged(&nm, pResult);
        break;
    case IDC_POINTS:
        OnPointChanged(&nm, pResult);
        break;
    default:
        CDialog::OnNotify(nID, nm, pResult);
        break;
    }
}

void CMainDlg::OnBrowse()
{
    if (m_dlgOpen.DoModal(this) != IDOK)
        return;
    OpenChosenFile();
}

void CMainDlg::OpenFile(const CString& strPath)
{
    m_dlgOpen.SetPathName(FullPathName(strPath));
    OpenChosenFile();
}

void CMainDlg::OnDropFiles(const std::vector<CString>& files)
{
    // The first file; a drill job is one file.
    if (!files.empty())
        OpenFile(files.front());
}

void CMainDlg::OpenChosenFile()
{
    // The label shows the new path before the load, also when it fails. Its
    // one line cuts a long path short; the tooltip shows the whole of it.
    m_strPath = m_dlgOpen.GetPathName();
    SetDlgItemText(IDC_SOURCE_PATH, m_strPath);
    if (CWnd* pLabel = GetDlgItem(IDC_SOURCE_PATH))
        pLabel->SetToolTip(m_strPath);
    LoadDrillFile(m_strPath);
    // Busy again after a possible error box: the refresh draws the whole job.
    CWaitCursor wait;
    FillToolList();
}

void CMainDlg::FillToolList()
{
    // The mark is read before the rows are rebuilt, because rebuilding resets
    // it: after a load it is the row marked in the previous job's list.
    m_job.m_nSelTool = m_listTools.GetSelectionMark();
    FillPointList();
    m_listTools.DeleteAllItems();
    m_listTools.SetItemSource(m_job.GetSize(), [this](int nItem, int nSubItem) {
        if (nItem >= m_job.GetSize())
            return std::string();
        const CDrillTool* pTool = m_job.GetTool(nItem);
        return nSubItem == 0 ? FormatC("%02d", pTool->m_nNumber) : FormatC("%2.3f", pTool->m_dDiameter);
    });
}

void CMainDlg::FillPointList()
{
    m_listPoints.DeleteAllItems();
    const int nTool = m_job.m_nSelTool;
    if (nTool >= 0 && nTool < m_job.GetSize()) {
        // Rows are formatted when shown; a tool may have a million points.
        // The tool is looked up again each time: a later load may move it.
        m_listPoints.SetItemSource(m_job.GetTool(nTool)->GetSize(), [this, nTool](int nItem, int nSubItem) {
            if (nTool >= m_job.GetSize() || nItem >= m_job.GetTool(nTool)->GetSize())
                return std::string();
            const CDrillPoint point = m_job.GetTool(nTool)->GetAt(nItem);
            return FormatC("%2.3f", nSubItem == 0 ? point.x : point.y);
        });
    }
    m_wndPreview.DrawLayout(&m_job);
}

void CMainDlg::OnToolChanged(const NMLISTVIEW* pNMLV, LRESULT* pResult)
{
    if ((pNMLV->uNewState & (LVIS_FOCUSED | LVIS_SELECTED)) && pNMLV->iItem != m_job.m_nSelTool) {
        m_job.m_nSelTool = pNMLV->iItem;
        FillPointList();
    }
    *pResult = 0;
}

void CMainDlg::OnPointChanged(const NMLISTVIEW* pNMLV, LRESULT* pResult)
{
    if ((pNMLV->uNewState & (LVIS_FOCUSED | LVIS_SELECTED)) && pNMLV->iItem != m_job.m_nSelPoint) {
        m_job.m_nSelPoint = pNMLV->iItem;
        m_wndPreview.DrawLayout(&m_job);
    }
    *pResult = 0;
}

void CMainDlg::OnOptimize()
{
    CWaitCursor wait;
    const double dBefore = JobTravel(m_job);
    m_job.OptimizeOrder();
    // The saving is the loaded file's; with no file there is none to show.
    if (!m_strLoadedPath.empty()) {
        m_bOptimized = true;
        if (CWnd* pButton = GetDlgItem(IDC_OPTIMIZE))
            pButton->SetToolTip(FormatTravelChange(dBefore, JobTravel(m_job)));
    }
    FillToolList();
}

void CMainDlg::OnOK()
{
    // Enter never closes the window.
}

void CMainDlg::OnCancel()
{
    if (MessageBox("Sure?", "Exit confirmation:", MB_YESNOCANCEL) == IDYES)
        CDialog::OnCancel();
}

bool CMainDlg::LoadDrillFile(const CString& strPath)
{
    bool bLoaded = false;
    if (m_bReadAsFileStates) {
        bLoaded = LoadAsFileStates(strPath);
    } else {
        ReadResult result;
        {
            CWaitCursor wait;
            result = ReadDrillFile(m_job, strPath);
        }
        if (result == ReadResult::CannotOpen)
            MessageBox("Cannot open file", "ERROR:", MB_OK | MB_ICONSTOP);
        else if (result == ReadResult::ReadFailed || result == ReadResult::OutOfMemory)
            MessageBox("Cannot read file", "ERROR:", MB_OK | MB_ICONSTOP);
        bLoaded = result == ReadResult::Read;
    }
    if (!bLoaded)
        return false;
    // A new job: its holes in the file's order, no saving shown yet.
    m_strLoadedPath = strPath;
    m_bLoadedAsFileStates = m_bReadAsFileStates;
    m_bOptimized = false;
    m_dlgSave.SetPathName(OptimizedFileName(strPath));
    if (CWnd* pButton = GetDlgItem(IDC_OPTIMIZE))
        pButton->SetToolTip(CString());
    if (CMenu* pSysMenu = GetSystemMenu(false))
        pSysMenu->EnableMenuItem(IDM_SAVE_OPTIMIZED, MF_ENABLED);
    return true;
}

bool CMainDlg::LoadAsFileStates(const CString& strPath)
{
    // The command line's reading: the file's units, zeros and digits, the
    // companions of its export; slots and routes are no holes of the job.
    CReadOptions options;
    options.m_bFindCompanions = true;
    CExcellonReading reading;
    EExcellonResult result = EExcellonResult::Read;
    try {
        CWaitCursor wait;
        result = ReadExcellonFile(strPath, options, reading);
        if (result == EExcellonResult::Read) {
            reading.DropText();
            ToDrillData(reading, m_job); // built apart: the job changes only once it is whole
        }
    } catch (const std::bad_alloc&) {
        result = EExcellonResult::OutOfMemory; // the job is as it was
    }
    if (result != EExcellonResult::Read)
        MessageBox(DescribeReadFailure(strPath, result, reading), "ERROR:", MB_OK | MB_ICONSTOP);
    return result == EExcellonResult::Read;
}

void CMainDlg::InitFileEntries()
{
    CMenu* pSysMenu = GetSystemMenu(false);
    if (!pSysMenu)
        return;
    pSysMenu->AppendMenu(MF_SEPARATOR);
    pSysMenu->AppendMenu(MF_STRING, IDM_READ_AS_FILE_STATES, LoadResString(IDS_READ_AS_FILE_STATES));
    pSysMenu->CheckMenuItem(IDM_READ_AS_FILE_STATES, m_bReadAsFileStates ? MF_CHECKED : MF_UNCHECKED);
    // Until a file is loaded there is nothing to save.
    pSysMenu->AppendMenu(MF_STRING | MF_GRAYED, IDM_SAVE_OPTIMIZED, LoadResString(IDS_SAVE_OPTIMIZED));
}

bool CMainDlg::OnFileCommand(UINT nID)
{
    switch (nID & 0xFFF0) {
    case IDM_READ_AS_FILE_STATES:
        OnReadAsFileStates();
        return true;
    case IDM_SAVE_OPTIMIZED:
        OnSaveOptimized();
        return true;
    }
    return false;
}

void CMainDlg::OnReadAsFileStates()
{
    m_bReadAsFileStates = !m_bReadAsFileStates;
    if (CMenu* pSysMenu = GetSystemMenu(false))
        pSysMenu->CheckMenuItem(IDM_READ_AS_FILE_STATES, m_bReadAsFileStates ? MF_CHECKED : MF_UNCHECKED);
    WindowProfile().WriteInt(kSettingsSection, kReadAsFileStatesEntry, m_bReadAsFileStates ? 1 : 0);
    // The file shown is read again the way now chosen.
    if (!m_strLoadedPath.empty())
        OpenFile(m_strLoadedPath);
}

void CMainDlg::OnSaveOptimized()
{
    // Ctrl+S reaches here only through the entry, which is grayed until a
    // file is loaded; a command sent without it finds nothing to save.
    if (m_strLoadedPath.empty() || m_dlgSave.DoModal(this) != IDOK)
        return;
    std::string strError, strKept;
    bool bSaved = false;
    {
        CWaitCursor wait;
        bSaved = WriteBackFile(m_strLoadedPath, m_dlgSave.GetPathName(),
                               m_bLoadedAsFileStates ? EGeometry::File : EGeometry::Window,
                               m_bOptimized ? EHoleOrder::Greedy : EHoleOrder::File, strError, strKept);
    }
    if (!bSaved)
        MessageBox(strError, "ERROR:", MB_OK | MB_ICONSTOP);
    else if (m_bOptimized && !strKept.empty())
        // Their holes are written in the file's order, not the one shown.
        MessageBox(m_dlgSave.GetPathName() + " was written.\n" + strKept.substr(0, strKept.size() - 1), "Pertolan",
                   MB_OK | MB_ICONINFORMATION);
}
