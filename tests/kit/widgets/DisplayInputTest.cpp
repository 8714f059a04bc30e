// The display's window-free share of input: the key table, character
// helpers, click counting and synthetic input refusals.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "support/ImportSwap.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

// Several toolkit codes share VK_RETURN: CR, KEYPAD_CR and LF all untranslate to it, but
// translating VK_RETURN answers CR, the first of them. Letters are in neither direction of the
// table, so both lookups answer 0.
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
    // controlKey maps 'a' to 1 and '_' to 31, and '@' to 0. A character outside that range, such
    // as '1', comes back unchanged.
    EXPECT_EQ(display->controlKey('a'), 1);
    EXPECT_EQ(display->controlKey('@'), 0);
    EXPECT_EQ(display->controlKey('_'), 31);
    EXPECT_EQ(display->controlKey('1'), '1');
    // numpadKey answers the character a keypad key types, such as VK_NUMPAD3 to '3' and VK_DIVIDE
    // to '/'. VK_SEPARATOR has none and answers 0.
    EXPECT_EQ(display->numpadKey(VK_NUMPAD3), '3');
    EXPECT_EQ(display->numpadKey(VK_DIVIDE), '/');
    EXPECT_EQ(display->numpadKey(VK_SEPARATOR), 0);
    EXPECT_EQ(display->shiftedKey('1'), '!');
    EXPECT_EQ(display->shiftedKey(VK_F1), 0);

    // These pin withCrLf as it stands: an empty string stays empty and a lone LF gains a CR.
    // Strings that already hold a CR LF come back as the expectations below show.
    EXPECT_EQ(Display::withCrLf(""), "");
    EXPECT_EQ(Display::withCrLf("a\nb"), "a\r\nb");
    EXPECT_EQ(Display::withCrLf("a\r\nb\nc"), "a\r\nb\nc");
    EXPECT_EQ(Display::withCrLf("a\nb\r\nc"), "a\r\nb\r\r\nc");
    EXPECT_EQ(Display::withCrLf("\n"), "\r\n");
}

// The message-only window and the desktop serve as two different windows. The calls follow each
// other well inside the double-click time.
TEST(DisplayInputTest, ClickCountsWithinTimeAndRectangle) {
    auto display = Display::getDefault();
    HWND a = display->hwndMessage;
    HWND b = GetDesktopWindow();
    LPARAM at = MAKELPARAM(10, 10);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, a, at), 1);
    // A MouseUp answers the current count without starting a new one, so the next MouseDown counts
    // 2.
    EXPECT_EQ(display->getClickCount(KIT::MouseUp, 1, a, at), 1);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, a, at), 2);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, a, at), 3);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 3, a, at), 1);  // another button
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 3, b, at), 1);  // another window
    // One pixel beyond the double-click width from the last click at x 10, so the click falls
    // outside the rectangle.
    LPARAM away = MAKELPARAM(10 + GetSystemMetrics(SM_CXDOUBLECLK) + 1, 10);
    EXPECT_EQ(display->getClickCount(KIT::MouseDown, 3, b, away), 1);  // outside the rectangle
    // A move is not a click and answers 0.
    EXPECT_EQ(display->getClickCount(KIT::MouseMove, 3, b, away), 0);
}

TEST(DisplayInputTest, SyntheticInputThatCannotBePostedAnswersFalse) {
    auto display = Display::getDefault();
    // Only the null event raises. Every other refusal below answers false without an error.
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { display->postInputEvent(nullptr); });
    Event e;
    e.type = KIT::KeyDown;
    // LF as a key, button 6, wheel detail 7 and a Paint event are each refused.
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

namespace {

// What postInputEvent handed to the system, without moving anything.
INPUT lastInput{};
// Replaces SendInput while the swap lasts. It keeps the input of a one-element call and reports
// every input as accepted, so nothing reaches the system.
UINT WINAPI recordInput(UINT count, INPUT* inputs, int) {
    if (count == 1) lastInput = inputs[0];
    return count;
}

}  // namespace

