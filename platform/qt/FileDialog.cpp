#include "platform/qt/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/qt/QtWindow.h"

QStringList QtNameFilters(const CFileDialog& dlg)
{
    QStringList filters;
    for (size_t i = 0; i < dlg.GetFilterNames().size(); ++i) {
        QStringList patterns = QString::fromStdString(dlg.GetFilterPatterns()[i]).split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern.trimmed() == QLatin1String("*.*"))
                pattern = QStringLiteral("*"); // every file, also one without a dot
        filters << QString::fromStdString(dlg.GetFilterNames()[i]) + QStringLiteral(" (") +
                       patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

std::optional<CFileDialog::Choice> RunFileChooser(const CFileDialog& dlg, CWnd* pOwner)
{
    QWidget* pParent = pOwner ? QtWidget(*pOwner) : nullptr;
    QFileDialog chooser(pParent ? pParent : QApplication::activeWindow());
    chooser.setAcceptMode(dlg.IsOpenDialog() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // AnyFile: a typed name of a missing file is accepted; the reader reports it.
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    if (!dlg.IsOpenDialog())
        chooser.setDefaultSuffix(QString::fromStdString(dlg.GetDefExt()));
    const QStringList nameFilters = QtNameFilters(dlg);
    chooser.setNameFilters(nameFilters);
    if (dlg.GetFilterIndex() >= 1 && dlg.GetFilterIndex() <= nameFilters.size())
        chooser.selectNameFilter(nameFilters.at(dlg.GetFilterIndex() - 1));
    if (!dlg.GetPathName().empty()) {
        const QFileInfo last(QString::fromStdString(dlg.GetPathName()));
        chooser.setDirectory(last.absolutePath());
        chooser.selectFile(last.fileName());
    }
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    // The chooser answers with the name it shows, or the whole filter where
    // it shows that.
    const QString selected = chooser.selectedNameFilter();
    int nIndex = 0;
    for (size_t i = 0; i < dlg.GetFilterNames().size() && nIndex == 0; ++i)
        if (selected == QString::fromStdString(dlg.GetFilterNames()[i]) || selected == nameFilters.at(int(i)))
            nIndex = int(i) + 1;
    return CFileDialog::Choice{chooser.selectedFiles().first().toStdString(),
                               nIndex > 0 ? nIndex : dlg.GetFilterIndex()};
}

CString FullPathName(const CString& strPath)
{
    return QFileInfo(QString::fromStdString(strPath)).absoluteFilePath().toStdString();
}
