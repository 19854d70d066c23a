// CFileDialog: the file chooser as one object that lives as long as its owner
// and remembers the file and the filter entry chosen last, so that each
// browse opens where the last one ended. It takes the Win32 filter string
// ("Name|pattern|...||") and uses the platform's native chooser where Qt has
// one. The chooser can be replaced by a runner (tests answer it that way:
// native choosers cannot be driven).
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

class CFileDialog
{
public:
    struct Choice {
        QString strPathName;
        int nFilterIndex; // 1-based, as Win32 counts the filter entries
    };
    // Shows a chooser for dlg over pOwner; nothing when it was cancelled.
    using Runner = std::function<std::optional<Choice>(const CFileDialog& dlg, QWidget* pOwner)>;

    CFileDialog(bool bOpenFileDialog, const QString& strFilter);

    // Runs the chooser over pOwner, or over the active window when none is
    // given. IDOK with a chosen file, else IDCANCEL and nothing changes.
    int DoModal(QWidget* pOwner = nullptr);

    QString GetPathName() const { return m_strPathName; }
    int GetFilterIndex() const { return m_nFilterIndex; }
    bool IsOpenDialog() const { return m_bOpenFileDialog; }

    // The filter entries as Qt name filters, "All files (*.*) (*)": Qt takes
    // the patterns from the last parentheses ("*" for "*.*", so that a name
    // without a dot is listed too) and the chooser shows only the name.
    const QStringList& GetNameFilters() const { return m_nameFilters; }
    const QStringList& GetFilterNames() const { return m_filterNames; }

    // Takes a file chosen elsewhere (a command-line argument, a drop) as if
    // it had been chosen here.
    void SetPathName(const QString& strPathName) { m_strPathName = strPathName; }

    void SetRunner(Runner runner) { m_runner = std::move(runner); }

private:
    bool m_bOpenFileDialog;
    QStringList m_filterNames;
    QStringList m_nameFilters;
    QString m_strPathName;
    int m_nFilterIndex = 1;
    Runner m_runner;
};
