// CListCtrl: a report-mode list view as the window uses it, on Qt's
// model/view. It exists so that the window can keep the list-view contract it
// is written against (insert a row and its sub-item, delete all rows, the
// selection mark, item-changed notifications with the row's new state bits)
// while the rows are not widgets: a list of a million holes is a count and a
// function that formats a row's text only when the row is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QTableView>

class QItemSelection;
class CListModel;

// Column alignment.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;

// Item state bits.
constexpr unsigned LVIS_FOCUSED = 0x1;
constexpr unsigned LVIS_SELECTED = 0x2;

// Extended style: a click selects the whole row, not only its first column.
constexpr uint32_t LVS_EX_FULLROWSELECT = 0x20;

// What an item-changed notification carries: the row and its state after the
// change (LVIS_FOCUSED, LVIS_SELECTED).
struct NMLISTVIEW {
    int iItem;
    unsigned uNewState;
};

using LRESULT = long;

class CListCtrl : public QTableView
{
    Q_OBJECT

public:
    // Text of one cell, made when the row is shown: (row, sub-item) -> text.
    using ItemTextFn = std::function<std::string(int nItem, int nSubItem)>;

    explicit CListCtrl(QWidget* pParent = nullptr);
    ~CListCtrl() override;

    // The template's LVS_ styles: single selection, the selection kept visible
    // without the focus, headers that ignore clicks, WS_BORDER's frame.
    void SetStyle(uint32_t dwStyle);
    void SetExtendedStyle(uint32_t dwExStyle);
    uint32_t GetExtendedStyle() const { return m_dwExStyle; }

    // Appends or inserts a column; nWidth in pixels. Returns its index.
    int InsertColumn(int nCol, const QString& strHeading, int nFormat, int nWidth);
    int GetColumnWidth(int nCol) const;

    // Inserts a row whose first column shows strText; returns its index.
    int InsertItem(int nItem, const QString& strText);
    bool SetItemText(int nItem, int nSubItem, const QString& strText);
    QString GetItemText(int nItem, int nSubItem) const;

    // Replaces every row by nCount rows whose texts fnText gives when shown.
    // fnText must stay callable for as long as the rows stay.
    void SetItemSource(int nCount, ItemTextFn fnText);

    // Removes every row: no row is selected or focused, the selection mark is
    // -1 and the list is scrolled to its top afterwards. Raises no
    // item-changed notification.
    bool DeleteAllItems();
    int GetItemCount() const;

    // The row the user selected last, -1 for none.
    int GetSelectionMark() const { return m_nSelectionMark; }

    // LVIS_FOCUSED and LVIS_SELECTED of a row.
    unsigned GetItemState(int nItem) const;

    // The client area in pixels: the list inside its border.
    QRect GetClientRect() const;

    // The width of a vertical scroll bar in pixels.
    int GetVScrollBarWidth() const;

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
    uint32_t m_dwExStyle = 0;
    int m_nSelectionMark = -1;
    bool m_bRebuilding = false; // rows or focus are being changed by the program, not the user
};
