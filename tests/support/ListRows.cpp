#include "tests/support/ListRows.h"

#include <QTest>

QStringList RowTexts(const CListCtrl& list)
{
    QStringList rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows << list.GetItemText(i, 0) + QLatin1Char('|') + list.GetItemText(i, 1);
    return rows;
}

std::vector<int> SelectedRows(const CListCtrl& list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemState(i) & LVIS_SELECTED)
            rows.push_back(i);
    return rows;
}

void ClickRow(CListCtrl& list, int nRow, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = list.model()->index(nRow, 0);
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualRect(index).center());
}
