// Tool bars on real windows: every item kind reports its clicks as posted
// Selection events (a drop-down's arrow with detail ARROW), radio runs,
// wrapping, command ids, images, and disposed items or unknown commands.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

struct ToolBarTest : WidgetFixture {
    Ref<ToolBar> bar(int style) {
        auto b = ToolBar::create(shell.get(), style);
        b->setBounds(0, 0, 380, 40);
        return b;
    }
    Ref<ToolItem> item(ToolBar* b, int style, const char* text) {
        auto i = ToolItem::create(b, style);
        if (text) i->setText(text);
        i->addListener(KIT::Selection, events.get());
        i->addListener(KIT::Selection, details.get());
        return i;
    }
    Ref<Recorder> events = make<Recorder>();
    Ref<Recorder> details = [this] {
        auto r = make<Recorder>();
        r->action = [this](Event* e) { detailSeen.push_back(e->detail); };
        return r;
    }();
    std::vector<int> detailSeen;
};

TEST_F(ToolBarTest, EveryKindSendsSelectionAndTheArrowCarriesItsDetail) {
    auto b = bar(KIT::FLAT);
    auto push = item(b.get(), KIT::PUSH, "Push");
    auto check = item(b.get(), KIT::CHECK, "Check");
    auto separator = item(b.get(), KIT::SEPARATOR, nullptr);
    auto drop = item(b.get(), KIT::DROP_DOWN, "Drop");
    EXPECT_EQ(b->getItemCount(), 4);
    EXPECT_EQ(b->indexOf(drop.get()), 3);

    push->click(false);
    check->click(false);
    drop->click(false);
    deliver(display.get());
    EXPECT_EQ(events->widgets, (std::vector<Widget*>{push.get(), check.get(), drop.get()}));
    EXPECT_EQ(detailSeen, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(check->getSelection());
    EXPECT_FALSE(push->getSelection());

    detailSeen.clear();
    auto corner = make<Recorder>();
    graphics::Point arrowAt(-1, -1);
    corner->action = [&](Event* e) { arrowAt = graphics::Point(e->x, e->y); };
    drop->addListener(KIT::Selection, corner.get());
    drop->click(true);
    deliver(display.get());
    ASSERT_EQ(detailSeen.size(), 1u);
    EXPECT_EQ(detailSeen[0], KIT::ARROW);
    const graphics::Rectangle dropBounds = drop->getBounds();
    EXPECT_EQ(arrowAt, graphics::Point(dropBounds.x, dropBounds.y + dropBounds.height)) << "the lower left corner";
    EXPECT_EQ(separator->getText(), "");

    // Space clicks the hot button.
    events->widgets.clear();
    SendMessageW(b->getHandle(), TB_SETHOTITEM, static_cast<WPARAM>(b->indexOf(push.get())), 0);
    SendMessageW(b->getHandle(), WM_CHAR, ' ', 0);
    deliver(display.get());
    EXPECT_EQ(events->widgets, std::vector<Widget*>{push.get()});
}

TEST_F(ToolBarTest, RadioRunsSelectOneAndEachChangePostsItsOwnEvent) {
    auto b = bar(KIT::FLAT);
    auto first = item(b.get(), KIT::RADIO, "1");
    auto second = item(b.get(), KIT::RADIO, "2");
    auto stop = item(b.get(), KIT::PUSH, "stop");
    auto other = item(b.get(), KIT::RADIO, "other run");
    other->setSelection(true);
    first->click(false);
    second->click(false);
    deliver(display.get());
    EXPECT_FALSE(first->getSelection());
    EXPECT_TRUE(second->getSelection());
    EXPECT_TRUE(other->getSelection());  // beyond the push item: another run
    // first's click; then second's click deselects first (its event) and posts its own.
    EXPECT_EQ(events->widgets, (std::vector<Widget*>{first.get(), first.get(), second.get()}));
}

TEST_F(ToolBarTest, WrappingBarTakesMoreRowsWhenNarrow) {
    auto b = bar(KIT::WRAP | KIT::FLAT);
    for (int i = 0; i < 8; ++i) item(b.get(), KIT::PUSH, "Button");
    EXPECT_EQ(b->getRowCount(), 1);
    b->setBounds(0, 0, 90, 200);
    EXPECT_GT(b->getRowCount(), 1);
    const auto wide = b->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    const auto narrow = b->computeSize(90, KIT::DEFAULT, true);
    EXPECT_GT(narrow.y, wide.y);
}

TEST_F(ToolBarTest, CommandIdsAreReusedAndImageListsFollowTheItems) {
    auto b = bar(KIT::FLAT);
    std::vector<Ref<ToolItem>> items;
    for (int i = 0; i < 5; ++i) items.push_back(item(b.get(), KIT::PUSH, "x"));
    EXPECT_EQ(items[4]->getCommandId(), 4);  // the id table grew past its first block
    items[1]->dispose();
    auto reused = item(b.get(), KIT::PUSH, "again");
    EXPECT_EQ(reused->getCommandId(), 1);

    auto image = solidImage(display.get(), 16, 16, 0x00FF00);
    reused->setImage(image);
    ASSERT_TRUE(b->getImageList());
    EXPECT_EQ(b->getImageList()->getImageSize(), graphics::Point(16, 16));
    for (auto& i : items) i->dispose();
    reused->dispose();
    EXPECT_EQ(b->getItemCount(), 0);
    EXPECT_FALSE(b->getImageList());  // the last item took the lists back
}

// A disabled check or radio button shows one generated disabled-look copy in
// all three lists; its slot in the shared disabled list stays taken, so the
// next item's images land at the next index, and the image can be dropped
// while disabled.
TEST_F(ToolBarTest, DisabledCheckButtonKeepsItsGeneratedImageSlot) {
    for (int kind : {KIT::CHECK, KIT::RADIO}) {
        SCOPED_TRACE(kind == KIT::CHECK ? "check" : "radio");
        auto b = bar(KIT::FLAT);
        auto first = item(b.get(), kind, nullptr);
        auto red = solidImage(display.get(), 16, 16, 0x0000FF);
        first->setImage(red);
        first->setEnabled(false);
        auto disabledList = b->getDisabledImageList();
        ASSERT_TRUE(disabledList);
        auto shown = disabledList->get(0);
        ASSERT_TRUE(shown);
        EXPECT_FALSE(shown->isDisposed());
        EXPECT_NE(shown.get(), red.get());
        EXPECT_EQ(b->getImageList()->get(0).get(), shown.get());
        EXPECT_EQ(b->getHotImageList()->get(0).get(), shown.get());

        auto second = item(b.get(), KIT::PUSH, nullptr);
        auto green = solidImage(display.get(), 16, 16, 0x00FF00);
        second->setImage(green);
        EXPECT_EQ(disabledList->get(0).get(), shown.get());  // the first item still shows its copy
        EXPECT_EQ(disabledList->get(1).get(), green.get());
        EXPECT_EQ(b->getImageList()->get(1).get(), green.get());

        first->setImage(nullptr);
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_IMAGE;
        SendMessageW(b->getHandle(), TB_GETBUTTONINFOW, static_cast<WPARAM>(first->getCommandId()),
                     reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.iImage, I_IMAGENONE);
        EXPECT_EQ(first->getImage(), nullptr);
        b->dispose();
    }
}

TEST_F(ToolBarTest, DisposedItemsAndUnknownCommandsAreRefusedSafely) {
    auto b = bar(KIT::FLAT);
    auto push = item(b.get(), KIT::PUSH, "p");
    push->dispose();
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { push->click(false); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { push->getBounds(); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { push->setText("x"); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { b->indexOf(push.get()); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { b->getItem(0); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { ToolItem::createAt(b.get(), KIT::PUSH, 3); });
    // A command for an id the bar never handed out names no item.
    SendMessageW(shell->getHandle(), WM_COMMAND, MAKEWPARAM(999, 0), reinterpret_cast<LPARAM>(b->getHandle()));
    deliver(display.get());
    EXPECT_TRUE(events->types.empty());
    b->dispose();
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { b->getImageList(); });
}

TEST_F(ToolBarTest, EmptyBarPreferredSize) {
    auto b = bar(KIT::FLAT);
    EXPECT_EQ(b->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(24, 22));
    auto divided = bar(KIT::FLAT | KIT::SHADOW_OUT);
    EXPECT_EQ(divided->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(24, 24));
    EXPECT_EQ(b->computeSize(50, 30, true), graphics::Point(50, 30));
}

// A flat bar without themes is transparent exactly while it has a background
// colour of its own (or inherits one); from common controls 6 on the bar
// paints double-buffered.
TEST_F(ToolBarTest, FlatUnthemedBarIsTransparentOverItsOwnBackground) {
    using internal::win32::OS;
    EXPECT_EQ(bar(0)->getStyle() & KIT::DOUBLE_BUFFERED, OS::COMCTL32_MAJOR >= 6 ? KIT::DOUBLE_BUFFERED : 0);
    struct Restore {
        int major = OS::COMCTL32_MAJOR;
        ~Restore() { OS::COMCTL32_MAJOR = major; }
    } restore;
    OS::COMCTL32_MAJOR = 5;
    auto flat = bar(KIT::FLAT);
    auto transparent = [&] { return (GetWindowLongPtrW(flat->getHandle(), GWL_STYLE) & TBSTYLE_TRANSPARENT) != 0; };
    EXPECT_FALSE(transparent());
    auto colour = graphics::Color::create(display.get(), 200, 10, 10);
    flat->setBackground(colour.get());
    EXPECT_TRUE(transparent());
    flat->setBackground(nullptr);
    EXPECT_FALSE(transparent());
}

// The native button follows the item: an empty text drops BTNS_SHOWTEXT, and
// on a wrapping bar a separator hosting a control is a disabled plain button
// (so the bar measures it) until the control goes.
TEST_F(ToolBarTest, NativeButtonFollowsTextAndSeparatorControl) {
    auto b = bar(KIT::FLAT | KIT::WRAP);
    auto push = item(b.get(), KIT::PUSH, "Text");
    auto separator = item(b.get(), KIT::SEPARATOR, nullptr);
    auto native = [&](ToolItem* i) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_STYLE | TBIF_STATE;
        SendMessageW(b->getHandle(), TB_GETBUTTONINFOW, static_cast<WPARAM>(i->getCommandId()),
                     reinterpret_cast<LPARAM>(&info));
        return info;
    };
    EXPECT_TRUE(native(push.get()).fsStyle & BTNS_SHOWTEXT);
    push->setText("");
    EXPECT_FALSE(native(push.get()).fsStyle & BTNS_SHOWTEXT);

    auto hosted = Composite::create(b.get(), 0);
    separator->setControl(hosted.get());
    EXPECT_FALSE(native(separator.get()).fsStyle & BTNS_SEP);
    EXPECT_FALSE(native(separator.get()).fsState & TBSTATE_ENABLED);
    EXPECT_EQ(hosted->getBounds(), separator->getBounds());  // placed over its button
    separator->setControl(nullptr);
    EXPECT_TRUE(native(separator.get()).fsStyle & BTNS_SEP);
    EXPECT_TRUE(native(separator.get()).fsState & TBSTATE_ENABLED);
    auto other = Composite::create(shell.get(), 0);
    expectError(KIT::ERROR_WRONG_PARENT, [&] { separator->setControl(other.get()); });
}

// A button's tip reads in the bar's direction.
TEST_F(ToolBarTest, ButtonTipsReadInTheBarsDirection) {
    for (int direction : {KIT::RIGHT_TO_LEFT, KIT::LEFT_TO_RIGHT}) {
        auto b = bar(KIT::FLAT | direction);
        auto i = item(b.get(), KIT::PUSH, "go");
        i->setToolTipText("tip");
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageW(b->getHandle(), TB_GETTOOLTIPS, 0, 0));
        ASSERT_NE(info.hdr.hwndFrom, nullptr);
        info.hdr.code = TTN_GETDISPINFOW;
        info.hdr.idFrom = static_cast<UINT_PTR>(b->indexOf(i.get()));
        info.uFlags = direction == KIT::RIGHT_TO_LEFT ? 0 : TTF_RTLREADING;
        SendMessageW(b->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ((info.uFlags & TTF_RTLREADING) != 0, direction == KIT::RIGHT_TO_LEFT) << direction;
    }
}

}  // namespace
