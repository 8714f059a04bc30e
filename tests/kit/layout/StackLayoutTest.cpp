/*
 * Tests a stack layout over a FakeHost of three fixed-size children and, on Windows, over a real
 * composite whose three pages report the same sizes. The size is the largest child width and the
 * largest child height, each plus twice its margin. Every child gets the client area less the
 * margins, and only the topControl child stays visible. Margin sums at the ends of int saturate
 * instead of wrapping.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "FakeHost.h"
#include "kit/custom/StackLayout.h"

#ifdef _WIN32
#include "kit/widgets/WidgetTestSupport.h"
#endif

namespace kit::layout::test {
namespace {

// Children 30x10, 20x40 and 10x10 in a 100x80 host. The widest and the tallest are different
// children, so the size must take width and height separately.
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
    // Width 30 + 2 * 2 = 34 comes from the first child and height 40 + 2 * 3 = 46 from the second;
    // a width hint of 100 replaces only the width.
    EXPECT_EQ(stack.computeSize(host, -1, -1, false), graphics::Point(34, 46));
    EXPECT_EQ(stack.computeSize(host, 100, -1, false), graphics::Point(100, 46));
}

TEST_F(StackFixture, OnlyTheTopControlShows) {
    stack.topControl = Ref<Object>(&host.child(1));
    // The top child starts hidden, so the check below proves that layout shows it and hides the
    // other two.
    host.child(1).visible = false;
    stack.layout(host, false);
    for (int i = 0; i < 3; ++i) {
        // 100 - 2 * 2 = 96 and 80 - 2 * 3 = 74, and hidden children get these bounds too.
        EXPECT_EQ(host.child(i).bounds, graphics::Rectangle(2, 3, 96, 74));
        EXPECT_EQ(host.child(i).visible, i == 1) << i;
    }
    // A top control that is none of the host's children leaves every child hidden.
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
    // Trace for INT_MAX / 2 + 1: 30 + 2 * margin overflows, so the size saturates at INT_MAX,
    // while the width 100 - 2 * margin = 100 - INT_MAX - 1 still fits. With INT_MAX the width
    // would fall below INT_MIN and saturates there. With INT_MIN the size saturates at INT_MIN and
    // the width, 100 + 2^32, saturates at INT_MAX.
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
    // A default layout prints no fields; margins that were set print as name=value pairs.
    EXPECT_EQ(custom::StackLayout().toString(), "StackLayout {}");
    EXPECT_EQ(stack.toString(), "StackLayout {marginWidth=2 marginHeight=3}");
}

#ifdef _WIN32
// The same layout over a real composite: children are windows, and hiding,
// showing and moving them is what the screen does.

// Answers a fixed size for its composite and keeps the hints it was asked with.
class FixedSize : public widgets::Layout {
public:
    FixedSize(int w, int h) : size_(w, h) {}
    // Records each hint pair it is asked with, so a test can see what the stack passed down.
    graphics::Point computeSize(widgets::Composite*, int wHint, int hHint, bool) override {
        asked.emplace_back(wHint, hHint);
        return size_;
    }
    void layout(widgets::Composite*, bool) override {}
    std::vector<graphics::Point> asked;

private:
    graphics::Point size_;
};

// A composite laid out by the stack with margins 2 and 3 over three pages, each sized by its own
// FixedSize with the FakeHost sizes. The layouts vector keeps the FixedSize objects so the hints
// they received can be read.
struct StackCompositeTest : widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        stack = make<custom::StackLayout>();
        stack->marginWidth = 2;
        stack->marginHeight = 3;
        composite = widgets::Composite::create(shell.get(), KIT::NONE);
        composite->setLayout(stack);
        const graphics::Point sizes[] = {{30, 10}, {20, 40}, {10, 10}};
        for (graphics::Point size : sizes) {
            auto page = widgets::Composite::create(composite.get(), KIT::NONE);
            layouts.push_back(make<FixedSize>(size.x, size.y));
            page->setLayout(layouts.back());
            pages.push_back(page);
        }
        composite->setBounds(0, 0, 200, 100);
    }
    std::vector<bool> shown() {
        std::vector<bool> visible;
        for (auto& page : pages) visible.push_back(page->getVisible());
        return visible;
    }
    Ref<custom::StackLayout> stack;
    Ref<widgets::Composite> composite;
    std::vector<Ref<widgets::Composite>> pages;
    std::vector<Ref<FixedSize>> layouts;
};

TEST_F(StackCompositeTest, SizeIsTheLargestPageOfAllPlusMargins) {
    pages[1]->setVisible(false);  // hidden pages are measured too
    EXPECT_EQ(composite->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(34, 46));
    EXPECT_EQ(composite->computeSize(100, KIT::DEFAULT, true), graphics::Point(100, 46));
    // Every page was asked with the composite's own hints.
    for (auto& layout : layouts) EXPECT_EQ(layout->asked.back(), graphics::Point(100, KIT::DEFAULT));
}

TEST_F(StackCompositeTest, EveryPageFillsTheAreaAndOnlyTheTopOneShows) {
    // With this client area every page must be 200 - 4 by 100 - 6, that is 196x94.
    ASSERT_EQ(composite->getClientArea(), graphics::Rectangle(0, 0, 200, 100));
    // The top page is already visible: it is left alone, not hidden and
    // shown again. The others are hidden although they were shown.
    for (auto& page : pages) page->setVisible(true);
    auto top = make<widgets::test::Recorder>();
    pages[1]->addListener(KIT::Show, top.get());
    pages[1]->addListener(KIT::Hide, top.get());
    stack->topControl = pages[1];
    composite->layout();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(top->types.empty());
    for (auto& page : pages) EXPECT_EQ(page->getBounds(), graphics::Rectangle(2, 3, 196, 94));

    // Switching pages; a resize lays the composite out again on its own.
    stack->topControl = pages[2];
    composite->setSize(150, 60);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    for (auto& page : pages) EXPECT_EQ(page->getBounds(), graphics::Rectangle(2, 3, 146, 54));

    // A top control that is not a page, and none at all, hide every page.
    auto stranger = widgets::Composite::create(shell.get(), KIT::NONE);
    // stranger is a child of the shell, so the layout leaves its visibility as it was.
    stack->topControl = stranger;
    composite->layout();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(stranger->getVisible());
    stack->topControl = pages[0];
    composite->layout();
    stack->topControl = nullptr;
    composite->layout();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(StackCompositeTest, TextFormNamesTheTopPageAndNothingIsCached) {
    stack->topControl = pages[1];
    EXPECT_EQ(stack->toString(), "StackLayout {marginWidth=2 marginHeight=3 topControl=" + pages[1]->toString() + "}");
    EXPECT_TRUE(stack->flushCache(pages[1].get()));
}

TEST_F(StackCompositeTest, APageDisposedByAnotherPagesListener) {
    // Hiding the first page disposes the second: the pass goes on with the third.
    for (auto& page : pages) page->setVisible(true);
    auto disposer = make<widgets::test::Recorder>();
    disposer->action = [&](widgets::Event*) {
        // The guard keeps a later Hide from disposing the page twice.
        if (!pages[1]->isDisposed()) pages[1]->dispose();
    };
    pages[0]->addListener(KIT::Hide, disposer.get());
    stack->topControl = pages[2];
    composite->setSize(150, 60);
    EXPECT_TRUE(pages[1]->isDisposed());
    EXPECT_EQ(pages[2]->getBounds(), graphics::Rectangle(2, 3, 146, 54));
    EXPECT_TRUE(pages[2]->getVisible());
    EXPECT_FALSE(pages[0]->getVisible());
}
#endif

}  // namespace
}  // namespace kit::layout::test
