// Progress bars on real windows: the position stays inside the range, bad
// ranges are ignored, and an indeterminate bar switches between the native
// marquee and its own timer at 100 pixels.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "kit/widgets/ProgressBar.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

using ProgressBarTest = WidgetFixture;

TEST_F(ProgressBarTest, SelectionStaysWithinTheRangeAndBadRangesAreIgnored) {
    auto bar = ProgressBar::create(shell.get(), KIT::HORIZONTAL | KIT::VERTICAL);
    EXPECT_EQ(bar->getStyle() & (KIT::HORIZONTAL | KIT::VERTICAL), KIT::HORIZONTAL);
    bar->setMaximum(20);
    bar->setMinimum(10);
    struct Case {
        int set, expected;
    } cases[] = {{15, 15}, {5, 10}, {50, 20}, {-3, 10}};
    for (const Case& c : cases) {
        bar->setSelection(c.set);
        EXPECT_EQ(bar->getSelection(), c.expected) << c.set;
    }
    bar->setMaximum(5);  // not above the minimum
    bar->setMinimum(-1);  // below 0
    bar->setMinimum(20);  // not below the maximum
    EXPECT_EQ(bar->getMinimum(), 10);
    EXPECT_EQ(bar->getMaximum(), 20);
    bar->setState(99);  // unknown states change nothing
    EXPECT_EQ(bar->getState(), KIT::PROGRESS_NORMAL);
}

TEST_F(ProgressBarTest, IndeterminateBarUsesTheMarqueeOnlyWhenWideEnough) {
    auto bar = ProgressBar::create(shell.get(), KIT::INDETERMINATE);
    bar->setBounds(0, 0, 50, 20);
    EXPECT_FALSE(GetWindowLongPtrW(bar->getHandle(), GWL_STYLE) & PBS_MARQUEE);
    const int before = bar->getSelection();
    SendMessageW(bar->getHandle(), WM_TIMER, 100, 0);  // its own timer steps the bar
    EXPECT_NE(bar->getSelection(), before);
    bar->setBounds(0, 0, 150, 20);
    EXPECT_TRUE(GetWindowLongPtrW(bar->getHandle(), GWL_STYLE) & PBS_MARQUEE);
}

TEST_F(ProgressBarTest, PreferredSizeIsTenArrowsByOneBar) {
    auto horizontal = ProgressBar::create(shell.get(), 0);
    EXPECT_EQ(horizontal->computeSize(KIT::DEFAULT, KIT::DEFAULT, true),
              graphics::Point(10 * GetSystemMetrics(SM_CXHSCROLL), GetSystemMetrics(SM_CYHSCROLL)));
    auto vertical = ProgressBar::create(shell.get(), KIT::VERTICAL);
    EXPECT_EQ(vertical->computeSize(7, KIT::DEFAULT, true), graphics::Point(7, 10 * GetSystemMetrics(SM_CYVSCROLL)));
}

// The bar is made from our module's copy of the class, which gets double
// clicks: a double click reaches the bar's listeners as one.
TEST_F(ProgressBarTest, BarIsOurCopyOfTheClassWithDoubleClicks) {
    auto bar = ProgressBar::create(shell.get(), KIT::HORIZONTAL);
    HWND hwnd = bar->getHandle();
    EXPECT_TRUE(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS);
    EXPECT_FALSE(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_GLOBALCLASS);
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrW(hwnd, GCLP_HMODULE)), GetModuleHandleW(nullptr));
}

}  // namespace
