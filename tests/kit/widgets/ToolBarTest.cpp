// Tool bars on real windows: every item kind reports its clicks as posted
// Selection events (a drop-down's arrow with detail ARROW), radio runs,
// wrapping, vertical bars, fonts, command ids, images, the arrow keys at the
// clipped edge, listeners of hosted controls that change the bar while it is
// laid out, and disposed items or unknown commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/NativeGuard.h"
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

// A vertical bar has one button a row, every button as wide as the widest
// (and wider by the arrow's padding once a drop-down is among them), and
// measures itself from its buttons.
TEST_F(ToolBarTest, VerticalBarButtonsShareOneWidthAndEachHasItsRow) {
    auto b = ToolBar::create(shell.get(), KIT::VERTICAL | KIT::FLAT);
    b->setBounds(0, 0, 250, 260);
    EXPECT_TRUE(b->getStyle() & KIT::VERTICAL);
    EXPECT_FALSE(b->getStyle() & KIT::HORIZONTAL);
    EXPECT_TRUE(GetWindowLongPtrW(b->getHandle(), GWL_STYLE) & CCS_VERT);
    auto narrow = item(b.get(), KIT::PUSH, "A");
    auto wide = item(b.get(), KIT::PUSH, "A much wider button");
    auto check = item(b.get(), KIT::CHECK, "C");
    EXPECT_EQ(b->getRowCount(), 3);
    const graphics::Rectangle first = narrow->getBounds(), second = wide->getBounds(), third = check->getBounds();
    EXPECT_EQ(first.width, second.width);
    EXPECT_EQ(third.width, second.width);
    EXPECT_EQ(first.x, second.x);
    EXPECT_LT(first.y, second.y);
    EXPECT_LT(second.y, third.y);
    EXPECT_EQ(b->computeSize(KIT::DEFAULT, KIT::DEFAULT, true),
              graphics::Point(third.x + third.width, third.y + third.height));

    const int before = wide->getWidth();
    const int padding = LOWORD(SendMessageW(b->getHandle(), TB_GETPADDING, 0, 0));
    auto drop = item(b.get(), KIT::DROP_DOWN, "D");
    EXPECT_EQ(b->getRowCount(), 4);
    EXPECT_EQ(wide->getWidth(), LOWORD(SendMessageW(b->getHandle(), TB_GETBUTTONSIZE, 0, 0)) + 2 * padding);
    EXPECT_GE(wide->getWidth(), before);
    EXPECT_EQ(narrow->getWidth(), wide->getWidth());
    EXPECT_EQ(drop->getWidth(), wide->getWidth());
    drop->dispose();
    EXPECT_EQ(b->getRowCount(), 3);
    EXPECT_EQ(narrow->getWidth(), wide->getWidth());
}

// A font lays the buttons out again: they grow with a larger font, and a
// separator's control follows its button.
TEST_F(ToolBarTest, NewFontLaysTheButtonsOutAgain) {
    auto b = bar(KIT::FLAT);
    auto push = item(b.get(), KIT::PUSH, "Text");
    auto separator = item(b.get(), KIT::SEPARATOR, nullptr);
    separator->setWidth(30);
    auto hosted = Composite::create(b.get(), 0);
    separator->setControl(hosted.get());
    auto after = item(b.get(), KIT::PUSH, "After");
    const graphics::Rectangle small = push->getBounds();
    EXPECT_EQ(hosted->getBounds(), separator->getBounds());

    auto big = graphics::Font::create(display.get(), "Tahoma", 24, KIT::NORMAL);
    b->setFont(big.get());
    const graphics::Rectangle large = push->getBounds();
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);
    EXPECT_GT(after->getBounds().x, separator->getBounds().x);
    EXPECT_EQ(hosted->getBounds(), separator->getBounds()) << "the control moved with its separator";
}

