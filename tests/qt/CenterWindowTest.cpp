// Where a window opens when it is centred on its owner: its frame, taken to
// be decorated as the owner's is, centred on the owner's frame and kept in
// the work area.
#include <gtest/gtest.h>

#include "platform/qt/CenterWindow.h"
#include "tests/support/TestCases.h"

namespace {

struct CentreCase : NamedCase {
    QRect ownerFrame;
    QMargins ownerMargins; // left, top, right, bottom
    QSize client;
    QRect expected; // the client rectangle
};

const QRect kWorkArea(0, 0, 1280, 800);

// clang-format off
const std::vector<CentreCase> kCentreCases = {
    // No decoration: the client is the frame.
    {"Undecorated",   {100, 100, 600, 400}, {},             {200, 100}, {300, 250, 200, 100}},
    // Openbox's title bar of 20 and borders of 1, measured under Xvfb: the
    // About box (353 x 89) over the main window (714 x 478 at the screen's
    // corner). Frame 355 x 110 at (358 - 177, 249 - 55); the client 20 lower.
    {"TitleBar",      {0, 0, 716, 499},     {1, 20, 1, 1},  {353, 89},  {182, 214, 353, 89}},
    // Odd halves truncate: 101 / 2 - 10 / 2 = 50 - 5.
    {"OddSizes",      {0, 0, 101, 101},     {},             {10, 10},   {45, 45, 10, 10}},
    // Larger than its owner at the corner: pushed back to the work area's edge.
    {"PastTopLeft",   {0, 0, 300, 200},     {1, 20, 1, 1},  {400, 300}, {1, 20, 400, 300}},
    {"PastBottomRight", {1000, 700, 280, 100}, {},          {400, 300}, {880, 500, 400, 300}},
    // Larger than the work area: the near edge wins.
    {"LargerThanArea", {0, 0, 716, 499},    {},             {1400, 900}, {0, 0, 1400, 900}},
};
// clang-format on

class CentredClient : public testing::TestWithParam<CentreCase>
{};

TEST_P(CentredClient, FrameCentredOnTheOwnersWithinTheWorkArea)
{
    const CentreCase& c = GetParam();
    EXPECT_EQ(CentredClientRect(c.ownerFrame, c.ownerMargins, c.client, kWorkArea), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CenterWindow, CentredClient, testing::ValuesIn(kCentreCases), CaseName());

} // namespace
