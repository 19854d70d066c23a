#include "tests/support/ListRows.h"

#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include "platform/qt/QtWindow.h"

QStringList RowTexts(const CListCtrl& list)
{
    QStringList rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows << QString::fromStdString(list.GetItemText(i, 0) + '|' + list.GetItemText(i, 1));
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
    auto* pView = qobject_cast<QTableView*>(QtWidget(list));
    ASSERT_NE(pView, nullptr);
    const QModelIndex index = pView->model()->index(nRow, 0);
    pView->scrollTo(index);
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, modifiers, pView->visualRect(index).center());
}
