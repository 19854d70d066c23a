#include "platform/window/ListCtrl.h"

CString CListRows::Text(int nItem, int nSubItem) const
{
    if (nItem < 0 || nItem >= Count() || nSubItem < 0)
        return CString();
    if (m_fnText)
        return m_fnText(nItem, nSubItem);
    const std::vector<CString>& row = m_rows[size_t(nItem)];
    return size_t(nSubItem) < row.size() ? row[size_t(nSubItem)] : CString();
}

int CListRows::Insert(int nItem, const CString& strText)
{
    if (m_fnText)
        Clear();
    if (nItem < 0)
        nItem = 0;
    if (nItem > int(m_rows.size()))
        nItem = int(m_rows.size());
    m_rows.insert(m_rows.begin() + nItem, std::vector<CString>{strText});
    return nItem;
}

bool CListRows::SetText(int nItem, int nSubItem, const CString& strText)
{
    if (m_fnText || nItem < 0 || nItem >= int(m_rows.size()) || nSubItem < 0)
        return false;
    std::vector<CString>& row = m_rows[size_t(nItem)];
    if (row.size() <= size_t(nSubItem))
        row.resize(size_t(nSubItem) + 1);
    row[size_t(nSubItem)] = strText;
    return true;
}

void CListRows::SetSource(int nCount, ItemTextFn fnText)
{
    m_rows.clear();
    m_nSourceCount = nCount;
    m_fnText = std::move(fnText);
}
