#include "platform/qt/ListCtrl.h"

#include <vector>

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QStyle>

#include "platform/qt/DialogTemplate.h"

// The rows of a CListCtrl: either rows inserted one by one with their texts
// (a few tools), or a count and a text function (the holes of a tool).
class CListModel : public QAbstractTableModel
{
public:
    struct Column {
        QString strHeading;
        Qt::Alignment alignment;
    };

    std::vector<Column> m_columns;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : (m_fnText ? m_nSourceCount : int(m_rows.size()));
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (role == Qt::DisplayRole)
            return Text(index.row(), index.column());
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

    QString Text(int nRow, int nCol) const
    {
        if (nRow < 0 || nRow >= rowCount() || nCol < 0)
            return QString();
        if (m_fnText)
            return QString::fromStdString(m_fnText(nRow, nCol));
        const std::vector<QString>& row = m_rows[size_t(nRow)];
        return size_t(nCol) < row.size() ? row[size_t(nCol)] : QString();
    }

    void InsertColumn(int nCol, const Column& column)
    {
        beginInsertColumns(QModelIndex(), nCol, nCol);
        m_columns.insert(m_columns.begin() + nCol, column);
        endInsertColumns();
    }

    void InsertRow(int nRow, const QString& strText)
    {
        if (m_fnText)
            Clear();
        beginInsertRows(QModelIndex(), nRow, nRow);
        m_rows.insert(m_rows.begin() + nRow, std::vector<QString>{strText});
        endInsertRows();
    }

    bool SetText(int nRow, int nCol, const QString& strText)
    {
        if (m_fnText || nRow < 0 || nRow >= int(m_rows.size()) || nCol < 0)
            return false;
        std::vector<QString>& row = m_rows[size_t(nRow)];
        if (row.size() <= size_t(nCol))
            row.resize(size_t(nCol) + 1);
        row[size_t(nCol)] = strText;
        emit dataChanged(index(nRow, nCol), index(nRow, nCol));
        return true;
    }

    void SetSource(int nCount, CListCtrl::ItemTextFn fnText)
    {
        beginResetModel();
        m_rows.clear();
        m_nSourceCount = nCount;
        m_fnText = std::move(fnText);
        endResetModel();
    }

    void Clear() { SetSource(0, nullptr); }

private:
    std::vector<std::vector<QString>> m_rows;
    int m_nSourceCount = 0;
    CListCtrl::ItemTextFn m_fnText;
};

CListCtrl::CListCtrl(QWidget* pParent) : QTableView(pParent), m_pModel(new CListModel)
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
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &CListCtrl::OnCurrentChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CListCtrl::OnSelectionChanged);
}

CListCtrl::~CListCtrl() = default;

void CListCtrl::SetStyle(uint32_t dwStyle)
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

void CListCtrl::SetExtendedStyle(uint32_t dwExStyle)
{
    m_dwExStyle = dwExStyle;
    setSelectionBehavior((dwExStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                            : QAbstractItemView::SelectItems);
}

int CListCtrl::InsertColumn(int nCol, const QString& strHeading, int nFormat, int nWidth)
{
    nCol = qBound(0, nCol, int(m_pModel->m_columns.size()));
    const Qt::Alignment align = (nFormat == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    m_pModel->InsertColumn(nCol, {strHeading, align});
    if (nWidth >= 0)
        horizontalHeader()->resizeSection(nCol, nWidth);
    return nCol;
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    return horizontalHeader()->sectionSize(nCol);
}

int CListCtrl::InsertItem(int nItem, const QString& strText)
{
    m_bRebuilding = true;
    nItem = qBound(0, nItem, m_pModel->rowCount());
    m_pModel->InsertRow(nItem, strText);
    m_bRebuilding = false;
    return nItem;
}

bool CListCtrl::SetItemText(int nItem, int nSubItem, const QString& strText)
{
    m_bRebuilding = true;
    const bool bDone = m_pModel->SetText(nItem, nSubItem, strText);
    m_bRebuilding = false;
    return bDone;
}

QString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    return m_pModel->Text(nItem, nSubItem);
}

void CListCtrl::SetItemSource(int nCount, ItemTextFn fnText)
{
    m_bRebuilding = true;
    m_pModel->SetSource(nCount, std::move(fnText));
    m_nSelectionMark = -1;
    m_bRebuilding = false;
}

bool CListCtrl::DeleteAllItems()
{
    m_bRebuilding = true;
    m_pModel->Clear();
    selectionModel()->clear();
    m_nSelectionMark = -1;
    // An empty list has nothing to scroll: rows inserted next start at the top.
    scrollToTop();
    m_bRebuilding = false;
    return true;
}

int CListCtrl::GetItemCount() const
{
    return m_pModel->rowCount();
}

unsigned CListCtrl::GetItemState(int nItem) const
{
    if (nItem < 0 || nItem >= m_pModel->rowCount())
        return 0;
    unsigned uState = 0;
    if (selectionModel()->currentIndex().isValid() && selectionModel()->currentIndex().row() == nItem)
        uState |= LVIS_FOCUSED;
    if (selectionModel()->isRowSelected(nItem, QModelIndex()) ||
        selectionModel()->isSelected(m_pModel->index(nItem, 0)))
        uState |= LVIS_SELECTED;
    return uState;
}

QRect CListCtrl::GetClientRect() const
{
    return QRect(QPoint(0, 0), contentsRect().size());
}

int CListCtrl::GetVScrollBarWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

void CListCtrl::focusInEvent(QFocusEvent* pEvent)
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

QModelIndex CListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The table view goes to the first or last row only with Ctrl; the
    // selection still follows the key's own modifiers.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void CListCtrl::changeEvent(QEvent* pEvent)
{
    QTableView::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange)
        UpdateRowHeight();
}

void CListCtrl::UpdateRowHeight()
{
    // A list-view row is one line of the list's font with a little air.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
}

void CListCtrl::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_bRebuilding || current.row() == previous.row())
        return;
    if (previous.isValid())
        Notify(previous.row());
    if (current.isValid())
        Notify(current.row());
    UpdateSelectionMark();
}

void CListCtrl::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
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

void CListCtrl::UpdateSelectionMark()
{
    // The mark follows the row the user selected, not the focus alone: the
    // focus also moves to the first row when the list is tabbed into.
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && (GetItemState(current.row()) & LVIS_SELECTED))
        m_nSelectionMark = current.row();
}

void CListCtrl::Notify(int nItem)
{
    emit itemChanged(NMLISTVIEW{nItem, GetItemState(nItem)});
}
