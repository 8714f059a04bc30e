// Buttons on real windows: the kinds their styles become, clicks of every
// kind reported as posted Selection events, radio groups, the grayed state,
// images, the bounded command-link measurement, disposed buttons, and the
// default button that follows the focus and is clicked by Return.
#include <gtest/gtest.h>

#include <algorithm>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/internal/win32/OS.h"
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
    } cases[] = {{KIT::PUSH, false}, {KIT::CHECK, true}, {KIT::RADIO, true}, {KIT::TOGGLE, true}, {KIT::ARROW, false}};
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

// The mnemonic is the whole character after "&": accented, Cyrillic and
// Greek letters match their own key in either case and nothing that shares
// their first byte ("Ü" and "ã" both start with 0xC3).
TEST_F(ButtonTest, MnemonicsAreWholeCharacters) {
    auto push = Button::create(shell.get(), KIT::PUSH);
    struct Case {
        const char* text;
        std::u16string matching, other;
    } cases[] = {
        {"&\u00DCbernehmen", u"\u00FC\u00DC", u"\u00E3\u00C3\u00C3"},  // Übernehmen: ü Ü; not ã Ã
        {"&\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB", u"\u0444\u0424", u"\u00D0\u0430"},  // Файл: ф Ф; not Ð а
        {"\xCE\xB1 &\xCF\x89", u"\u03C9\u03A9", u"\u00CF\u03B1"},  // α ω: ω Ω; not Ï α
        {"&Go", u"gG", u"\u0147\u0167"},  // a key whose low byte is 'G' is another letter
    };
    for (const Case& c : cases) {
        push->setText(c.text);
        for (char16_t key : c.matching) EXPECT_TRUE(push->mnemonicMatch(key)) << c.text << " " << int(key);
        for (char16_t key : c.other) EXPECT_FALSE(push->mnemonicMatch(key)) << c.text << " " << int(key);
    }

    // Typed: a plain letter in a focused button reaches a sibling's mnemonic.
    auto apply = Button::create(shell.get(), KIT::PUSH);
    apply->setText("&\u00DCbernehmen");
    apply->setBounds(0, 40, 120, 30);
    push->setText("&Go");
    push->setBounds(0, 0, 120, 30);
    auto events = make<Recorder>();
    apply->addListener(KIT::Selection, events.get());
    shell->open();
    ASSERT_TRUE(push->setFocus());
    PostMessageW(push->getHandle(), WM_CHAR, 0xE3, 0);  // ã: its UTF-8 form starts like Ü's
    deliver(display.get());
    EXPECT_EQ(events->count(KIT::Selection), 0);
    EXPECT_EQ(display->getFocusControl(), push.get());
    PostMessageW(push->getHandle(), WM_CHAR, 0xFC, 0);  // ü
    deliver(display.get());
    EXPECT_EQ(events->count(KIT::Selection), 1);
    EXPECT_EQ(display->getFocusControl(), apply.get());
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
    // The text as the native button draws it: its font, one line.
    struct Extent {
        RECT text;
        TEXTMETRICW metrics;
    };
    auto measured = [](Control* control, const wchar_t* text) {
        Extent e{};
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control->getHandle(), WM_GETFONT, 0, 0)));
        DrawTextW(dc, text, -1, &e.text, DT_CALCRECT | DT_SINGLELINE);
        GetTextMetricsW(dc, &e.metrics);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return e;
    };
    auto push = Button::create(shell.get(), KIT::PUSH | KIT::BORDER);
    const int border2 = 2 * push->getBorderWidth();
    const Extent caption = measured(push.get(), L"A longer caption");
    EXPECT_EQ(push->computeSize(KIT::DEFAULT, KIT::DEFAULT, true),
              graphics::Point(12 + border2, caption.metrics.tmHeight + 10 + border2));
    push->setText("A longer caption");
    EXPECT_EQ(push->computeSize(KIT::DEFAULT, KIT::DEFAULT, true),
              graphics::Point(caption.text.right + 12 + border2, caption.text.bottom + 10 + border2));
    EXPECT_EQ(push->computeSize(77, 33, true), graphics::Point(77 + border2, 33 + border2));

    // A check box adds one glyph of the system's check-box strip and a gap.
    BITMAP strip{};
    HBITMAP glyphs = LoadBitmapW(nullptr, MAKEINTRESOURCEW(32759));
    ASSERT_NE(glyphs, nullptr);
    GetObjectW(glyphs, sizeof(strip), &strip);
    DeleteObject(glyphs);
    auto check = Button::create(shell.get(), KIT::CHECK);
    check->setText("A longer caption");
    const int gap = std::max<int>(caption.metrics.tmAveCharWidth, 8);
    EXPECT_EQ(check->computeSize(KIT::DEFAULT, KIT::DEFAULT, true),
              graphics::Point(caption.text.right + strip.bmWidth / 4 + gap,
                              std::max<int>(caption.text.bottom, strip.bmHeight / 3 + 3)));

    auto link = Button::create(shell.get(), Button::COMMAND_LINK);
    link->setText("Command");
    link->setNote("A note long enough to need a few lines of its own at any width");
    auto size = link->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);  // must return
    EXPECT_GE(size.x, 0);
    EXPECT_LE(size.x, 0x4000);
}

