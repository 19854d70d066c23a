// CListCtrl: a report-mode list view as the window uses it: columns, rows
// and their sub-item, delete all, the selection mark, and item-changed
// notifications with the row's new state bits (to the dialog's OnNotify).
// The rows are kept here, not in the window system: either rows inserted
// one by one with their texts (a few tools), or a count and a function that
// formats a row's text only when the row is shown (the holes of a tool,
// perhaps a million). Changing rows raises no item-changed notification.
#pragma once

#include <functional>
#include <vector>

#include "platform/window/Wnd.h"

// The rows of a list.
class CListRows
{
public:
    // Text of one cell: (row, sub-item) -> text.
    using ItemTextFn = std::function<CString(int nItem, int nSubItem)>;

    int Count() const { return m_fnText ? m_nSourceCount : int(m_rows.size()); }
    // Whether the rows are a count and a function.
    bool IsSource() const { return bool(m_fnText); }
    // Empty for a cell that does not exist.
    CString Text(int nItem, int nSubItem) const;
    // Inserts a row before nItem (appended past the end); returns its index.
    // Rows of a function are dropped first.
    int Insert(int nItem, const CString& strText);
    bool SetText(int nItem, int nSubItem, const CString& strText);
    void SetSource(int nCount, ItemTextFn fnText);
    void Clear() { SetSource(0, nullptr); }

private:
    std::vector<std::vector<CString>> m_rows;
    int m_nSourceCount = 0;
    ItemTextFn m_fnText;
};

class CListCtrl : public CWnd
{
public:
    using ItemTextFn = CListRows::ItemTextFn;

    CListCtrl();
    ~CListCtrl() override;

    // A list of its own, for a window that is not made from a template: the
    // LVS_ styles, in pixels, with the control identifier. Without a parent,
    // a top-level window (the Qt side only; tests use it).
    bool Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID);

    // LVS_EX_FULLROWSELECT: a click selects the whole row.
    DWORD SetExtendedStyle(DWORD dwExStyle);
    DWORD GetExtendedStyle() const;

    // Appends or inserts a column: LVCFMT_LEFT or LVCFMT_RIGHT, nWidth in
    // pixels. Returns its index.
    int InsertColumn(int nCol, const CString& strHeading, int nFormat, int nWidth);
    int GetColumnWidth(int nCol) const;

    int InsertItem(int nItem, const CString& strText);
    bool SetItemText(int nItem, int nSubItem, const CString& strText);
    CString GetItemText(int nItem, int nSubItem) const { return m_rows.Text(nItem, nSubItem); }
    int GetItemCount() const { return m_rows.Count(); }

    // Replaces every row by nCount rows whose texts fnText gives when shown.
    // fnText must stay callable for as long as the rows stay.
    void SetItemSource(int nCount, ItemTextFn fnText);

    // Removes every row: no row is selected or focused, the selection mark
    // is -1 and the list is scrolled to its top.
    bool DeleteAllItems();

    // The row the user selected last, -1 for none.
    int GetSelectionMark() const;

    // LVIS_FOCUSED and LVIS_SELECTED of a row.
    UINT GetItemState(int nItem, UINT nMask = LVIS_FOCUSED | LVIS_SELECTED) const;

    const CListRows& Rows() const { return m_rows; }

private:
    friend struct WindowDispatch;

    CListRows m_rows;
    DWORD m_dwExStyle = 0;
};
