// The tree, tool bar and cool bar items and the scroll bars of the widgets'
// lifetime table (LifetimeRows.h).
#include <gtest/gtest.h>

#include "LifetimeRows.h"

using namespace widget_lifetimes;

TEST(WidgetLifetimes, TreeAndBarItemsEndingLeaveNothingBehind) {
    EXPECT_EQ(leaksOf({"kit::widgets::TreeColumn", "kit::widgets::TreeItem", "kit::widgets::ToolItem",
                       "kit::widgets::CoolItem", "kit::widgets::ScrollBar"}),
              "");
}
