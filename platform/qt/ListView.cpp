#include "platform/qt/ListView.h"

#include <vector>

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QStyle>

#include "platform/qt/QtWindow.h"
#include "platform/window/WindowDispatch.h"

// The columns of a list view, and its rows as its CListCtrl keeps them.
class CListModel : public QAbstractTableModel
{
public:
    struct Column {
        QString strHeading;
        Qt::Alignment alignment;
    };

    std::vector<Column> m_columns;
    const CListCtrl* m_pList = nullptr;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_pList ? 0 : m_pList->GetItemCount();
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !m_pList)
            return QVariant();
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_pList->GetItemText(index.row(), index.column()));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_columns[size_t(index.column())].alignment);
        return QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_columns[size_t(section)].strHeading;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_columns[size_t(section)].alignment);
        return QVariant();
    }

    void InsertColumn(int nCol, const Column& column)
    {
        beginInsertColumns(QModelIndex(), nCol, nCol);
        m_columns.insert(m_columns.begin() + nCol, column);
        endInsertColumns();
    }

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsert(int nRow) { beginInsertRows(QModelIndex(), nRow, nRow); }
    void EndInsert() { endInsertRows(); }
    void Changed(int nRow, int nCol) { emit dataChanged(index(nRow, nCol), index(nRow, nCol)); }
};

CQtListView::CQtListView(QWidget* pParent) : QTableView(pParent), m_pModel(new CListModel)
{
    m_pModel->setParent(this);
    setModel(m_pModel);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false); // Tab moves to the next control, as in a dialog
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    UpdateRowHeight();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &CQtListView::OnCurrentChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CQtListView::OnSelectionChanged);
}

CQtListView::~CQtListView() = default;

void CQtListView::SetList(const CListCtrl* pList)
{
    ChangeRows(true, [&] { m_pModel->m_pList = pList; });
}

void CQtListView::SetStyle(DWORD dwStyle)
{
    setSelectionMode((dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                               : QAbstractItemView::ExtendedSelection);
    horizontalHeader()->setVisible((dwStyle & LVS_REPORT) != 0);
    horizontalHeader()->setSectionsClickable((dwStyle & LVS_NOSORTHEADER) == 0);
    if (dwStyle & LVS_SHOWSELALWAYS) {
        QPalette pal = palette();
        for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
            pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
        setPalette(pal);
    }
    if (dwStyle & WS_BORDER) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void CQtListView::SetExtendedStyle(DWORD dwExStyle)
{
    setSelectionBehavior((dwExStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                            : QAbstractItemView::SelectItems);
}

int CQtListView::InsertColumn(int nCol, const CString& strHeading, int nFormat, int nWidth)
{
    nCol = qBound(0, nCol, int(m_pModel->m_columns.size()));
    const Qt::Alignment align = (nFormat == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    m_pModel->InsertColumn(nCol, {QString::fromStdString(strHeading), align});
    if (nWidth >= 0)
        horizontalHeader()->resizeSection(nCol, nWidth);
    return nCol;
}

void CQtListView::ChangeRows(bool bAll, const std::function<void()>& fnChange)
{
    m_bRebuilding = true;
    if (bAll)
        m_pModel->BeginReset();
    fnChange();
    if (bAll) {
        m_pModel->EndReset();
        selectionModel()->clear();
        m_nSelectionMark = -1;
        // An empty list has nothing to scroll: rows inserted next start at the top.
        scrollToTop();
    }
    m_bRebuilding = false;
}

void CQtListView::InsertRow(int nItem, const std::function<void()>& fnInsert)
{
    m_bRebuilding = true;
    m_pModel->BeginInsert(nItem);
    fnInsert();
    m_pModel->EndInsert();
    m_bRebuilding = false;
}

void CQtListView::TextChanged(int nItem, int nSubItem)
{
    m_pModel->Changed(nItem, nSubItem);
}

UINT CQtListView::GetItemState(int nItem) const
{
    if (nItem < 0 || nItem >= m_pModel->rowCount())
        return 0;
    UINT uState = 0;
    if (selectionModel()->currentIndex().isValid() && selectionModel()->currentIndex().row() == nItem)
        uState |= LVIS_FOCUSED;
    if (selectionModel()->isRowSelected(nItem, QModelIndex()) ||
        selectionModel()->isSelected(m_pModel->index(nItem, 0)))
        uState |= LVIS_SELECTED;
    return uState;
}

void CQtListView::focusInEvent(QFocusEvent* pEvent)
{
    // Qt gives the first row the focus when the list is tabbed into; a list
    // view does not, so taking the focus changes no row and tells nothing.
    const bool bHadCurrent = currentIndex().isValid();
    m_bRebuilding = true;
    QTableView::focusInEvent(pEvent);
    if (!bHadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_bRebuilding = false;
}

QModelIndex CQtListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The table view goes to the first or last row only with Ctrl; the
    // selection still follows the key's own modifiers.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void CQtListView::changeEvent(QEvent* pEvent)
{
    QTableView::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange)
        UpdateRowHeight();
}

void CQtListView::UpdateRowHeight()
{
    // A list-view row is one line of the list's font with a little air.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
}

void CQtListView::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_bRebuilding || current.row() == previous.row())
        return;
    if (previous.isValid())
        Notify(previous.row());
    if (current.isValid())
        Notify(current.row());
    UpdateSelectionMark();
}

void CQtListView::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_bRebuilding)
        return;
    // Each range is reported by its last row, except the range that holds
    // the current row: that row, the one the user acted on, is reported last
    // of all, as a list view reports the focused row after a range. So a
    // range grown upwards ends on the clicked row, not on the range's end.
    const int nCurrent = currentIndex().isValid() ? currentIndex().row() : -1;
    bool bCurrentChanged = false;
    for (const QItemSelection* pRanges : {&deselected, &selected}) {
        for (const QItemSelectionRange& range : *pRanges) {
            if (range.top() <= nCurrent && nCurrent <= range.bottom())
                bCurrentChanged = true;
            else
                Notify(range.bottom());
        }
    }
    if (bCurrentChanged)
        Notify(nCurrent);
    UpdateSelectionMark();
}

