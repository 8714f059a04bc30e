// Buttons on real windows: the kinds their styles become, clicks of every
// kind reported as posted Selection events, radio groups, the grayed state,
// images, the bounded command-link measurement, disposed buttons, and the
// default button that follows the focus and is clicked by Return.
#include <gtest/gtest.h>


#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/widgets/Button.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

using ButtonTest = WidgetFixture;

TEST_F(ButtonTest, StylesBecomeOneKindAndOneAlignment) {
    struct Case {
        int style, kind, alignment;
    } cases[] = {
        {0, KIT::PUSH, KIT::CENTER},
        {KIT::CHECK | KIT::RADIO, KIT::CHECK, KIT::LEFT},
        {KIT::RADIO | KIT::RIGHT | KIT::CENTER, KIT::RADIO, KIT::RIGHT},
        {KIT::TOGGLE, KIT::TOGGLE, KIT::CENTER},
        {KIT::ARROW, KIT::ARROW, KIT::UP},
        {KIT::ARROW | KIT::LEFT | KIT::DOWN, KIT::ARROW, KIT::DOWN},
    };
    for (const Case& c : cases) {
        auto button = Button::create(shell.get(), c.style);
        constexpr int kinds = KIT::PUSH | KIT::CHECK | KIT::RADIO | KIT::TOGGLE | KIT::ARROW;
        EXPECT_EQ(button->getStyle() & kinds, c.kind) << std::hex << c.style;
        EXPECT_EQ(button->getAlignment(), c.alignment) << std::hex << c.style;
        if (c.kind == KIT::ARROW) {
            EXPECT_TRUE(button->getStyle() & KIT::NO_FOCUS);
        }
    }
}

TEST_F(ButtonTest, EveryKindWithTextAndImageSendsSelectionAfterTheClick) {
    auto image = solidImage(display.get(), 12, 12, 0x0000FF);
    struct Case {
        int style;
        bool selectedAfter;
    } cases[] = {{KIT::PUSH, false}, {KIT::CHECK, true}, {KIT::RADIO, true}, {KIT::TOGGLE, true},
                 {KIT::ARROW, false}};
    for (const Case& c : cases) {
        auto button = Button::create(shell.get(), c.style);
        button->setBounds(0, 0, 80, 30);  // a native click lands inside the button
        button->setText("&Go");
        button->setImage(image.get());
        auto selections = make<Recorder>();
        auto mouse = make<Recorder>();
        button->addListener(KIT::Selection, selections.get());
        button->addListener(KIT::MouseDown, mouse.get());
        button->click();
        // Posted, not sent: nothing has arrived while the click returns.
        EXPECT_EQ(selections->count(KIT::Selection), 0) << c.style;
        deliver(display.get());
        EXPECT_EQ(selections->count(KIT::Selection), 1) << c.style;
        EXPECT_EQ(mouse->types.size(), 0u) << c.style;
        EXPECT_EQ(button->getSelection(), c.selectedAfter) << c.style;
        EXPECT_EQ(button->getText(), c.style == KIT::ARROW ? "" : "&Go");
        EXPECT_EQ(button->getImage().get(), c.style == KIT::ARROW ? nullptr : image.get());
    }
}

