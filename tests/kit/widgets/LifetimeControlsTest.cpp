// The controls of the widgets' lifetime table (LifetimeRows.h).
#include <gtest/gtest.h>

#include "LifetimeRows.h"

using namespace widget_lifetimes;

// coverageProblems checks the class list in lifetime_classes::widgets against the table's rows,
// and joined turns what it finds into one string; an empty string means it found nothing.
TEST(WidgetLifetimes, EveryClassHasARow) {
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(lifetime_classes::widgets, rows())), "");
}

// Only the control rows run here; leaksOf reports what their ways left behind, as text.
TEST(WidgetLifetimes, ControlsEndingLeaveNothingBehind) {
    EXPECT_EQ(
        leaksOf({"kit::widgets::Button", "kit::widgets::Canvas", "kit::widgets::Composite", "kit::widgets::CoolBar",
                 "kit::widgets::Label", "kit::widgets::Link", "kit::widgets::List", "kit::widgets::ProgressBar",
                 "kit::widgets::Sash", "kit::widgets::Text", "kit::widgets::ToolBar", "kit::widgets::Tree"}),
        "");
}
