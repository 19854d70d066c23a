// The application's chrome on its own: system-command routing, the minimised
// picture's position, the string table and the icon resource.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QSet>

#include "app/MainApp.h"
#include "app/WindowChrome.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/ResourceLookup.h"
#include "platform/window/WinApp.h"
#include "res/resource.h"
#include "tests/support/TestCases.h"

namespace {

struct RouteCase : NamedCase {
    unsigned nID;
    SysCommandRoute route;
};

// clang-format off
const RouteCase kRouteCases[] = {
        {"about_itself",          0x0010, SysCommandRoute::AboutBox},
        {"low_bits_ignored",      0x0011, SysCommandRoute::AboutBox},
        {"last_of_the_block",     0x001F, SysCommandRoute::AboutBox},
        {"just_below",            0x000F, SysCommandRoute::Default},
        {"just_above",            0x0020, SysCommandRoute::Default},
        {"zero",                  0x0000, SysCommandRoute::Default},
        {"close",                 0xF060, SysCommandRoute::Default},  // SC_CLOSE
        {"move",                  0xF010, SysCommandRoute::Default},  // SC_MOVE: same low byte as About
        {"move_by_keyboard",      0xF012, SysCommandRoute::Default},
        {"high_bits_beyond_mask", 0x10010, SysCommandRoute::AboutBox},  // only 0xFFF0 is compared
};
// clang-format on

class RouteSysCommandTest : public ::testing::TestWithParam<RouteCase>
{};

TEST_P(RouteSysCommandTest, MasksTheLowFourBits)
{
    const RouteCase& c = GetParam();
    EXPECT_EQ(RouteSysCommand(c.nID), c.route) << "nID 0x" << std::hex << c.nID;
}

INSTANTIATE_TEST_SUITE_P(Table, RouteSysCommandTest, ::testing::ValuesIn(kRouteCases), CaseName());

struct IconPosCase : NamedCase {
    QSize client;
    QSize icon;
    QPoint pos;
};

// clang-format off
const IconPosCase kIconPosCases[] = {
        {"room_to_spare",        {36, 36},  {32, 32}, {2, 2}},
        {"one_short",            {31, 31},  {32, 32}, {0, 0}},    // (-1 + 1) / 2
        {"exact_fit",            {32, 32},  {32, 32}, {0, 0}},
        {"odd_excess_rounds_up", {33, 33},  {32, 32}, {1, 1}},
        {"empty_area",           {0, 0},    {32, 32}, {-15, -15}}, // -31 / 2 truncates to -15
        {"tiny_area",            {2, 2},    {32, 32}, {-14, -14}}, // -29 / 2 truncates to -14
        {"axes_apart",           {100, 40}, {32, 32}, {34, 4}},
        {"small_icon",           {20, 17},  {16, 16}, {2, 1}},
};
// clang-format on

class IconicIconPosTest : public ::testing::TestWithParam<IconPosCase>
{};

TEST_P(IconicIconPosTest, CentresWithTruncatingDivision)
{
    const IconPosCase& c = GetParam();
    const CPoint pos = IconicIconPos(c.client.width(), c.client.height(), c.icon.width(), c.icon.height());
    EXPECT_EQ(QPoint(pos.x, pos.y), c.pos);
}

INSTANTIATE_TEST_SUITE_P(Table, IconicIconPosTest, ::testing::ValuesIn(kIconPosCases), CaseName());

// Texts and commands of a menu's entries, a separator as "-".
QStringList Entries(const QMenu& menu)
{
    QStringList entries;
    for (const QAction* pAction : menu.actions())
        entries << (pAction->isSeparator()
                        ? QStringLiteral("-")
                        : pAction->text() + QStringLiteral(" #%1").arg(SysCommandOf(pAction), 0, 16));
    return entries;
}

// The system menu of a window of its own, as the window system gives it.
class SystemMenu : public testing::Test
{
protected:
    void SetUp() override
    {
        wnd.Create("", 0, CRect(0, 0, 20, 20));
        pMenu = wnd.GetSystemMenu(false);
        ASSERT_NE(QtMenu(pMenu), nullptr);
    }