TEST_F(ButtonTest, ImageGoesToTheNativeButtonAndDisposedImagesAreRefused) {
    auto button = Button::create(shell.get(), KIT::PUSH);
    button->setText("Home");
    auto image = solidImage(display.get(), 16, 16, 0xFF0000);
    button->setImage(image.get());
    BUTTON_IMAGELIST record{};
    SendMessageW(button->getHandle(), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
    ASSERT_NE(record.himl, nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(record.himl, &cx, &cy);
    EXPECT_EQ(cx, 16);
    // With a text the image sits on the left, whatever the alignment.
    EXPECT_EQ(record.uAlign, static_cast<UINT>(BUTTON_IMAGELIST_ALIGN_LEFT));

    auto gone = solidImage(display.get(), 4, 4, 0);
    gone->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { button->setImage(gone.get()); });
    button->setImage(nullptr);
    record = BUTTON_IMAGELIST{};
    SendMessageW(button->getHandle(), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(record.himl, nullptr);
}

TEST_F(ButtonTest, MnemonicClicksAPushButtonAndDisablingSwapsItsImageList) {
    auto push = Button::create(shell.get(), KIT::PUSH);
    push->setBounds(0, 0, 120, 30);
    push->setText(" &Home ");
    push->setImage(solidImage(display.get(), 16, 16, 0x0000FF).get());
    auto events = make<Recorder>();
    push->addListener(KIT::Selection, events.get());
    shell->open();
    EXPECT_TRUE(push->mnemonicMatch(u'h'));
    EXPECT_FALSE(push->mnemonicMatch(u'o'));
    EXPECT_TRUE(push->mnemonicHit(u'h'));
    deliver(display.get());
    EXPECT_EQ(events->count(KIT::Selection), 1);

    // The colour of the picture the native button draws from its list.
    auto shownColour = [&] {
        BUTTON_IMAGELIST record{};
        SendMessageW(push->getHandle(), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
        auto canvas = solidImage(display.get(), 16, 16, 0xFFFFFF);
        auto gc = graphics::GC::create(canvas.get());
        ImageList_Draw(record.himl, 0, gc->handle, 0, 0, ILD_NORMAL);
        gc->dispose();
        return pixelAt(canvas.get(), 8, 8);
    };
    EXPECT_EQ(shownColour(), 0x0000FF);
    push->setEnabled(false);  // a disabled-look copy replaces the image
    EXPECT_NE(shownColour(), 0x0000FF);
    push->setEnabled(true);
    EXPECT_EQ(shownColour(), 0x0000FF);
}

TEST_F(ButtonTest, RadioGroupKeepsOneSelectedUnlessTheParentSaysNoGroup) {
    for (bool grouped : {true, false}) {
        auto group = Composite::create(shell.get(), grouped ? 0 : KIT::NO_RADIO_GROUP);
        group->setBounds(0, 0, 100, 100);
        Ref<Button> radios[3];
        auto events = make<Recorder>();
        for (auto& radio : radios) {
            radio = Button::create(group.get(), KIT::RADIO);
            radio->setBounds(0, 0, 80, 20);
            radio->addListener(KIT::Selection, events.get());
        }
        auto push = Button::create(group.get(), KIT::PUSH);  // not part of any group
        radios[0]->click();
        radios[1]->click();
        deliver(display.get());
        EXPECT_EQ(radios[0]->getSelection(), !grouped);
        EXPECT_TRUE(radios[1]->getSelection());
        EXPECT_FALSE(radios[2]->getSelection());
        EXPECT_FALSE(push->getSelection());
        // Grouped: the first click, then the second click's deselection and its own.
        EXPECT_EQ(events->count(KIT::Selection), grouped ? 3 : 2);
        if (grouped) {
            EXPECT_EQ(events->widgets[1], radios[0].get());
            EXPECT_EQ(events->widgets[2], radios[1].get());
        }
        group->dispose();
    }
}

TEST_F(ButtonTest, GrayedCheckBoxShowsTheThirdStateOnlyWhileSelected) {
    auto check = Button::create(shell.get(), KIT::CHECK);
    auto nativeState = [&] { return SendMessageW(check->getHandle(), BM_GETCHECK, 0, 0); };
    check->setGrayed(true);
    EXPECT_EQ(nativeState(), BST_UNCHECKED);
    check->setSelection(true);
    EXPECT_EQ(nativeState(), BST_INDETERMINATE);
    EXPECT_TRUE(check->getSelection());
    check->setGrayed(false);
    EXPECT_EQ(nativeState(), BST_CHECKED);
    EXPECT_TRUE(check->getSelection());
    EXPECT_FALSE(check->getGrayed());

    auto radio = Button::create(shell.get(), KIT::RADIO);
    radio->setGrayed(true);  // not a check box: ignored
    EXPECT_FALSE(radio->getGrayed());
    auto push = Button::create(shell.get(), KIT::PUSH);
    push->setSelection(true);
    EXPECT_FALSE(push->getSelection());
}

TEST_F(ButtonTest, PreferredSizesFollowTheTextAndTheCommandLinkSearchEnds) {
    auto push = Button::create(shell.get(), KIT::PUSH);
    auto empty = push->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    push->setText("A longer caption");
    auto withText = push->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    EXPECT_GT(withText.x, empty.x + 40);
    EXPECT_EQ(push->computeSize(77, 33, true), graphics::Point(77, 33));

    auto link = Button::create(shell.get(), Button::COMMAND_LINK);
    link->setText("Command");
    link->setNote("A note long enough to need a few lines of its own at any width");
    auto size = link->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);  // must return
    EXPECT_GE(size.x, 0);
    EXPECT_LE(size.x, 0x4000);
}

TEST_F(ButtonTest, DisposedButtonsRaiseInsteadOfTouchingTheirWindow) {
    auto push = Button::create(shell.get(), KIT::PUSH);
    push->dispose();
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { push->click(); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { push->setDefault(true); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { push->isDefaultButton(); });
}

TEST_F(ButtonTest, DefaultButtonCarriesTheNativeDefaultLook) {
    auto push = Button::create(shell.get(), KIT::PUSH);
    push->setDefault(true);
    EXPECT_TRUE(push->isDefaultButton());
    push->setDefault(false);
    EXPECT_FALSE(push->isDefaultButton());
    auto check = Button::create(shell.get(), KIT::CHECK);
    check->setDefault(true);
    EXPECT_FALSE(check->isDefaultButton());
}

// Return reaches the focus control as the user's key would: posted, then
// taken by the display's key translation.
void pressReturn(Display* display, Control* focus) {
    PostMessageW(focus->getHandle(), WM_KEYDOWN, VK_RETURN, 0);
    pump(display);
}

TEST_F(ButtonTest, DefaultButtonFollowsTheFocusAndReturnClicksIt) {
    shell->open();
    auto ok = Button::create(shell.get(), KIT::PUSH);
    auto other = Button::create(shell.get(), KIT::PUSH);
    auto check = Button::create(shell.get(), KIT::CHECK);
    ok->setBounds(10, 10, 80, 30);
    other->setBounds(100, 10, 80, 30);
    check->setBounds(190, 10, 80, 30);
    auto okClicks = make<Recorder>();
    auto otherClicks = make<Recorder>();
    ok->addListener(KIT::Selection, okClicks.get());
    other->addListener(KIT::Selection, otherClicks.get());
    shell->setDefaultButton(ok.get());
    pump(display.get());

    // A focused push button takes the default look and Return clicks it.
    ASSERT_TRUE(other->setFocus());
    pump(display.get());
    EXPECT_TRUE(other->isDefaultButton());
    EXPECT_FALSE(ok->isDefaultButton());
    EXPECT_EQ(shell->getDefaultButton(), other.get());
    pressReturn(display.get(), other.get());
    EXPECT_EQ(otherClicks->count(KIT::Selection), 1);
    EXPECT_EQ(okClicks->count(KIT::Selection), 0);

    // Focus elsewhere gives the look back to the chosen button, which Return clicks.
    ASSERT_TRUE(check->setFocus());
    pump(display.get());
    EXPECT_FALSE(other->isDefaultButton());
    EXPECT_TRUE(ok->isDefaultButton());
    EXPECT_EQ(shell->getDefaultButton(), ok.get());
    pressReturn(display.get(), check.get());
    EXPECT_EQ(okClicks->count(KIT::Selection), 1);
    EXPECT_EQ(otherClicks->count(KIT::Selection), 1);

    // Choosing a button while another push button has the focus moves the
    // look at once; the focus leaving then keeps it there.
    ASSERT_TRUE(other->setFocus());
    pump(display.get());
    shell->setDefaultButton(ok.get());
    EXPECT_TRUE(ok->isDefaultButton());
    EXPECT_FALSE(other->isDefaultButton());
    ASSERT_TRUE(check->setFocus());
    pump(display.get());
    EXPECT_TRUE(ok->isDefaultButton());

    // Clearing the choice leaves no default: Return clicks nothing.
    shell->setDefaultButton(nullptr);
    EXPECT_EQ(shell->getDefaultButton(), nullptr);
    EXPECT_FALSE(ok->isDefaultButton());
    pressReturn(display.get(), check.get());
    EXPECT_EQ(okClicks->count(KIT::Selection), 1);

    // A disposed choice is forgotten when the focus leaves a push button.
    shell->setDefaultButton(ok.get());
    ASSERT_TRUE(other->setFocus());
    pump(display.get());
    ok->dispose();
    ASSERT_TRUE(check->setFocus());
    pump(display.get());
    EXPECT_FALSE(other->isDefaultButton());
    EXPECT_EQ(shell->getDefaultButton(), nullptr);
    pressReturn(display.get(), check.get());
    EXPECT_EQ(otherClicks->count(KIT::Selection), 1);
}

}  // namespace
