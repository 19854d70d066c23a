#include "platform/window/FileDialog.h"

#include "platform/window/WinApp.h"

namespace {

// The filter string's parts between '|'.
std::vector<CString> SplitAtBars(const CString& str)
{
    std::vector<CString> parts(1);
    for (char c : str) {
        if (c == '|')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

} // namespace

CFileDialog::CFileDialog(bool bOpenFileDialog, const CString& strFilter, const CString& strDefExt)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(strDefExt), m_runner(RunFileChooser)
{
    // "Name|patterns|Name|patterns||": pairs up to the empty name.
    const std::vector<CString> parts = SplitAtBars(strFilter);
    for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        m_filterNames.push_back(parts[i]);
        m_filterPatterns.push_back(parts[i + 1]);
    }
}

int CFileDialog::DoModal(CWnd* pOwner)
{
    if (!pOwner && AfxGetApp())
        pOwner = AfxGetApp()->m_pMainWnd;
    const std::optional<Choice> choice = m_runner(*this, pOwner);
    if (!choice)
        return IDCANCEL;
    m_strPathName = choice->strPathName;
    m_nFilterIndex = choice->nFilterIndex;
    return IDOK;
}
