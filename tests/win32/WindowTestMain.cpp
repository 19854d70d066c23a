// The window tests' main. After every test no window of the test may be
// left: a window that outlives its test leaks into the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/MainApp.h"
#include "tests/win32/WindowDriver.h"

namespace {

BOOL CALLBACK CollectVisible(HWND hWnd, LPARAM lParam)
{
    if (IsWindowVisible(hWnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

class CNoWindowLeft : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override
    {
        Pump();
        std::vector<HWND> windows;
        EnumThreadWindows(GetCurrentThreadId(), CollectVisible, reinterpret_cast<LPARAM>(&windows));
        std::string left;
        for (HWND hWnd : windows) {
            if (std::find(m_reported.begin(), m_reported.end(), hWnd) != m_reported.end())
                continue; // failed the test that left it
            m_reported.push_back(hWnd);
            left += " \"" + WindowText(hWnd) + "\"";
        }
        EXPECT_TRUE(left.empty()) << "windows left:" << left;
    }

    std::vector<HWND> m_reported;
};

} // namespace

int main(int argc, char** argv)
{
    // The program's application object, which the windows take their icon
    // and accelerators from; its start-up's first step.
    EXPECT_EQ(AfxGetApp(), &theApp);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CNoWindowLeft);
    return RUN_ALL_TESTS();
}
