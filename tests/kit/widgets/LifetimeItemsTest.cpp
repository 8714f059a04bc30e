// The items and tables of the widgets' lifetime table (LifetimeRows.h).
#include <gtest/gtest.h>

#include "LifetimeRows.h"

using namespace widget_lifetimes;

TEST(WidgetLifetimes, ItemsAndTablesEndingLeaveNothingBehind) {
    EXPECT_EQ(leaksOf({"kit::widgets::Table", "kit::widgets::TableColumn", "kit::widgets::TableItem",
                       "kit::widgets::TreeColumn", "kit::widgets::TreeItem", "kit::widgets::ToolItem",
                       "kit::widgets::CoolItem", "kit::widgets::ScrollBar"}),
              "");
}
