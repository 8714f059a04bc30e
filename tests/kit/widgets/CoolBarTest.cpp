// Cool bars on real windows: items hosting controls report their sizes,
// the bar locks its grippers, keeps the creation order, sets row breaks and
// refuses bad orders; disposed items raise instead of touching the bar.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;
using graphics::Point;

namespace {

struct CoolBarTest : WidgetFixture {
    Ref<CoolBar> bar(int style) {
        auto b = CoolBar::create(shell.get(), style);
        b->setBounds(0, 0, 380, 60);
        return b;
    }
    Ref<CoolItem> band(CoolBar* b, int index = -1) {
        auto item = index < 0 ? CoolItem::create(b, 0) : CoolItem::createAt(b, 0, index);
        auto button = Button::create(b, KIT::PUSH);
        button->setText("band");
        item->setControl(button.get());
        return item;
    }
    UINT bandStyle(CoolBar* b, int index) {
        REBARBANDINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = RBBIM_STYLE;
        SendMessageW(b->getHandle(), RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
        return info.fStyle;
    }
};

TEST_F(CoolBarTest, ItemsReportTheSizesTheyAreGiven) {
    auto b = bar(0);
    auto first = band(b.get());
    auto second = band(b.get());
    first->setPreferredSize(120, 30);
    first->setSize(100, 28);
    second->setSize(90, 28);
    EXPECT_EQ(first->getSize(), Point(100, 28));  // not the last of its row: its width is kept
    EXPECT_EQ(first->getPreferredSize(), Point(120, 30));
    const auto sizes = b->getItemSizes();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], first->getSize());
    EXPECT_EQ(sizes[1], second->getSize());
    EXPECT_EQ(sizes[1].y, 28);
    first->setMinimumSize(40, 20);
    EXPECT_EQ(first->getMinimumSize(), Point(40, 20));
    first->setSize(100, 26);  // a set minimum stays
    EXPECT_EQ(first->getMinimumSize(), Point(40, 20));
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { b->setItemSizes({Point(1, 1)}); });
}

TEST_F(CoolBarTest, LockingHidesEveryGripper) {
    auto b = bar(0);
    band(b.get());
    band(b.get());
    b->setLocked(true);
    EXPECT_TRUE(b->getLocked());
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(bandStyle(b.get(), i) & RBBS_NOGRIPPER) << i;
    auto late = band(b.get());  // a band added while locked has none either
    EXPECT_TRUE(bandStyle(b.get(), 2) & RBBS_NOGRIPPER);
    b->setLocked(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(bandStyle(b.get(), i) & RBBS_NOGRIPPER) << i;
}

TEST_F(CoolBarTest, OrderFollowsInsertionAndBadOrdersAreRefused) {
    auto b = bar(0);
    auto c = band(b.get(), 0);
    auto bb = band(b.get(), 0);
    auto a = band(b.get(), 0);
    EXPECT_EQ(b->getItemOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b->indexOf(a.get()), 0);
    b->setItemOrder({2, 0, 1});
    EXPECT_EQ(b->getItemOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(b->getItem(0), c.get());
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { b->setItemOrder({0, 0, 1}); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { b->setItemOrder({0, 1, 3}); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { b->setItemOrder({0, 1}); });
    b->setWrapIndices({1});
    EXPECT_EQ(b->getWrapIndices(), std::vector<int>{1});
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { b->setWrapIndices({5}); });
}

// A removed row start passes its break on; the native notifications become
// the items' and the bar's events.
TEST_F(CoolBarTest, RowStartsPassOnAndNotificationsBecomeEvents) {
    auto b = bar(0);
    auto first = band(b.get());
    auto second = band(b.get());
    auto third = band(b.get());
    b->setWrapIndices({1});
    second->dispose();
    EXPECT_TRUE(third->getWrap());
    EXPECT_EQ(b->getWrapIndices(), std::vector<int>{1});

    // A chevron press: a posted Selection on the item at the chevron's lower left.
    auto events = make<Recorder>();
    std::vector<std::tuple<int, int, int>> seen;
    events->action = [&](Event* e) { seen.emplace_back(e->detail, e->x, e->y); };
    third->addListener(KIT::Selection, events.get());
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_ID;
    SendMessageW(b->getHandle(), RB_GETBANDINFOW, 1, reinterpret_cast<LPARAM>(&info));
    NMREBARCHEVRON chevron{};
    chevron.hdr = {b->getHandle(), 0, static_cast<UINT>(RBN_CHEVRONPUSHED)};
    chevron.uBand = 1;
    chevron.wID = info.wID;
    chevron.rc = {10, 5, 20, 25};
    SendMessageW(shell->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&chevron));
    EXPECT_TRUE(seen.empty()) << "posted, not sent";
    deliver(display.get());
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{KIT::ARROW, 10, 25}}));

    // A band drag reports the button that pressed last.
    auto drags = make<Recorder>();
    std::vector<int> buttons;
    drags->action = [&](Event* e) { buttons.push_back(e->button); };
    b->addListener(KIT::DragDetect, drags.get());
    SendMessageW(b->getHandle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(b->getHandle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    NMREBAR drag{};
    drag.hdr = {b->getHandle(), 0, static_cast<UINT>(RBN_BEGINDRAG)};
    SendMessageW(shell->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&drag));
    deliver(display.get());
    EXPECT_EQ(buttons, std::vector<int>{3});
}

