#include <gtest/gtest.h>

#include <windows.h>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyledText.h"

namespace kit::custom {
namespace {

using widgets::test::Recorder;
using widgets::test::WidgetFixture;

// Key messages sent straight to the focused widget, modifiers through the
// thread's keyboard state.
struct StyledTextKeys : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        text = StyledText::create(shell.get(), 0);
        text->setBounds(0, 0, 300, 100);
        ASSERT_TRUE(text->setFocus());
    }
    void TearDown() override {
        modifiers(false, false);
        WidgetFixture::TearDown();
    }
    void modifiers(bool ctrl, bool shift) {
        BYTE keyboard[256] = {};
        keyboard[VK_CONTROL] = ctrl ? 0x80 : 0;
        keyboard[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keyboard);
    }
    void key(UINT vk, bool ctrl = false, bool shift = false) {
        modifiers(ctrl, shift);
        SendMessageW(hwnd(), WM_KEYDOWN, vk, 0);
        SendMessageW(hwnd(), WM_KEYUP, vk, 0xC0000000);
        modifiers(false, false);
    }
    void type(const std::u16string& chars) {
        for (char16_t c : chars) {
            const SHORT vk = VkKeyScanW(c);
            SendMessageW(hwnd(), WM_KEYDOWN, vk == -1 ? 0 : (vk & 0xFF), 0);
            SendMessageW(hwnd(), WM_CHAR, c, 0);
            SendMessageW(hwnd(), WM_KEYUP, vk == -1 ? 0 : (vk & 0xFF), 0xC0000000);
        }
    }
    HWND hwnd() const { return reinterpret_cast<HWND>(text->getHandle()); }
    Ref<StyledText> text;
};

TEST_F(StyledTextKeys, TypingDeletingAndMovingByCharacterAndWord) {
    auto recorder = make<Recorder>();
    text->addListener(KIT::Verify, recorder.get());
    text->addListener(KIT::Modify, recorder.get());
    type(u"hello world");
    EXPECT_EQ(text->getText(), "hello world");
    EXPECT_EQ(text->getCaretOffset(), 11);
    EXPECT_EQ(recorder->count(KIT::Modify), 11);
    type(u"\b");  // backspace is reported from its character
    EXPECT_EQ(text->getText(), "hello worl");
    key(VK_LEFT, true);  // word previous
    EXPECT_EQ(text->getCaretOffset(), 6);
    key(VK_DELETE);
    EXPECT_EQ(text->getText(), "hello orl");
    key(VK_HOME);
    EXPECT_EQ(text->getCaretOffset(), 0);
    key(VK_RIGHT, true);  // word next
    EXPECT_EQ(text->getCaretOffset(), 6);
    key(VK_END);
    EXPECT_EQ(text->getCaretOffset(), 9);
    type(u"\r");
    type(u"x");
    EXPECT_EQ(text->getText(), "hello orl\r\nx");
    key(VK_LEFT);
    key(VK_LEFT);  // over the whole delimiter
    EXPECT_EQ(text->getCaretOffset(), 9);
    key(VK_DELETE);  // joins the lines
    EXPECT_EQ(text->getText(), "hello orlx");
}

TEST_F(StyledTextKeys, ShiftSelectionReversesAtTheAnchorAndTypingReplacesIt) {
    text->setText("abcdef");
    text->setCaretOffset(3);
    key(VK_RIGHT, false, true);
    key(VK_RIGHT, false, true);
    EXPECT_EQ(text->getSelection(), graphics::Point(3, 5));
    key(VK_LEFT, true, true);  // word previous with selection: past the anchor
    EXPECT_EQ(text->getSelection(), graphics::Point(0, 3));
    type(u"Z");
    EXPECT_EQ(text->getText(), "Zdef");
    EXPECT_EQ(text->getSelectionCount(), 0);
}

TEST_F(StyledTextKeys, OverwriteReplacesWholeCharactersAndReadOnlyIgnoresKeys) {
    text->setText("\xE2\x82\xAC" "b");  // euro sign, then b
    text->setCaretOffset(0);
    key(VK_INSERT);
    type(u"x");
    EXPECT_EQ(text->getText(), "xb");  // all three units of the euro sign went
    text->setEditable(false);
    type(u"y");
    type(u"\b");  // backspace is reported from its character
    EXPECT_EQ(text->getText(), "xb");
    text->setEditable(true);
    text->setTextLimit(2);
    key(VK_INSERT);  // back to inserting
    type(u"q");
    EXPECT_EQ(text->getText(), "xb");
}

// Mouse messages as the system sends them, delivered through the event loop.
TEST_F(StyledTextKeys, ClicksPlaceTheCaretAndDoubleClicksSelectWords) {
    text->setText("alpha beta gamma\r\nsecond line");
    ASSERT_TRUE(widgets::test::pointerTo(POINT{1000, 700}));  // the real pointer, away from the shell, sends no moves of its own
    widgets::test::pump(display.get());
    const auto mouse = [&](UINT msg, int x, int y, WPARAM keys) {
        SendMessageW(hwnd(), msg, keys, MAKELPARAM(x, y));
        display->runDeferredEvents();  // button events are posted after the message
        widgets::test::pump(display.get());
    };
    mouse(WM_LBUTTONDOWN, 290, 5, MK_LBUTTON);  // right of the first line's text
    mouse(WM_LBUTTONUP, 290, 5, 0);
    EXPECT_EQ(text->getCaretOffset(), 16);
    EXPECT_EQ(text->getSelectionCount(), 0);
    mouse(WM_LBUTTONDOWN, 0, 5, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 0, 5, 0);
    EXPECT_EQ(text->getCaretOffset(), 0);
    // Dragging from the end of the second line up to the start selects across
    // the delimiter (presses far apart, so none counts as a double click).
    const int second = 5 + text->getLineHeight();
    mouse(WM_LBUTTONDOWN, 290, second, MK_LBUTTON);
    // A move at the screen point of the previous one reports nothing: post it
    // with the pointer at a new (off-shell) point.
    ASSERT_TRUE(widgets::test::pointerTo(POINT{1003, 703}));
    PostMessageW(hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, 5));
    widgets::test::pump(display.get());
    display->runDeferredEvents();
    mouse(WM_LBUTTONUP, 0, 5, 0);
    EXPECT_EQ(text->getSelection(), graphics::Point(0, text->getCharCount()));
    EXPECT_EQ(text->getCaretOffset(), 0);
    // A double click on the last word of the first line selects it.
    mouse(WM_LBUTTONDOWN, 290, 5, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 290, 5, 0);
    mouse(WM_LBUTTONDBLCLK, 290, 5, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 290, 5, 0);
    EXPECT_EQ(text->getSelectionText(), "gamma");
}

}  // namespace
}  // namespace kit::custom
