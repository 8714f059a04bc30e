#include <gtest/gtest.h>

#include <climits>

#include "FakeHost.h"
#include "kit/custom/StackLayout.h"

namespace kit::layout::test {
namespace {

struct StackFixture : ::testing::Test {
    void SetUp() override {
        host.add(30, 10);
        host.add(20, 40);
        host.add(10, 10);
        stack.marginWidth = 2;
        stack.marginHeight = 3;
    }
    FakeHost host{100, 80};
    custom::StackLayout stack;
};

TEST_F(StackFixture, SizeIsTheLargestChildPlusMargins) {
    EXPECT_EQ(stack.computeSize(host, -1, -1, false), graphics::Point(34, 46));
    EXPECT_EQ(stack.computeSize(host, 100, -1, false), graphics::Point(100, 46));
}

TEST_F(StackFixture, OnlyTheTopControlShows) {
    stack.topControl = Ref<Object>(&host.child(1));
    host.child(1).visible = false;
    stack.layout(host, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.child(i).bounds, graphics::Rectangle(2, 3, 96, 74));
        EXPECT_EQ(host.child(i).visible, i == 1) << i;
    }
    stack.topControl = make<FakeChild>(1, 1);
    stack.layout(host, false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(host.child(i).visible) << i;
}

TEST_F(StackFixture, MarginsAtTheEndOfIntGiveTheNearestSizes) {
    struct Case {
        int margin;
        graphics::Point size;  // computeSize(-1, -1)
        graphics::Rectangle bounds;
    };
    const Case cases[] = {
        {INT_MAX / 2 + 1, {INT_MAX, INT_MAX}, {INT_MAX / 2 + 1, INT_MAX / 2 + 1, 100 - INT_MAX - 1, 80 - INT_MAX - 1}},
        {INT_MAX, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}},
        {INT_MIN, {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        stack.marginWidth = stack.marginHeight = c.margin;
        EXPECT_EQ(stack.computeSize(host, -1, -1, false), c.size);
        stack.layout(host, false);
        EXPECT_EQ(host.child(0).bounds, c.bounds);
    }
}

TEST_F(StackFixture, TextForm) {
    EXPECT_EQ(custom::StackLayout().toString(), "StackLayout {}");
    EXPECT_EQ(stack.toString(), "StackLayout {marginWidth=2 marginHeight=3}");
}

}  // namespace
}  // namespace kit::layout::test