    CStatic wnd;
    CMenu* pMenu = nullptr;
};

TEST_F(SystemMenu, AboutEntryComesLastAfterASeparator)
{
    ASSERT_TRUE(AppendAboutEntry(*pMenu, "&About Pertolan..."));
    const QMenu& menu = *QtMenu(pMenu);
    EXPECT_EQ(Entries(menu), (QStringList{QStringLiteral("&Close\tAlt+F4 #f060"), QStringLiteral("-"),
                                          QStringLiteral("&About Pertolan... #10")}));
    EXPECT_EQ(RouteSysCommand(SysCommandOf(menu.actions().last())), SysCommandRoute::AboutBox);
}

TEST_F(SystemMenu, EmptyTextAppendsNeitherSeparatorNorEntry)
{
    const QStringList before = Entries(*QtMenu(pMenu));
    EXPECT_FALSE(AppendAboutEntry(*pMenu, CString()));
    EXPECT_EQ(Entries(*QtMenu(pMenu)), before);
    EXPECT_EQ(before.size(), 1);
}

TEST(StringTable, HoldsTheAboutEntryOnly)
{
    EXPECT_EQ(LoadResString(IDS_ABOUTBOX), "&About Pertolan...");
    EXPECT_EQ(IDS_ABOUTBOX, 101);
    for (UINT nId : {0, 100, 102, 128})
        EXPECT_TRUE(LoadResString(nId).empty()) << "string " << nId;
}

TEST(CommandIds, HaveTheFrameworkValues)
{
    EXPECT_EQ(IDM_ABOUTBOX, 16);
    EXPECT_EQ(ID_HELP, 57670);
    EXPECT_EQ(IDR_MAINFRAME, 128);
}

// The standard 16-colour palette, as 0xRRGGBB.
const QSet<QRgb> kPalette16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The images of the compiled icon file, in file order.
QList<QImage> IconImages()
{
    QImageReader reader(QStringLiteral(":/pertolan.ico"));
    QList<QImage> images;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        images << reader.read();
    return images;
}

// Every pixel is either fully transparent or an opaque palette colour, and
// both kinds occur (the picture is neither empty nor a filled square).
void ExpectSixteenColourPicture(const QImage& image, const QString& what)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int clear = 0, opaque = 0, offPalette = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (qAlpha(p) == 0) {
                ++clear;
            } else {
                ++opaque;
                if (qAlpha(p) != 255 || !kPalette16.contains(p & 0xFFFFFF))
                    ++offPalette;
            }
        }
    EXPECT_GT(clear, 0) << qPrintable(what);
    EXPECT_GT(opaque, argb.width() * argb.height() / 4) << qPrintable(what);
    EXPECT_EQ(offPalette, 0) << qPrintable(what);
}

TEST(IconResource, HoldsA32And16PixelImage)
{
    const QIcon icon = QtIcon(theApp.LoadIcon(IDR_MAINFRAME));
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(sizes.size(), 2);
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_EQ(theApp.LoadIcon(129), nullptr);
    EXPECT_TRUE(FindIcon(129).isNull());
}

TEST(IconResource, ImagesAre16ColourPicturesInAFile)
{
    EXPECT_EQ(QImageReader(QStringLiteral(":/pertolan.ico")).format(), QByteArray("ico"));
    QList<int> widths;
    for (const QImage& image : IconImages()) {
        widths << image.width();
        EXPECT_EQ(image.width(), image.height());
        ExpectSixteenColourPicture(image, QStringLiteral("icon image %1").arg(image.width()));
    }
    EXPECT_EQ(widths, (QList<int>{32, 16}));
}

// The desktop's PNGs show the very pictures of the icon resource.
TEST(IconResource, DesktopPicturesMatchTheIcon)
{
    // res/ beside tests/, resolved by name: tests/data need not exist.
    const QString resDir = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../res")) + '/';
    int compared = 0;
    for (const QImage& image : IconImages()) {
        const QString png = resDir + QStringLiteral("pertolan-%1.png").arg(image.width());
        const QImage desktop(png);
        ASSERT_FALSE(desktop.isNull()) << qPrintable(png);
        EXPECT_EQ(desktop.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32))
            << qPrintable(png);
        ++compared;
    }
    EXPECT_EQ(compared, 2);
    const QImage large(resDir + QStringLiteral("pertolan-48.png"));
    EXPECT_EQ(large.size(), QSize(48, 48));
    ExpectSixteenColourPicture(large, QStringLiteral("48 px picture"));
}

} // namespace
