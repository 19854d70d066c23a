#include "WindowSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTest>

int CountPixels(const CPreviewCtrl& preview, COLORREF colour)
{
    const CBitmap& bitmap = preview.Buffer();
    int nCount = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            nCount += bitmap.GetPixel(x, y) == colour;
    return nCount;
}

namespace {

std::unique_ptr<CMainDlg> NewWindow(CWindowTest::Settings settings)
{
    if (settings == CWindowTest::ForgetSettings) {
        QSettings stored("Pertolan", "Pertolan");
        stored.clear();
        stored.sync();
    }
    return std::make_unique<CMainDlg>();
}

} // namespace

CWindowTest::CWindowTest(Settings settings) : m_pDlg(NewWindow(settings))
{
    m_pDlg->m_dlgOpen.SetRunner([this](const CFileDialog& dlg, CWnd*) -> std::optional<CFileDialog::Choice> {
        QStringList filterNames;
        for (const CString& strName : dlg.GetFilterNames())
            filterNames << Q(strName);
        m_chooserRuns.push_back({Q(dlg.GetPathName()), dlg.GetFilterIndex(), filterNames});
        if (m_choices.empty()) {
            ADD_FAILURE() << "the chooser ran without an answer";
            return std::nullopt;
        }
        const QString path = m_choices.front().value_or(QString());
        m_choices.pop_front();
        if (path.isEmpty())
            return std::nullopt; // cancelled
        return CFileDialog::Choice{C(path), 2};
    });
    m_pDlg->Create();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window(*m_pDlg)));
}

CWindowTest::~CWindowTest()
{
    EXPECT_TRUE(m_answerer.m_unexpected.isEmpty()) << m_answerer.m_unexpected.join(", ").toStdString();
    EXPECT_EQ(m_answerer.Pending(), 0);
}

QString WriteTextFile(const QString& path, const char* szText)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(szText);
    return path;
}

QString CWindowTest::WriteFile(const QString& strName, const char* szText)
{
    return WriteTextFile(m_dir.filePath(strName), szText);
}

void CWindowTest::Browse(const std::optional<QString>& path)
{
    m_choices.push_back(path);
    ClickButton(IDC_BROWSE);
}

void CWindowTest::ClickButton(int nId)
{
    QWidget* pButton = Widget(m_pDlg->GetDlgItem(nId));
    ASSERT_NE(pButton, nullptr);
    QTest::mouseClick(pButton, Qt::LeftButton);
}