TEST_F(CoolBarTest, DisposedItemsRaiseAndAnEmptyBarIsItsBorder) {
    auto b = bar(0);
    auto item = band(b.get());
    item->dispose();
    EXPECT_EQ(b->getItemCount(), 0);
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { item->getSize(); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { item->setWrap(true); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { b->indexOf(item.get()); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { CoolItem::createAt(b.get(), 0, 2); });
    const int border = b->getBorderWidth();
    EXPECT_EQ(b->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), Point(2 * border, 2 * border));
}

// The band sizes in both orientations, against the bar's own margin.
TEST_F(CoolBarTest, ItemSizesFollowTheBarsOrientationAndMargin) {
    auto b = bar(0);
    auto first = band(b.get());
    auto last = band(b.get());
    const int margin = b->getMargin(0);
    EXPECT_EQ(first->computeSize(KIT::DEFAULT, KIT::DEFAULT), Point(32 + margin, 32));
    // The last band of its row keeps filling the row: thickness and ideal
    // width change, its width does not.
    const int width = last->getSize().x;
    last->setSize(40, 22);
    EXPECT_EQ(last->getSize().x, width);
    EXPECT_EQ(last->getPreferredSize().x, 40);
    EXPECT_EQ(last->getMinimumSize().y, 22);
    // A set preferred size outlives a later setSize.
    first->setPreferredSize(100, 30);
    first->setSize(50, 20);
    EXPECT_EQ(first->getPreferredSize().x, 100);

    auto v = bar(KIT::VERTICAL);
    v->setBounds(0, 0, 60, 300);
    auto upper = band(v.get());
    band(v.get());
    const int vmargin = v->getMargin(0);
    EXPECT_EQ(upper->computeSize(KIT::DEFAULT, KIT::DEFAULT), Point(32, 32 + vmargin));
    upper->setMinimumSize(24, 40);
    EXPECT_EQ(upper->getMinimumSize(), Point(24, 40));
    upper->setPreferredSize(28, 90);
    EXPECT_EQ(upper->getPreferredSize(), Point(28, 90));
    const graphics::Rectangle bounds = upper->getBounds();
    EXPECT_GT(bounds.height, bounds.width) << "a vertical band is long downwards";
    EXPECT_EQ(upper->getSize(), Point(bounds.width, bounds.height));
    upper->setSize(30, 80);  // not the last of its column: both sides are kept
    EXPECT_EQ(upper->getSize(), Point(30, 80));
}

// A hidden control stays hidden when it comes in; the one it replaces is shown again.
TEST_F(CoolBarTest, ReplacingTheControlKeepsBothVisibilities) {
    auto b = bar(0);
    auto item = band(b.get());
    Control* old = item->getControl();
    auto hidden = Button::create(b.get(), KIT::PUSH);
    hidden->setVisible(false);
    item->setControl(hidden.get());
    EXPECT_EQ(item->getControl(), hidden.get());
    EXPECT_FALSE(hidden->getVisible());
    EXPECT_TRUE(old->getVisible());
    expectError(KIT::ERROR_WRONG_PARENT, [&] { item->setControl(shell.get()); });

    // The hosted control keeps its place among its siblings.
    auto below = Button::create(b.get(), KIT::PUSH);
    auto hosted = Button::create(b.get(), KIT::PUSH);
    HWND before = GetWindow(hosted->getHandle(), GW_HWNDPREV);
    ASSERT_NE(before, nullptr);
    item->setControl(hosted.get());
    EXPECT_EQ(GetWindow(hosted->getHandle(), GW_HWNDPREV), before);
    EXPECT_FALSE(hidden->getVisible()) << "a control the caller hid stays hidden when it is replaced";
}

// An item its bar no longer holds answers empty sizes, ignores setters and
// can still be disposed.
TEST_F(CoolBarTest, AnItemTakenOffItsBarAnswersEmptyAndDisposes) {
    auto b = bar(0);
    auto kept = band(b.get());
    auto taken = band(b.get());
    b->destroyItem(taken.get());
    EXPECT_EQ(b->getItemCount(), 1);
    EXPECT_EQ(taken->getSize(), Point(0, 0));
    EXPECT_EQ(taken->getBounds(), graphics::Rectangle(0, 0, 0, 0));
    EXPECT_EQ(taken->getPreferredSize(), Point(0, 0));
    EXPECT_FALSE(taken->getWrap());
    taken->setSize(10, 10);
    taken->setWrap(true);
    EXPECT_FALSE(kept->getWrap());
    EXPECT_NO_THROW(taken->dispose());
    EXPECT_TRUE(taken->isDisposed());
    EXPECT_EQ(b->getItemCount(), 1);
}

// A hosted control disposed under its band is forgotten by the next
// setControl; the band, the bar and the item go on working and end cleanly.
TEST_F(CoolBarTest, AHostedControlDisposedUnderItsBandIsForgotten) {
    auto b = bar(0);
    auto item = band(b.get());
    band(b.get());
    Ref<Control> held(item->getControl());
    held->dispose();
    item->setSize(80, 24);
    b->setBounds(0, 0, 300, 60);
    auto next = Button::create(b.get(), KIT::PUSH);
    item->setControl(next.get());
    EXPECT_EQ(item->getControl(), next.get());
    item->setControl(nullptr);
    EXPECT_EQ(item->getControl(), nullptr);
    EXPECT_TRUE(next->getVisible());
    item->dispose();
    EXPECT_EQ(b->getItemCount(), 1);
    b->dispose();
    EXPECT_TRUE(next->isDisposed());
}

// The band resizes what it hosts inside the native calls: a Resize listener
// there that disposes the bar leaves the caller's call to end cleanly.
TEST_F(CoolBarTest, AResizeListenerThatDisposesTheBarEndsTheCallCleanly) {
    const std::function<void(CoolItem*, CoolItem*)> calls[] = {
        [](CoolItem* first, CoolItem*) { first->setSize(150, 40); },
        [](CoolItem*, CoolItem* second) { second->setWrap(true); },
    };
    int which = 0;
    for (const auto& call : calls) {
        auto b = bar(0);
        CoolItem* first = band(b.get()).get();
        CoolItem* second = band(b.get()).get();
        Ref<Control> hosted(first->getControl());
        auto disposer = make<Recorder>();
        disposer->action = [&](Event*) {
            if (!b->isDisposed()) b->dispose();
        };
        hosted->addListener(KIT::Resize, disposer.get());
        EXPECT_NO_THROW(call(first, second)) << which;
        EXPECT_TRUE(b->isDisposed()) << which;
        EXPECT_TRUE(hosted->isDisposed()) << which;
        ++which;
    }
    pump(display.get());
}

}  // namespace
