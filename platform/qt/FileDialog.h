// The Qt side of CFileDialog: the filter's entries as Qt's name filters.
#pragma once

#include <QStringList>

#include "platform/window/FileDialog.h"

// "All files (*.*) (*)": Qt takes the patterns from the last parentheses
// ("*" for "*.*", so that a name without a dot is listed too) and the
// chooser shows only the name.
QStringList QtNameFilters(const CFileDialog& dlg);
