// The window's look, pixel for pixel: a grab of the whole dialog and of the
// preview, with a real board loaded, a tool and one of its holes selected,
// against pictures taken of the same window (tests/data/grab/). A grab that
// differs is saved beside the test (grab-actual-*.png) for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include "WindowSupport.h"

namespace {

const char kBoard[] = CORPUS_DIR "/tracespace__clockblock.drl";
const char kGrabDir[] = TEST_DATA_DIR "/grab/";

// "" when the pictures are equal, else where they first differ.
std::string Difference(const QImage& shown, const QImage& expected)
{
    if (expected.isNull())
        return "no reference picture";
    if (shown.size() != expected.size())
        return "size " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + ", expected " +
               std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return "first at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

void ExpectLooksAsBefore(QWidget& widget, const QString& strName)
{
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected =
        QImage(QString::fromUtf8(kGrabDir) + strName + ".png").convertToFormat(QImage::Format_RGB32);
    const std::string difference = Difference(shown, expected);
    if (!difference.empty())
        shown.save(QDir::current().filePath("grab-actual-" + strName + ".png"));
    EXPECT_EQ(difference, "") << strName.toStdString();
}

TEST(WindowLook, DialogAndPreviewAsBefore)
{
    ASSERT_TRUE(QFile::exists(kBoard)) << kBoard;
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    // The label shows the path as chosen: a relative one keeps it the same
    // wherever the tests run.
    const QString strOld = QDir::currentPath();
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(kBoard, dir.filePath("board.drl")));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    t.Browse(QStringLiteral("board.drl"));
    QDir::setCurrent(strOld);
    ASSERT_EQ(dlg.m_job.GetSize(), 5);
    ClickRow(dlg.m_listTools, 1);
    ClickRow(dlg.m_listPoints, 2);
    ASSERT_EQ(dlg.m_job.m_nSelTool, 1);
    ASSERT_EQ(dlg.m_job.m_nSelPoint, 2);

    ExpectLooksAsBefore(Window(dlg), "dialog");
    ExpectLooksAsBefore(Window(dlg.m_wndPreview), "preview");
}

} // namespace
