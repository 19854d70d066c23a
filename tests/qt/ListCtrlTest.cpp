// The list view wrapper: rows and sub-items, delete-all, the selection mark
// and item-changed notifications from real clicks, and rows that are only
// formatted when shown.
#include <gtest/gtest.h>

#include <map>

#include <QSignalSpy>
#include <QTest>

#include "platform/qt/ListView.h"
#include "platform/qt/QtWindow.h"
#include "tests/support/ListRows.h"
#include "tests/support/TestCases.h"

namespace {

constexpr DWORD kReport = LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER;

class ListCtrlTest : public testing::Test
{
protected:
    void Make(DWORD dwStyle, int nRows)
    {
        list.Create(dwStyle, CRect(0, 0, 200, 300), nullptr, 1);
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list.InsertColumn(0, "A", LVCFMT_LEFT, 60);
        list.InsertColumn(1, "B", LVCFMT_RIGHT, 60);
        for (int i = 0; i < nRows; ++i) {
            list.InsertItem(i, std::to_string(i));
            list.SetItemText(i, 1, std::to_string(i * 10));
        }
        view().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
        connect();
    }

    void connect()
    {
        QObject::connect(&view(), &CQtListView::itemChanged, [this](const NMLISTVIEW& nm) { notes.push_back(nm); });
    }

    CQtListView& view() { return *qobject_cast<CQtListView*>(QtWidget(list)); }

    // The state each row was last reported with.
    std::map<int, unsigned> LastStates() const
    {
        std::map<int, unsigned> states;
        for (const NMLISTVIEW& nm : notes)
            states[nm.iItem] = nm.uNewState;
        return states;
    }