// The arrow keys never make a button hot that the bar cuts off at its right
// edge; the mouse and the buttons that show are not refused.
TEST_F(ToolBarTest, ArrowKeysDoNotMakeAClippedButtonHot) {
    auto b = bar(KIT::FLAT);
    std::vector<Ref<ToolItem>> items;
    for (int i = 0; i < 8; ++i) items.push_back(item(b.get(), KIT::PUSH, "Button"));
    b->setBounds(0, 0, 130, 40);
    RECT client{};
    GetClientRect(b->getHandle(), &client);
    size_t lastShown = 0;
    while (lastShown + 1 < items.size() &&
           items[lastShown + 1]->getBounds().x + items[lastShown + 1]->getBounds().width <= client.right) {
        ++lastShown;
    }
    ASSERT_LT(lastShown + 1, items.size()) << "some button is cut off";
    const ToolItem* clipped = items[lastShown + 1].get();

    auto ask = [&](const ToolItem* next, DWORD how) {
        NMTBHOTITEM info{};
        info.hdr.hwndFrom = b->getHandle();
        info.hdr.code = TBN_HOTITEMCHANGE;
        info.idOld = items[lastShown]->getCommandId();
        info.idNew = next->getCommandId();
        info.dwFlags = how;
        return SendMessageW(shell->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    };
    EXPECT_NE(ask(clipped, HICF_ARROWKEYS), 0) << "refused";
    EXPECT_EQ(ask(items[lastShown].get(), HICF_ARROWKEYS), 0);
    EXPECT_EQ(ask(clipped, HICF_MOUSE), 0);

    // The native bar asks the same when the user presses Right at the edge.
    const int lastIndex = b->indexOf(items[lastShown].get());
    SendMessageW(b->getHandle(), TB_SETHOTITEM, static_cast<WPARAM>(lastIndex), 0);
    ASSERT_EQ(SendMessageW(b->getHandle(), TB_GETHOTITEM, 0, 0), lastIndex);
    SendMessageW(b->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(SendMessageW(b->getHandle(), TB_GETHOTITEM, 0, 0), lastIndex);
    SendMessageW(b->getHandle(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessageW(b->getHandle(), TB_GETHOTITEM, 0, 0), lastIndex - 1) << "the keys still move";
}

// A separator's control is placed whenever the bar lays its buttons out,
// and its Resize is sent at once. Its listener may make items (the full id
// table grows), dispose its own item, empty the bar or dispose it, whichever
// operation laid the bar out (a click on a radio item too, which deselects
// its neighbours): the bar and its items stay usable.
TEST_F(ToolBarTest, HostedControlListenerMayChangeTheBarWhileItIsLaidOut) {
    auto big = graphics::Font::create(display.get(), "Tahoma", 20, KIT::NORMAL);
    auto image = solidImage(display.get(), 16, 16, 0x00FF00);
    struct Change {
        const char* name;
        std::function<void(ToolBar*, ToolItem*)> run;
    };
    const std::vector<Change> changes = {
        {"makes items",
         [](ToolBar* b, ToolItem*) {
             for (int i = 0; i < 6; ++i) ToolItem::create(b, KIT::PUSH);
         }},
        {"disposes its item", [](ToolBar*, ToolItem* own) { own->dispose(); }},
        {"empties the bar",
         [](ToolBar* b, ToolItem*) {
             for (const Ref<ToolItem>& i : b->getItems()) i->dispose();
         }},
        {"disposes the bar", [](ToolBar* b, ToolItem*) { b->dispose(); }},
    };
    struct Trigger {
        const char* name;
        std::function<void(ToolBar*)> run;
    };
    const std::vector<Trigger> triggers = {
        {"resize", [](ToolBar* b) { b->setBounds(0, 0, 300, 60); }},
        {"new item", [](ToolBar* b) { ToolItem::create(b, KIT::PUSH); }},
        {"item disposed", [](ToolBar* b) { b->getItem(b->getItemCount() - 1)->dispose(); }},
        {"font", [&](ToolBar* b) { b->setFont(big.get()); }},
        // Deselects the disabled radio item beside it, whose image is updated:
        // by a click, and by the command alone (as the keyboard gives it).
        {"radio click", [](ToolBar* b) { b->getItem(2)->click(false); }},
        {"radio command",
         [](ToolBar* b) {
             SendMessageW(GetParent(b->getHandle()), WM_COMMAND, MAKEWPARAM(b->getItem(2)->getCommandId(), 0),
                          reinterpret_cast<LPARAM>(b->getHandle()));
             kithelper::NativeGuard::rethrowPending();
         }},
    };
    for (const Change& change : changes) {
        for (const Trigger& trigger : triggers) {
            SCOPED_TRACE(std::string(change.name) + " on " + trigger.name);
            auto b = bar(KIT::FLAT);
            // Only the bar holds its items and its control.
            WeakRef<ToolItem> own;
            WeakRef<Control> hosted;
            {
                auto separator = ToolItem::create(b.get(), KIT::SEPARATOR);
                auto disabledRadio = ToolItem::create(b.get(), KIT::RADIO);
                disabledRadio->setImage(image);
                disabledRadio->setSelection(true);
                disabledRadio->setEnabled(false);
                ToolItem::create(b.get(), KIT::RADIO)->setText("radio");
                ToolItem::create(b.get(), KIT::PUSH)->setText("item");
                ASSERT_EQ(separator->getCommandId(), 0);  // ids 0 to 3: the id table is full
                separator->setWidth(40);
                auto control = Composite::create(b.get(), 0);
                separator->setControl(control.get());
                control->setSize(1, 1);  // the next layout sizes it again
                own = separator;
                hosted = WeakRef<Control>(control.get());
            }
            int runs = 0;
            auto listener = make<Recorder>();
            listener->action = [&](Event*) {
                if (runs++ == 0) change.run(b.get(), own.lock().get());
            };
            hosted.lock()->addListener(KIT::Resize, listener.get());
            trigger.run(b.get());
            EXPECT_EQ(runs, 1);
            if (b->isDisposed()) {
                EXPECT_EQ(std::string(change.name), "disposes the bar");
                continue;
            }
            for (const Ref<ToolItem>& i : b->getItems()) {
                ASSERT_TRUE(i);
                EXPECT_FALSE(i->isDisposed());
                EXPECT_GE(i->getBounds().width, 0);
            }
            const Ref<ToolItem> separator = own.lock();
            if (separator && !separator->isDisposed()) {
                EXPECT_EQ(hosted.lock()->getBounds(), separator->getBounds()) << "placed over its button";
            }
            b->setBounds(0, 0, 380, 40);
            b->dispose();
        }
    }
}

}  // namespace
