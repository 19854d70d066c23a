// The dialog font: the template's Windows face, Wine's free copy of it where
// the system lacks it, or the installed sans-serif face nearest in base units.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include "platform/qt/DialogFont.h"
#include "tests/qt/TestResources.h"
#include "tests/support/TestCases.h"

namespace {

QString SystemSansSerif()
{
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setStyleHint(QFont::SansSerif);
    return QFontInfo(sans).family();
}

// "MS Sans Serif" 8 pt, as the templates ask: on Debian it is Wine's copy
// (fonts-wine, which ./run installs), with the base units it has on Windows.
TEST(DialogFont, MsSansSerifHasItsWindowsBaseUnits)
{
    const QFont font = DialogFont(*FindDialogTemplate(IDD_TEST_HIDDEN));
    ASSERT_EQ(QFontInfo(font).family().toStdString(), "MS Sans Serif")
        << "neither installed nor found in fonts-wine's /usr/share/wine/fonts";
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    const DialogBaseUnits units = MeasureBaseUnits(font);
    EXPECT_EQ(units.nX, 6);
    EXPECT_EQ(units.nY, 13);
}

// A face nothing is known of gets no stand-in: the system's sans-serif.
TEST(DialogFont, UnknownFaceIsTheSystemSansSerif)
{
    DialogTemplate tpl = *FindDialogTemplate(IDD_TEST_HIDDEN);
    tpl.szFontName = "No Such Face";
    const QFont font = DialogFont(tpl);
    EXPECT_EQ(QFontInfo(font).family().toStdString(), SystemSansSerif().toStdString());
    EXPECT_EQ(font.pointSize(), 8);
}

struct NearestCase : NamedCase {
    std::vector<FontCandidate> candidates;
    const char* szExpected;
};

// Against the design's 6 x 13.
// clang-format off
const std::vector<NearestCase> kNearestCases = {
    // The figures: a pixel of height is 1/13 off, one of width 1/6.
    {"HeightPixelBeatsWidthPixel", {{"DejaVu Sans", {7, 13}}, {"Liberation Sans", {6, 12}}}, "Liberation Sans"},
    {"ExactWins",                  {{"A", {6, 12}}, {"B", {6, 13}}, {"C", {7, 13}}},          "B"},
    {"FirstOfEquals",              {{"A", {7, 13}}, {"B", {5, 13}}},                         "A"},
    // Two pixels of width (1/3) are farther than two of height (2/13).
    {"WidthWeighsMore",            {{"A", {8, 13}}, {"B", {6, 15}}},                         "B"},
    {"None",                       {},                                                       ""},
};
// clang-format on

class NearestFamilyTest : public testing::TestWithParam<NearestCase>
{};

TEST_P(NearestFamilyTest, SmallestRelativeDifference)
{
    const NearestCase& c = GetParam();
    EXPECT_EQ(NearestFamily({6, 13}, c.candidates).toStdString(), c.szExpected);
}

INSTANTIATE_TEST_SUITE_P(DialogFont, NearestFamilyTest, testing::ValuesIn(kNearestCases), CaseName());

// Of Debian's DejaVu faces (fonts-dejavu-core), the proportional sans-serif
// one may stand in; the monospaced and the serif ones may not.
TEST(StandInFamilies, SansSerifProportionalOnesWithTheDefaultFirst)
{
    if (!QFontDatabase::families().contains("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    const QStringList families = StandInFamilies();
    EXPECT_TRUE(families.contains("DejaVu Sans"));
    EXPECT_FALSE(families.contains("DejaVu Sans Mono"));
    EXPECT_FALSE(families.contains("DejaVu Serif"));
    ASSERT_FALSE(families.isEmpty());
    if (families.contains(SystemSansSerif())) {
        EXPECT_EQ(families.first().toStdString(), SystemSansSerif().toStdString());
    }
}

} // namespace
