// The shells, menus, tips, carets and the tray of the widgets' lifetime table
// (LifetimeRows.h).
#include <gtest/gtest.h>

#include "LifetimeRows.h"

using namespace widget_lifetimes;

TEST(WidgetLifetimes, ShellsMenusTipsAndTheTrayEndingLeaveNothingBehind) {
    EXPECT_EQ(leaksOf({"kit::widgets::Caret", "kit::widgets::IME", "kit::widgets::Menu", "kit::widgets::MenuItem",
                       "kit::widgets::ToolTip", "kit::widgets::TrayItem", "kit::widgets::Shell", "kit::widgets::Tray"}),
              "");
}
