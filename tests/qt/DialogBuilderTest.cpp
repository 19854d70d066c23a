// The builder that turns a template into widgets: dialog units to pixels,
// control rectangles and identifiers, and static texts of one line and of
// more, on templates made for the test.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

#include "platform/qt/DialogBuilder.h"
#include "tests/qt/TestResources.h"
#include "tests/support/DialogGeometry.h"
#include "tests/support/TestCases.h"

namespace {

TEST(DialogUnits, EachValueRoundsOnItsOwn)
{
    struct Row {
        DialogBaseUnits units;
        QRect du;
        QRect px;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {{6, 13}, {7, 7, 17, 14},     {11, 11, 26, 23}},  // 10.5 -> 11, 11.375 -> 11, 25.5 -> 26, 22.75 -> 23
        {{8, 16}, {7, 37, 169, 114},  {14, 74, 338, 228}}, // exact
        {{5, 11}, {182, 78, 287, 209}, {228, 107, 359, 287}}, // 227.5 -> 228, 107.25, 358.75, 287.375
        {{7, 13}, {0, 0, 1, 1},       {0, 0, 2, 2}},       // 1.75 -> 2, 1.625 -> 2
    };
    // clang-format on
    for (const Row& row : rows) {
        const QRect px = DialogUnitsToPixels(row.units, row.du.x(), row.du.y(), row.du.width(), row.du.height());
        EXPECT_EQ(px, row.px) << row.units.nX << "/" << row.units.nY;
    }
}

TEST(DialogBuilder, KnownFontGivesTemplateRectangles)
{
    if (!QFontDatabase::families().contains("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    DialogTemplate tpl = *FindDialogTemplate(IDD_TEST_CONTROLS);
    tpl.szFontName = "DejaVu Sans";
    QWidget dialog;
    const DialogBaseUnits units = ApplyWindowTemplate(dialog, tpl);
    EXPECT_EQ(QFontInfo(dialog.font()).family(), "DejaVu Sans");
    const DialogBaseUnits expected = UnitsOf(dialog.font());
    EXPECT_EQ(units.nX, expected.nX);
    EXPECT_EQ(units.nY, expected.nY);
    const std::vector<QWidget*> controls = BuildControls(dialog, tpl, units);
    ASSERT_EQ(controls.size(), tpl.controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(ControlId(controls[i]), tpl.controls[i].nId);
        EXPECT_EQ(controls[i]->geometry(), Expected(units, tpl.controls[i])) << "control " << i;
    }
    EXPECT_EQ(dialog.size(), QSize(Expected(units, {0, "", "", 0, 0, 0, tpl.cx, tpl.cy}).size()));
}

// A static text of one line shows as much of a long path as fits, as a
// static control does; one of two lines or more wraps the rest below.
struct StaticTextCase : NamedCase {
    int nHeightDu;
    bool bSecondLine; // text wraps onto a second line
};

class StaticText : public testing::TestWithParam<StaticTextCase>
{};

TEST_P(StaticText, OneLineShowsAsMuchAsFitsTallerWraps)
{
    const StaticTextCase& c = GetParam();
    // A path whose second part does not fit after the first.
    const std::string text = "/" + std::string(60, 'x') + "/" + std::string(200, 'y') + "/board.drl";
    DialogTemplate tpl = {
        1,
        "t",
        "DejaVu Sans",
        8,
        WS_POPUP | WS_CAPTION | DS_SETFONT,
        0,
        0,
        0,
        240,
        40,
        {{IDC_STATIC, WC_STATIC, text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 220, c.nHeightDu}}};
    QWidget dialog;
    const DialogBaseUnits units = ApplyWindowTemplate(dialog, tpl);
    const std::vector<QWidget*> controls = BuildControls(dialog, tpl, units);
    ASSERT_EQ(controls.size(), 1u);
    const QImage image = controls[0]->grab().toImage();
    const int nLine = QFontMetrics(controls[0]->font()).height();
    int nRightmost = -1;
    bool bInkBelow = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (y < nLine)
                    nRightmost = std::max(nRightmost, x);
                else
                    bInkBelow = true;
            }
    EXPECT_EQ(bInkBelow, c.bSecondLine);
    if (!c.bSecondLine) { // the first line runs on to the right edge
        EXPECT_GE(nRightmost, image.width() - 2 * units.nX);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialog, StaticText,
                         testing::Values(StaticTextCase{"OneLine", 8, false}, StaticTextCase{"TwoLines", 16, true}),
                         CaseName());

} // namespace
