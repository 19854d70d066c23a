#include "platform/qt/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/qt/DialogTemplate.h"

namespace {

std::optional<CFileDialog::Choice> RunQtChooser(const CFileDialog& dlg, QWidget* pOwner)
{
    QFileDialog chooser(pOwner);
    chooser.setAcceptMode(dlg.IsOpenDialog() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // AnyFile: a typed name of a missing file is accepted; the reader reports it.
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    chooser.setNameFilters(dlg.GetNameFilters());
    if (dlg.GetFilterIndex() >= 1 && dlg.GetFilterIndex() <= dlg.GetNameFilters().size())
        chooser.selectNameFilter(dlg.GetNameFilters().at(dlg.GetFilterIndex() - 1));
    if (!dlg.GetPathName().isEmpty()) {
        const QFileInfo last(dlg.GetPathName());
        chooser.setDirectory(last.absolutePath());
        chooser.selectFile(last.fileName());
    }
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    // The chooser answers with the name it shows, or the whole filter where
    // it shows that.
    const QString selected = chooser.selectedNameFilter();
    int nIndex = dlg.GetFilterNames().indexOf(selected) + 1;
    if (nIndex == 0)
        nIndex = dlg.GetNameFilters().indexOf(selected) + 1;
    return CFileDialog::Choice{chooser.selectedFiles().first(), nIndex > 0 ? nIndex : dlg.GetFilterIndex()};
}

} // namespace

CFileDialog::CFileDialog(bool bOpenFileDialog, const QString& strFilter)
    : m_bOpenFileDialog(bOpenFileDialog), m_runner(RunQtChooser)
{
    // "Name|patterns|Name|patterns||": pairs up to the empty name.
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern.trimmed() == QLatin1String("*.*"))
                pattern = QStringLiteral("*"); // every file, also one without a dot
        m_filterNames << parts[i];
        m_nameFilters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
}

int CFileDialog::DoModal(QWidget* pOwner)
{
    const std::optional<Choice> choice = m_runner(*this, pOwner ? pOwner : QApplication::activeWindow());
    if (!choice)
        return IDCANCEL;
    m_strPathName = choice->strPathName;
    m_nFilterIndex = choice->nFilterIndex;
    return IDOK;
}