    CListCtrl list;
    std::vector<NMLISTVIEW> notes;
};

TEST_F(ListCtrlTest, RowsAndSubItems)
{
    Make(kReport, 0);
    EXPECT_EQ(list.InsertItem(0, "b"), 0);
    EXPECT_EQ(list.InsertItem(0, "a"), 0); // before "b"
    EXPECT_EQ(list.InsertItem(9, "c"), 2); // past the end: appended
    EXPECT_TRUE(list.SetItemText(1, 1, "b1"));
    EXPECT_FALSE(list.SetItemText(3, 1, "none"));
    EXPECT_EQ(RowTexts(list), QStringList({"a|", "b|b1", "c|"}));
    EXPECT_EQ(view().model()->data(view().model()->index(1, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_TRUE(notes.empty());
}

struct Click {
    int nRow;
    Qt::KeyboardModifiers modifiers;
};

struct MarkCase {
    const char* name;
    DWORD dwStyle;
    std::vector<Click> clicks;
    int nMark;
    std::vector<int> selected;
    std::map<int, unsigned> lastStates; // the state each row was last reported with
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr unsigned kFS = LVIS_FOCUSED | LVIS_SELECTED;

// clang-format off
const std::vector<MarkCase> kMarkCases = {
    {"NoClick",         kReport | LVS_SINGLESEL, {},                                        -1, {},     {}},
    {"OneClick",        kReport | LVS_SINGLESEL, {{2, {}}},                                  2, {2},    {{2, kFS}}},
    {"AnotherRow",      kReport | LVS_SINGLESEL, {{2, {}}, {0, {}}},                         0, {0},    {{0, kFS}, {2, 0}}},
    {"SameRowTwice",    kReport | LVS_SINGLESEL, {{2, {}}, {2, {}}},                         2, {2},    {{2, kFS}}},
    // Deselected by Ctrl: the row keeps the focus and the mark.
    {"CtrlDeselects",   kReport | LVS_SINGLESEL, {{2, {}}, {2, Qt::ControlModifier}},        2, {},     {{2, LVIS_FOCUSED}}},
    {"CtrlAddsInMulti", kReport,                 {{1, {}}, {3, Qt::ControlModifier}},        3, {1, 3}, {{1, LVIS_SELECTED}, {3, kFS}}},
    {"ShiftRange",      kReport,                 {{1, {}}, {4, Qt::ShiftModifier}},          4, {1, 2, 3, 4}, {{1, LVIS_SELECTED}, {4, kFS}}},
};
// clang-format on

class ListCtrlMark : public ListCtrlTest, public testing::WithParamInterface<MarkCase>
{};

TEST_P(ListCtrlMark, FollowsTheUsersSelection)
{
    const MarkCase& c = GetParam();
    Make(c.dwStyle, 6);
    for (const Click& click : c.clicks)
        ClickRow(list, click.nRow, click.modifiers);
    EXPECT_EQ(list.GetSelectionMark(), c.nMark);
    EXPECT_EQ(SelectedRows(list), c.selected);
    EXPECT_EQ(LastStates(), c.lastStates);
    for (const NMLISTVIEW& nm : notes)
        EXPECT_EQ(nm.uNewState & ~kFS, 0u);
}

INSTANTIATE_TEST_SUITE_P(List, ListCtrlMark, testing::ValuesIn(kMarkCases), CaseName());

// In a list of several selected rows the last row reported with the focus or
// the selection bit is the row the user acted on, whichever way a range grew.
struct LastReportCase {
    const char* name;
    std::vector<Click> clicks;
    Qt::Key key; // pressed with Shift after the clicks; Qt::Key_unknown for none
    int nLastReported;
};

void PrintTo(const LastReportCase& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
const std::vector<LastReportCase> kLastReportCases = {
    {"ShiftClickDown",     {{1, {}}, {4, Qt::ShiftModifier}},           Qt::Key_unknown, 4},
    {"ShiftClickUp",       {{4, {}}, {1, Qt::ShiftModifier}},           Qt::Key_unknown, 1},
    {"ShiftClickUpAcross", {{4, {}}, {2, Qt::ControlModifier}, {4, Qt::ControlModifier}, {0, Qt::ShiftModifier}},
                                                                         Qt::Key_unknown, 0},
    {"ShiftPageUpKey",     {{4, {}}},                                    Qt::Key_PageUp,  0},
    {"CtrlClickAdds",      {{1, {}}, {3, Qt::ControlModifier}},         Qt::Key_unknown, 3},
    {"ClickInsideRange",   {{1, {}}, {4, Qt::ShiftModifier}, {2, {}}},  Qt::Key_unknown, 2},
};
// clang-format on

class ListCtrlLastReport : public ListCtrlTest, public testing::WithParamInterface<LastReportCase>
{};

TEST_P(ListCtrlLastReport, IsTheRowActedOn)
{
    const LastReportCase& c = GetParam();
    Make(kReport, 6);
    for (const Click& click : c.clicks)
        ClickRow(list, click.nRow, click.modifiers);
    if (c.key != Qt::Key_unknown)
        QTest::keyClick(view().viewport(), c.key, Qt::ShiftModifier);
    int nLast = -1;
    for (const NMLISTVIEW& nm : notes)
        if (nm.uNewState & kFS)
            nLast = nm.iItem;
    EXPECT_EQ(nLast, c.nLastReported);
    EXPECT_EQ(list.GetItemState(c.nLastReported) & LVIS_FOCUSED, LVIS_FOCUSED);
}

INSTANTIATE_TEST_SUITE_P(List, ListCtrlLastReport, testing::ValuesIn(kLastReportCases), CaseName());

TEST_F(ListCtrlTest, ArrowKeyMovesSelectionAndMark)
{
    Make(kReport | LVS_SINGLESEL, 4);
    ClickRow(list, 1);
    QTest::keyClick(view().viewport(), Qt::Key_Down);
    EXPECT_EQ(list.GetSelectionMark(), 2);
    EXPECT_EQ(LastStates().at(2), kFS);
}

// Home and End go to the first and the last row, as in a list view; with
// Shift they select the range from the row before.
struct KeyCase {
    const char* name;
    DWORD dwStyle;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int nMark;
    std::vector<int> selected;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
const std::vector<KeyCase> kKeyCases = {
    {"Home",      kReport | LVS_SINGLESEL, Qt::Key_Home, Qt::NoModifier,    0, {0}},
    {"End",       kReport | LVS_SINGLESEL, Qt::Key_End,  Qt::NoModifier,    5, {5}},
    {"ShiftHome", kReport,                 Qt::Key_Home, Qt::ShiftModifier, 0, {0, 1, 2}},
    {"ShiftEnd",  kReport,                 Qt::Key_End,  Qt::ShiftModifier, 5, {2, 3, 4, 5}},
};
// clang-format on

class ListCtrlKeys : public ListCtrlTest, public testing::WithParamInterface<KeyCase>
{};

TEST_P(ListCtrlKeys, HomeAndEndReachTheFirstAndLastRow)
{
    const KeyCase& c = GetParam();
    Make(c.dwStyle, 6);
    ClickRow(list, 2);
    QTest::keyClick(view().viewport(), c.key, c.modifiers);
    EXPECT_EQ(list.GetSelectionMark(), c.nMark);
    EXPECT_EQ(SelectedRows(list), c.selected);
    EXPECT_EQ(LastStates().at(c.nMark), kFS);
}

INSTANTIATE_TEST_SUITE_P(List, ListCtrlKeys, testing::ValuesIn(kKeyCases), CaseName());

struct RebuildCase {
    const char* name;
    bool bSource; // rebuilt through SetItemSource rather than InsertItem
};

void PrintTo(const RebuildCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListCtrlRebuild : public ListCtrlTest, public testing::WithParamInterface<RebuildCase>
{};

TEST_P(ListCtrlRebuild, LeavesNothingSelectedAndRaisesNoNotification)
{
    Make(kReport, 5);
    ClickRow(list, 1);
    ClickRow(list, 3, Qt::ControlModifier);
    ASSERT_EQ(list.GetSelectionMark(), 3);
    notes.clear();

    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    if (GetParam().bSource) {
        list.SetItemSource(5, [](int nItem, int nSubItem) { return std::to_string(nItem * 100 + nSubItem); });
    } else {
        for (int i = 0; i < 5; ++i) {
            list.InsertItem(i, std::to_string(i));
            list.SetItemText(i, 1, "x");
        }
    }
    QTest::qWait(1);
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    EXPECT_TRUE(SelectedRows(list).empty());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetItemState(i), 0u) << i;
    EXPECT_TRUE(notes.empty());
    // The rebuilt list still reports the user.
    ClickRow(list, 4);
    EXPECT_EQ(LastStates().at(4), kFS);
    EXPECT_EQ(list.GetSelectionMark(), 4);
}

// Rows deleted and inserted again start at the top, wherever the list was
// scrolled to: a new tool's points are shown from the first.
TEST_P(ListCtrlRebuild, ShowsTheFirstRowAtTheTop)
{
    constexpr int kRows = 200;
    Make(kReport, kRows);
    ClickRow(list, 150);
    ASSERT_GT(view().rowAt(0), 100);

    list.DeleteAllItems();
    if (GetParam().bSource) {
        list.SetItemSource(kRows, [](int nItem, int) { return std::to_string(nItem); });
    } else {
        for (int i = 0; i < kRows; ++i)
            list.InsertItem(i, std::to_string(i));
    }
    QTest::qWait(1);
    EXPECT_EQ(view().rowAt(0), 0);
    EXPECT_EQ(list.GetItemText(view().rowAt(0), 0), "0");
}

INSTANTIATE_TEST_SUITE_P(List, ListCtrlRebuild,
                         testing::Values(RebuildCase{"Inserted", false}, RebuildCase{"Source", true}), CaseName());

TEST_F(ListCtrlTest, MillionRowsAreFormattedOnlyWhenShown)
{
    Make(kReport | LVS_SINGLESEL, 0);
    constexpr int kRows = 1000000;
    int nCalls = 0;
    list.SetItemSource(kRows, [&nCalls](int nItem, int nSubItem) {
        ++nCalls;
        return std::to_string(nItem) + (nSubItem ? "y" : "x");
    });
    view().repaint();
    EXPECT_EQ(list.GetItemCount(), kRows);
    EXPECT_GT(nCalls, 0);     // the visible rows were drawn
    EXPECT_LT(nCalls, 10000); // and only those
    EXPECT_EQ(list.GetItemText(kRows - 1, 1), "999999y");
    EXPECT_EQ(list.GetItemText(kRows, 0), ""); // past the end
    // Select the last row by the keyboard, as a user would.
    ClickRow(list, 0);
    QTest::keyClick(&view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectionMark(), kRows - 1);
    EXPECT_EQ(SelectedRows(list).size(), 1u);
}

} // namespace
