// The GUI tests' main: one QApplication for every test, on the offscreen
// platform unless another is asked for (test discovery runs this binary at
// build time without the tests' environment). After every test no top-level
// window may be left: a window that outlives its test leaks into the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

namespace {

class CNoWindowLeft : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override
    {
        // Windows closed with deleteLater go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList left;
        for (QWidget* pWindow : QApplication::topLevelWidgets()) {
            if (m_reported.contains(pWindow))
                continue; // failed the test that left it
            m_reported.append(pWindow);
            left << QStringLiteral("%1 \"%2\"").arg(pWindow->metaObject()->className(), pWindow->windowTitle());
        }
        EXPECT_TRUE(left.isEmpty()) << "top-level windows left: " << left.join(", ").toStdString();
    }

    QList<QPointer<QWidget>> m_reported; // null once a window is gone
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings go to a folder of the run's own, never to the user's (Qt's
    // settings and the programs the tests start read XDG_CONFIG_HOME).
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CNoWindowLeft);
    return RUN_ALL_TESTS();
}