void CQtListView::UpdateSelectionMark()
{
    // The mark follows the row the user selected, not the focus alone: the
    // focus also moves to the first row when the list is tabbed into.
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && (GetItemState(current.row()) & LVIS_SELECTED))
        m_nSelectionMark = current.row();
}

void CQtListView::Notify(int nItem)
{
    emit itemChanged(NMLISTVIEW{nItem, GetItemState(nItem)});
}

// ---- CListCtrl on the view -------------------------------------------------

namespace {

CQtListView* ViewOf(const CListCtrl& list)
{
    return qobject_cast<CQtListView*>(QtWidget(list));
}

} // namespace

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl()
{
    if (CQtListView* pView = ViewOf(*this))
        pView->SetList(nullptr);
}

bool CListCtrl::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    auto* pView = new CQtListView(pParentWnd ? QtWidget(*pParentWnd) : nullptr);
    pView->setProperty("controlId", int(nID));
    pView->SetStyle(dwStyle);
    pView->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    AttachWidget(*this, pView, !pParentWnd);
    pView->SetList(this);
    pView->setVisible((dwStyle & WS_VISIBLE) != 0);
    return true;
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwExStyle)
{
    const DWORD dwBefore = m_dwExStyle;
    m_dwExStyle = dwExStyle;
    if (CQtListView* pView = ViewOf(*this))
        pView->SetExtendedStyle(dwExStyle);
    return dwBefore;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return m_dwExStyle;
}

int CListCtrl::InsertColumn(int nCol, const CString& strHeading, int nFormat, int nWidth)
{
    CQtListView* pView = ViewOf(*this);
    return pView ? pView->InsertColumn(nCol, strHeading, nFormat, nWidth) : -1;
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    const CQtListView* pView = ViewOf(*this);
    return pView ? pView->horizontalHeader()->sectionSize(nCol) : 0;
}

int CListCtrl::InsertItem(int nItem, const CString& strText)
{
    CQtListView* pView = ViewOf(*this);
    if (!pView)
        return m_rows.Insert(nItem, strText);
    if (m_rows.IsSource())
        pView->ChangeRows(true, [&] { m_rows.Clear(); }); // a function's rows go first, all at once
    const int nAt = qBound(0, nItem, m_rows.Count());
    pView->InsertRow(nAt, [&] { m_rows.Insert(nAt, strText); });
    return nAt;
}

bool CListCtrl::SetItemText(int nItem, int nSubItem, const CString& strText)
{
    if (!m_rows.SetText(nItem, nSubItem, strText))
        return false;
    if (CQtListView* pView = ViewOf(*this))
        pView->TextChanged(nItem, nSubItem);
    return true;
}

void CListCtrl::SetItemSource(int nCount, ItemTextFn fnText)
{
    if (CQtListView* pView = ViewOf(*this))
        pView->ChangeRows(true, [&] { m_rows.SetSource(nCount, std::move(fnText)); });
    else
        m_rows.SetSource(nCount, std::move(fnText));
}

bool CListCtrl::DeleteAllItems()
{
    if (CQtListView* pView = ViewOf(*this))
        pView->ChangeRows(true, [&] { m_rows.Clear(); });
    else
        m_rows.Clear();
    return true;
}

int CListCtrl::GetSelectionMark() const
{
    const CQtListView* pView = ViewOf(*this);
    return pView ? pView->GetSelectionMark() : -1;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    const CQtListView* pView = ViewOf(*this);
    return pView ? pView->GetItemState(nItem) & nMask : 0;
}
