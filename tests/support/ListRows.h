// A list control's rows as a test reads them, and a click on one of them.
#pragma once

#include <vector>

#include <QStringList>

#include "platform/window/ListCtrl.h"

// The texts of a list's rows, "first|second" each.
QStringList RowTexts(const CListCtrl& list);
std::vector<int> SelectedRows(const CListCtrl& list);

// A mouse click on a row's first column, scrolled into view first.
void ClickRow(CListCtrl& list, int nRow, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
