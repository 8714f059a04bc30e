// The tables and their items of the widgets' lifetime table (LifetimeRows.h).
#include <gtest/gtest.h>

#include "LifetimeRows.h"

using namespace widget_lifetimes;

TEST(WidgetLifetimes, TablesAndTheirItemsEndingLeaveNothingBehind) {
    EXPECT_EQ(leaksOf({"kit::widgets::Table", "kit::widgets::TableColumn", "kit::widgets::TableItem"}), "");
}
