// The Qt side of CListCtrl: a report-mode list view on Qt's model/view,
// whose rows are those its CListCtrl keeps (a count and a function formats
// only the rows shown), with the list view's selection mark and its
// item-changed notifications carrying the row's new state bits.
#pragma once

#include <QTableView>

#include "platform/window/ListCtrl.h"

class QItemSelection;
class CListModel;

class CQtListView : public QTableView
{
    Q_OBJECT

public:
    explicit CQtListView(QWidget* pParent = nullptr);
    ~CQtListView() override;

    // The rows shown are pList's; nullptr shows none.
    void SetList(const CListCtrl* pList);

    // The template's LVS_ styles: single selection, the selection kept visible
    // without the focus, headers that ignore clicks, WS_BORDER's frame.
    void SetStyle(DWORD dwStyle);
    void SetExtendedStyle(DWORD dwExStyle);

    int InsertColumn(int nCol, const CString& strHeading, int nFormat, int nWidth);

    // The list's rows change inside fnChange: rows inserted, texts set, or
    // everything (bAll), which leaves no row selected, the mark at -1 and the
    // list at its top. No item-changed notification comes of it.
    void ChangeRows(bool bAll, const std::function<void()>& fnChange);
    // fnInsert inserts row nItem into the list's rows.
    void InsertRow(int nItem, const std::function<void()>& fnInsert);
    // A row's sub-item has a new text.
    void TextChanged(int nItem, int nSubItem);

    int GetSelectionMark() const { return m_nSelectionMark; }
    UINT GetItemState(int nItem) const;

signals:
    // A row's focus or selection changed through the user. Rows that change
    // together (a Shift-click range, select-all) are reported once, by the
    // range's last row, or by the current row where the range holds it: one
    // redraw per user action even over a million rows, and the row the user
    // acted on is the last one reported.
    void itemChanged(const NMLISTVIEW& nm);

protected:
    void changeEvent(QEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    // Home and End go to the first and the last row, not to the row's first
    // and last column: a list view's rows are its items.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void Notify(int nItem);
    void UpdateSelectionMark();
    void UpdateRowHeight();

    CListModel* m_pModel;
    int m_nSelectionMark = -1;
    bool m_bRebuilding = false; // rows or focus are being changed by the program, not the user
};
