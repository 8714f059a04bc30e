// The display's window-free share of input: the key table, character
// helpers, click counting and synthetic input refusals.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

TEST(DisplayInputTest, KeyTableTranslatesByTheFirstRow) {
    EXPECT_EQ(Display::translateKey(VK_RETURN), KIT::CR);
    EXPECT_EQ(Display::untranslateKey(KIT::KEYPAD_CR), VK_RETURN);
    EXPECT_EQ(Display::untranslateKey(KIT::LF), VK_RETURN);
    EXPECT_EQ(Display::translateKey(VK_F15), 0x1000018);
    EXPECT_EQ(Display::translateKey(VK_NUMPAD7), KIT::KEYPAD_7);
    EXPECT_EQ(Display::translateKey(VK_SNAPSHOT), KIT::PRINT_SCREEN);
    EXPECT_EQ(Display::translateKey('A'), 0);
    EXPECT_EQ(Display::untranslateKey('a'), 0);
}

TEST(DisplayInputTest, CharacterHelpers) {
    auto display = Display::getDefault();
    EXPECT_EQ(display->controlKey('a'), 1);
    EXPECT_EQ(display->controlKey('@'), 0);
    EXPECT_EQ(display->controlKey('_'), 31);
    EXPECT_EQ(display->controlKey('1'), '1');
    EXPECT_EQ(display->numpadKey(VK_NUMPAD3), '3');
    EXPECT_EQ(display->numpadKey(VK_DIVIDE), '/');
    EXPECT_EQ(display->numpadKey(VK_SEPARATOR), 0);
    EXPECT_EQ(display->shiftedKey('1'), '!');
    EXPECT_EQ(display->shiftedKey(VK_F1), 0);

    EXPECT_EQ(Display::withCrLf(""), "");
    EXPECT_EQ(Display::withCrLf("a\nb"), "a\r\nb");
    EXPECT_EQ(Display::withCrLf("a\r\nb\nc"), "a\r\nb\nc");
    EXPECT_EQ(Display::withCrLf("a\nb\r\nc"), "a\r\nb\r\r\nc");
    EXPECT_EQ(Display::withCrLf("\n"), "\r\n");
}

TEST(DisplayInputTest, ClickCountsWithinTimeAndRectangle) {
    auto display = Display::getDefault();
    HWND a = display->hwndMessage;
    HWND b = GetDesktopWindow();
    LPARAM at = MAKELPARAM(10, 10);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, a, at), 1);
    EXPECT_EQ(display->getClickCount(KIT::MouseUp, 1, a, at), 1);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, a, at), 2);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, a, at), 3);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 3, a, at), 1);  // another button
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 3, b, at), 1);  // another window
    LPARAM away = MAKELPARAM(10 + GetSystemMetrics(SM_CXDOUBLECLK) + 1, 10);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 3, b, away), 1);  // outside the rectangle
    EXPECT_EQ(display->getClickCount(KIT::MouseMove, 3, b, away), 0);
}

TEST(DisplayInputTest, SyntheticInputThatCannotBePostedAnswersFalse) {
    auto display = Display::getDefault();
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { display->postInputEvent(nullptr); });
    Event e;
    e.type = KIT::KeyDown;
    e.character = KIT::LF;
    EXPECT_FALSE(display->postInputEvent(&e));
    e.type = KIT::MouseDown;
    e.button = 6;
    EXPECT_FALSE(display->postInputEvent(&e));
    e.type = KIT::MouseWheel;
    e.detail = 7;
    EXPECT_FALSE(display->postInputEvent(&e));
    e.type = KIT::Paint;
    EXPECT_FALSE(display->postInputEvent(&e));
}

}  // namespace