TEST(DisplayInputTest, SyntheticMovesSpanTheVirtualScreenAndStayInRange) {
    internal::win32::OS::initialize();
    auto display = Display::getDefault();
    // The swap swaps the user32 SendInput import back when it goes out of scope at the end of the
    // test.
    kit_test::ImportSwap swap("user32.dll", "SendInput", reinterpret_cast<void*>(&recordInput));
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    ASSERT_GT(width, 1);
    Event e;
    e.type = KIT::MouseMove;
    struct Case {
        int x, y;
        int64_t dx, dy;
    };
    // Absolute coordinates run from 0 at the virtual screen's first pixel to 65535 at its last.
    // The fourth case's numbers need the 64-bit product, since 40000 * 65535 is beyond INT32_MAX.
    // With left 0 and width 1920 it gives (2621400000 + 1918) / 1919 = 1366024.
    const Case cases[] = {
        {left, top, 0, 0},
        {left + width - 1, top + height - 1, 65535, 65535},
        // Far outside the screen: the farthest the system takes, never a
        // wrapped product.
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
        {40000, -40000, ((40000 - left) * int64_t{65535} + width - 2) / (width - 1),
         ((-40000 - top) * int64_t{65535} + height - 2) / (height - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        e.x = c.x;
        e.y = c.y;
        lastInput = {};
        EXPECT_TRUE(display->postInputEvent(&e));
        EXPECT_EQ(lastInput.type, static_cast<DWORD>(INPUT_MOUSE));
        EXPECT_EQ(lastInput.mi.dwFlags,
                  static_cast<DWORD>(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK));
        EXPECT_EQ(lastInput.mi.dx, c.dx);
        EXPECT_EQ(lastInput.mi.dy, c.dy);
    }
    // Wheel notches: a page is 120 a notch; a count beyond what fits is the most that does.
    e.type = KIT::MouseWheel;
    // A page is 120 per notch, so a count of -2 gives -240. INT32_MAX notches do not fit and
    // answer INT32_MAX.
    e.detail = KIT::SCROLL_PAGE;
    e.count = -2;
    EXPECT_TRUE(display->postInputEvent(&e));
    EXPECT_EQ(static_cast<int>(lastInput.mi.mouseData), -240);
    e.count = INT32_MAX;
    EXPECT_TRUE(display->postInputEvent(&e));
    EXPECT_EQ(static_cast<int>(lastInput.mi.mouseData), INT32_MAX);
    e.detail = KIT::SCROLL_LINE;
    e.count = INT32_MIN;
    UINT lines = 0;
    // Line scrolling depends on the user's wheel-lines setting. It is checked only when that
    // setting is a number of lines, not 0 or page scrolling.
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines != 0 && lines != WHEEL_PAGESCROLL) {
        EXPECT_TRUE(display->postInputEvent(&e));
        EXPECT_EQ(static_cast<int>(lastInput.mi.mouseData), INT32_MIN);
    }
}

TEST(DisplayInputTest, MenuItemIdsFarOutsideTheTableFindNothing) {
    auto display = Display::getDefault();
    // Ids below, at and far above the table's start, including the extremes of int, all answer
    // null.
    for (int id : {INT32_MIN, INT32_MIN + 107, -1, 0, 107, INT32_MAX})
        EXPECT_EQ(display->getMenuItem(id), nullptr) << id;
}

namespace {
// The time the replaced GetMessageTime answers. Each case sets it before its click.
LONG messageTime = 0;
LONG WINAPI fixedMessageTime() { return messageTime; }
}  // namespace

// Message times are milliseconds that wrap after 49.7 days; two clicks half
// that span apart are far apart, whichever way the distance is taken.
TEST(DisplayInputTest, ClicksHalfTheClockApartCountAsNewClicks) {
    auto display = Display::getDefault();
    // GetMessageTime is swapped for fixedMessageTime, so each click's time is exactly what the
    // loop sets.
    kit_test::ImportSwap swap("user32.dll", "GetMessageTime", reinterpret_cast<void*>(&fixedMessageTime));
    const HWND window = display->hwndMessage;
    const LPARAM at = MAKELPARAM(10, 10);
    // INT32_MIN and INT32_MAX lie half the 32-bit clock away from 0 in either direction, so the
    // second click counts 1. A click 5 ms later is inside the double-click time and counts 2.
    for (LONG later : {LONG{INT32_MIN}, LONG{INT32_MAX}, LONG{5}}) {
        SCOPED_TRACE(later);
        // Resetting to 0 also puts the first click half the clock away from the previous
        // iteration's click, so it counts 1 anew.
        messageTime = 0;
        EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, window, at), 1);
        messageTime = later;
        EXPECT_EQ(display->getClickCount(KIT::MouseDown, 1, window, at), later == 5 ? 2 : 1);
    }
}
