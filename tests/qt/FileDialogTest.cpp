// The file-open chooser: the filter string as entries, and the Qt chooser
// itself taking a typed name and opening on the last file and filter.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/qt/FileDialog.h"
#include "tests/support/ModalAnswerer.h"

namespace {

const char kFilter[] = "All files (*.*)|*.*|Drill files (*.drl)|*.drl||";

TEST(FileDialog, FilterEntriesWithEveryFileForStarDotStar)
{
    const CFileDialog dlg(true, kFilter);
    EXPECT_EQ(dlg.GetFilterNames(), std::vector<CString>({"All files (*.*)", "Drill files (*.drl)"}));
    EXPECT_EQ(dlg.GetFilterPatterns(), std::vector<CString>({"*.*", "*.drl"}));
    // Qt reads the patterns from the last parentheses and shows only the name.
    EXPECT_EQ(QtNameFilters(dlg), QStringList({"All files (*.*) (*)", "Drill files (*.drl) (*.drl)"}));
    EXPECT_EQ(dlg.GetFilterIndex(), 1);
    EXPECT_TRUE(dlg.GetPathName().empty());
}

QStringList ComboTexts(QFileDialog& chooser)
{
    QStringList texts;
    if (auto* pCombo = chooser.findChild<QComboBox*>("fileTypeCombo"))
        for (int i = 0; i < pCombo->count(); ++i)
            texts << pCombo->itemText(i);
    return texts;
}

// The Qt chooser itself (offscreen has no native one): a typed name of a
// missing file is taken, and the next run opens on that file and filter.
TEST(FileDialog, QtChooserTakesTypedMissingNameAndRemembers)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("typed-but-missing.drl");
    CFileDialog dlg(true, kFilter);
    CModalAnswerer answerer;
    QStringList shown;
    QString firstFilter, secondFilter, secondDir;
    bool listsNoDot = false;
    QFile noDot(dir.filePath("nodot"));
    ASSERT_TRUE(noDot.open(QIODevice::WriteOnly));
    noDot.close();
    answerer.ExpectModal([&](QWidget* pModal) {
        auto* pChooser = qobject_cast<QFileDialog*>(pModal);
        ASSERT_NE(pChooser, nullptr);
        shown = ComboTexts(*pChooser);
        firstFilter = pChooser->selectedNameFilter();
        // "All files" lists a name without a dot too.
        pChooser->setDirectory(dir.path());
        auto* pView = pChooser->findChild<QAbstractItemView*>("listView");
        ASSERT_NE(pView, nullptr);
        listsNoDot = QTest::qWaitFor([&] {
            const QModelIndex root = pView->rootIndex();
            for (int i = 0; i < pView->model()->rowCount(root); ++i)
                if (pView->model()->index(i, 0, root).data().toString() == "nodot")
                    return true;
            return false;
        });
        pChooser->selectNameFilter(QtNameFilters(dlg).at(1));
        // Typed as a user types it, into the name field.
        auto* pName = pChooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(pName, nullptr);
        pName->clear();
        QTest::keyClicks(pName, QFileInfo(missing).fileName());
        static_cast<QDialog*>(pChooser)->accept(); // QFileDialog::accept, which checks the name
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(QString::fromStdString(dlg.GetPathName()), missing);
    EXPECT_EQ(dlg.GetFilterIndex(), 2);
    EXPECT_EQ(shown, QStringList({"All files (*.*)", "Drill files (*.drl)"}));
    EXPECT_EQ(firstFilter, "All files (*.*)");
    EXPECT_TRUE(listsNoDot);

    answerer.ExpectModal([&](QWidget* pModal) {
        auto* pChooser = qobject_cast<QFileDialog*>(pModal);
        ASSERT_NE(pChooser, nullptr);
        secondFilter = pChooser->selectedNameFilter();
        secondDir = pChooser->directory().absolutePath();
        pChooser->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(answerer.WaitUntilAnswered());
    EXPECT_EQ(secondFilter, "Drill files (*.drl)");
    EXPECT_EQ(secondDir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(QString::fromStdString(dlg.GetPathName()), missing); // a cancelled run changes nothing
    EXPECT_TRUE(answerer.m_unexpected.isEmpty()) << answerer.m_unexpected.join(", ").toStdString();
}

} // namespace