// The shell's default-button logic and mnemonics call these without a widget
// check: a released button is simply not the default and does nothing.
TEST_F(ButtonTest, DisposedButtonsAreNotTheDefaultAndIgnoreClicks) {
    auto push = Button::create(shell.get(), KIT::PUSH);
    push->setDefault(true);
    ASSERT_TRUE(push->isDefaultButton());
    push->dispose();
    EXPECT_FALSE(push->isDefaultButton());
    push->setDefault(true);
    push->click();
    EXPECT_FALSE(push->isDefaultButton());
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { push->setText("x"); });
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

// Older common controls (before version 6) show one native picture: an icon
// for an image with a transparent pixel up to 128 pixels, a bitmap flattened
// on the button's colour for a larger one, the image's own bitmap when it is
// opaque, and a mirrored bitmap on a right-to-left button.
TEST_F(ButtonTest, OlderCommonControlsShowOneNativePicture) {
    using internal::win32::OS;
    struct Restore {
        int major = OS::COMCTL32_MAJOR;
        ~Restore() { OS::COMCTL32_MAJOR = major; }
    } restore;
    OS::COMCTL32_MAJOR = 5;
    constexpr COLORREF red = 0x0000FF;  // COLORREF order: blue, green, red
    auto seeThrough = [&](int width, int height) {
        Ref<graphics::ImageData> data = solidImage(display.get(), width, height, red)->getImageData();
        data->transparentPixel = data->getPixel(0, 0);  // every pixel is see-through
        return graphics::Image::fromImageData(display.get(), data);
    };
    auto opaque = solidImage(display.get(), 16, 16, red);
    struct Case {
        const char* name;
        Ref<graphics::Image> image;
        int style;
        LONG_PTR kind;
        bool ownHandle;
    } cases[] = {
        {"small see-through", seeThrough(16, 16), KIT::PUSH, BS_ICON, false},
        {"large see-through", seeThrough(130, 20), KIT::PUSH, BS_BITMAP, false},
        {"opaque", opaque, KIT::CHECK, BS_BITMAP, true},
        {"mirrored", seeThrough(16, 16), KIT::PUSH | KIT::RIGHT_TO_LEFT, BS_BITMAP, false},
    };
    for (const Case& c : cases) {
        auto button = Button::create(shell.get(), c.style);
        button->setImage(c.image.get());
        HWND hwnd = button->getHandle();
        EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & (BS_ICON | BS_BITMAP), c.kind) << c.name;
        const WPARAM type = c.kind == BS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        auto shown = reinterpret_cast<HANDLE>(SendMessageW(hwnd, BM_GETIMAGE, type, 0));
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(shown == c.image->handle, c.ownHandle) << c.name;
        if (std::string(c.name) == "large see-through") {
            // Flattened: the see-through pixels show the button's colour.
            HDC memory = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(memory, shown);
            EXPECT_EQ(GetPixel(memory, 5, 5), static_cast<COLORREF>(button->getBackgroundPixel()));
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        button->setImage(nullptr);
        EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & (BS_ICON | BS_BITMAP), 0) << c.name;
        button->dispose();
    }
}

// While the native button is made, its parent swallows the keyboard-cue
// changes the new button reports, so they cannot spread to the whole window.
bool parentSwallowedUIState = false;
Composite* creatingParent = nullptr;

LRESULT CALLBACK watchButtonCreation(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    wchar_t cls[16]{};
    if (code == HC_ACTION && message->message == WM_CREATE && GetClassNameW(message->hwnd, cls, 16) &&
        _wcsicmp(cls, L"Button") == 0) {
        parentSwallowedUIState = (creatingParent->getState() & Widget::SWALLOW_UI_STATE) != 0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ButtonTest, ParentIgnoresKeyboardCueChangesWhileTheButtonIsMade) {
    creatingParent = shell.get();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, watchButtonCreation, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    auto button = Button::create(shell.get(), KIT::PUSH);
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(parentSwallowedUIState);
    EXPECT_EQ(shell->getState() & Widget::SWALLOW_UI_STATE, 0);
}

// On a themed system a check box with a colour of its own shows no themed
// parent through it: a change of the keyboard cues does not redraw it.
TEST_F(ButtonTest, ThemedCheckBoxWithItsOwnColourIsNotRedrawnForKeyboardCues) {
    using internal::win32::OS;
    struct Restore {
        decltype(OS::IsAppThemed) themed = OS::IsAppThemed;
        int major = OS::COMCTL32_MAJOR;
        ~Restore() {
            OS::IsAppThemed = themed;
            OS::COMCTL32_MAJOR = major;
        }
    } restore;
    OS::COMCTL32_MAJOR = 6;
    OS::IsAppThemed = []() -> BOOL { return TRUE; };
    auto check = Button::create(shell.get(), KIT::CHECK);
    check->setBounds(0, 0, 80, 20);
    auto colour = graphics::Color::create(display.get(), 200, 10, 10);
    check->setBackground(colour.get());
    shell->open();
    pump(display.get());
    HWND hwnd = check->getHandle();
    ValidateRect(hwnd, nullptr);
    SendMessageW(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(hwnd, &pending, FALSE));
}

}  // namespace
