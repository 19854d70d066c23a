// A dialog on a template that is not visible from creation (the About box's):
// it opens centred over the active window, and its default push button, its
// OK command and Escape end it with their codes.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "ModalAnswerer.h"
#include "platform/qt/Dialog.h"
#include "res/Resources.h"

namespace {

enum class Press { OkButton, Enter, Escape, CloseBox };

struct EndCase {
    const char* szName;
    Press press;
    int nResult;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.szName;
}

// clang-format off
const std::vector<EndCase> kEndCases = {
    {"OkButton", Press::OkButton, IDOK},
    {"Enter",    Press::Enter,    IDOK},     // the default push button
    {"Escape",   Press::Escape,   IDCANCEL},
    {"CloseBox", Press::CloseBox, IDCANCEL},
};
// clang-format on

class TemplateDialogEnd : public testing::TestWithParam<EndCase>
{
};

TEST_P(TemplateDialogEnd, EndsWithItsCommand)
{
    const EndCase& c = GetParam();
    QDialog owner;
    owner.resize(600, 400);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    CDialog about(IDD_ABOUTBOX);
    CModalAnswerer answerer;
    QPoint centreOffset;
    QString title, okText;
    bool bModal = false;
    answerer.ExpectModal([&](QWidget* pModal) {
        bModal = pModal == &about; // the run is modal, not only shown
        title = pModal->windowTitle();
        centreOffset = pModal->frameGeometry().center() - owner.frameGeometry().center();
        auto* pOk = qobject_cast<QPushButton*>(about.GetDlgItem(IDOK));
        okText = pOk ? pOk->text() : QString();
        switch (c.press) {
        case Press::OkButton:
            QTest::mouseClick(pOk, Qt::LeftButton);
            break;
        case Press::Enter:
            QTest::keyClick(pModal, Qt::Key_Return);
            break;
        case Press::Escape:
            QTest::keyClick(pModal, Qt::Key_Escape);
            break;
        case Press::CloseBox:
            pModal->close();
            break;
        }
    });
    EXPECT_EQ(about.DoModal(), c.nResult);
    EXPECT_EQ(answerer.Pending(), 0);
    EXPECT_TRUE(answerer.m_unexpected.isEmpty());
    EXPECT_TRUE(bModal);
    EXPECT_EQ(title, "About Pertolan");
    EXPECT_EQ(okText, "OK");
    EXPECT_LE(std::abs(centreOffset.x()), 1);
    EXPECT_LE(std::abs(centreOffset.y()), 1);
    EXPECT_EQ(about.parentWidget(), &owner);
}

INSTANTIATE_TEST_SUITE_P(Dialog, TemplateDialogEnd, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.szName; });

} // namespace
