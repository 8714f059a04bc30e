#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextListeners.h"
#include "kit/custom/StyledTextTypedEvents.h"
#include "kit/graphics/Color.h"
#include "kit/dnd/Clipboard.h"
#include "kit/dnd/RTFTransfer.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Caret.h"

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
    // Ctrl with a letter, as the system reports it: the key, then its control character.
    void ctrlLetter(char letter) {
        modifiers(true, false);
        SendMessageW(hwnd(), WM_KEYDOWN, static_cast<WPARAM>(letter), 0);
        SendMessageW(hwnd(), WM_CHAR, static_cast<WPARAM>(letter - '@'), 0);
        SendMessageW(hwnd(), WM_KEYUP, static_cast<WPARAM>(letter), 0xC0000000);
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
    // Replaces the widget with one of `style` whose client area is `lines` lines high.
    void recreate(int style, int lines) {
        text->dispose();
        text = StyledText::create(shell.get(), style);
        const int height = text->getLineHeight() * lines;
        const graphics::Rectangle trim = text->computeTrim(0, 0, 200, height);
        text->setBounds(0, 0, trim.width, trim.height);
        ASSERT_TRUE(text->setFocus());
    }
    // Dispatches events (timers included) until `done` holds or five seconds pass.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            widgets::test::pump(display.get());
            display->runDeferredEvents();
            Sleep(5);
        }
        return done();
    }
    static std::string lines(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += (i ? "\r\n" : "") + std::string("row ") + std::to_string(i);
        return out;
    }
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

TEST_F(StyledTextKeys, LetterBindingsCoverBothCases) {
    using A = StyledText::Action;
    EXPECT_EQ(text->getKeyBinding('c' | KIT::CTRL), A::COPY);
    EXPECT_EQ(text->getKeyBinding('C' | KIT::CTRL), A::COPY);
    EXPECT_EQ(text->getKeyBinding('a' | KIT::CTRL), 0);
    // A letter of the upper half of the byte range is a letter too.
    text->setKeyBinding(0xE9 | KIT::CTRL, A::SELECT_ALL);
    EXPECT_EQ(text->getKeyBinding(0xC9 | KIT::CTRL), A::SELECT_ALL);
    text->setKeyBinding('Z' | KIT::CTRL, A::SELECT_ALL);
    text->setKeyBinding('z' | KIT::CTRL, 0);
    EXPECT_EQ(text->getKeyBinding('Z' | KIT::CTRL), 0);
    EXPECT_EQ(text->getKeyBinding(KIT::ARROW_RIGHT | KIT::SHIFT), A::SELECT_COLUMN_NEXT);
}

// A key code is no letter, whatever its low byte is: binding it binds it
// alone and leaves the letters (Ctrl+V of BREAK's low byte among them) as
// they were. So does a character whose low byte alone would be a letter.
TEST_F(StyledTextKeys, KeyCodesAndWideCharactersBindOnlyThemselves) {
    using A = StyledText::Action;
    const int keys[] = {KIT::KEYPAD_CR, KIT::CAPS_LOCK, KIT::NUM_LOCK,     KIT::SCROLL_LOCK,
                        KIT::PAUSE,     KIT::BREAK,     KIT::PRINT_SCREEN, 0x141 /* low byte 'A' */};
    for (int key : keys) {
        const int upper = (key & 0xFF) | KIT::CTRL, lower = std::tolower(key & 0xFF) | KIT::CTRL;
        const int upperBefore = text->getKeyBinding(upper), lowerBefore = text->getKeyBinding(lower);
        text->setKeyBinding(key | KIT::CTRL, A::SELECT_ALL);
        EXPECT_EQ(text->getKeyBinding(key | KIT::CTRL), A::SELECT_ALL) << std::hex << key;
        EXPECT_EQ(text->getKeyBinding(upper), upperBefore) << std::hex << key;
        EXPECT_EQ(text->getKeyBinding(lower), lowerBefore) << std::hex << key;
        text->setKeyBinding(key | KIT::CTRL, 0);
        EXPECT_EQ(text->getKeyBinding(key | KIT::CTRL), 0) << std::hex << key;
    }
    EXPECT_EQ(text->getKeyBinding('v' | KIT::CTRL), A::PASTE);

    // Typing p after keypad Enter was bound still types p.
    text->setKeyBinding(KIT::KEYPAD_CR, A::SELECT_ALL);
    text->setText("xy");
    type(u"p");
    EXPECT_EQ(text->getText(), "pxy");
    EXPECT_EQ(text->getSelectionCount(), 0);
}

// Ctrl+Shift+End selects to where Ctrl+End moves: in a single-line widget
// holding line breaks, the end of its one line.
TEST_F(StyledTextKeys, SelectingToTheTextEndOfASingleLineWidgetStopsAtItsLineEnd) {
    recreate(KIT::SINGLE, 1);
    text->setText("ab\r\ncd");
    key(VK_END, true, true);
    EXPECT_EQ(text->getSelection(), graphics::Point(0, 2));
    text->setCaretOffset(0);
    key(VK_END, true);
    EXPECT_EQ(text->getCaretOffset(), 2);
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
    text->setText(
        "\xE2\x82\xAC"
        "b");  // euro sign, then b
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
    ASSERT_TRUE(widgets::test::pointerTo(
        POINT{1000, 700}));  // the real pointer, away from the shell, sends no moves of its own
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

namespace kit::custom {
namespace {

TEST_F(StyledTextKeys, LineAndPageMovesKeepTheColumnAndNeverScrollPastTheEnd) {
    recreate(KIT::V_SCROLL, 10);
    text->setText(lines(25));
    const int h = text->getLineHeight();
    text->setCaretOffset(2);  // "ro|w 0"
    key(VK_DOWN);
    EXPECT_EQ(text->getCaretOffset(), text->getOffsetAtLine(1) + 2);
    key(VK_NEXT);  // page down: ten lines, the view follows
    EXPECT_EQ(text->getLineAtOffset(text->getCaretOffset()), 11);
    EXPECT_EQ(text->getCaretOffset() - text->getOffsetAtLine(11), 2);
    EXPECT_EQ(text->getTopPixel(), 10 * h);
    key(VK_NEXT);
    key(VK_NEXT);
    EXPECT_EQ(text->getLineAtOffset(text->getCaretOffset()), 24);
    EXPECT_EQ(text->getTopPixel(), 15 * h);  // the last line at the bottom, not beyond
    EXPECT_EQ(text->getTopIndex(), 15);
    // Down on the last line: the caret stays; with Shift it selects to the end.
    const int onLast = text->getCaretOffset();
    key(VK_DOWN);
    EXPECT_EQ(text->getCaretOffset(), onLast);
    key(VK_DOWN, false, true);
    EXPECT_EQ(text->getSelection(), graphics::Point(onLast, text->getCharCount()));
    key(VK_PRIOR);
    EXPECT_EQ(text->getSelectionCount(), 0);
    EXPECT_EQ(text->getLineAtOffset(text->getCaretOffset()), 14);
    EXPECT_EQ(text->getTopPixel(), 5 * h);
    key(VK_HOME, true);  // text start scrolls back up
    EXPECT_EQ(text->getTopPixel(), 0);
    // A text shorter than the view: Page Down moves the caret, the view stays.
    text->setText(lines(3));
    key(VK_NEXT);
    EXPECT_EQ(text->getLineAtOffset(text->getCaretOffset()), 2);
    EXPECT_EQ(text->getTopPixel(), 0);
    // The caret object follows the caret.
    EXPECT_EQ(text->getCaret()->getLocation(), text->getLocationAtOffset(text->getCaretOffset()));
}

// A hit on the trailing half of a character of several bytes stands after
// the whole character, never inside it: line moves, and the offset at a point.
TEST_F(StyledTextKeys, HitsOnTheTrailingHalfOfAWideCharacterEndAfterIt) {
    struct Case {
        std::string c;
        bool rightToLeft;  // the trailing half is the left one
    } cases[] = {{"\xC3\xA9", false}, {"\xD7\xA9", true}, {"\xE4\xB8\xAD", false}};
    for (const Case& k : cases) {
        const std::string& c = k.c;
        const int n = static_cast<int>(c.size());
        text->setText(c + c + c + "\n" + c + c + c + c);
        text->setCaretOffset(text->getCharCount());
        key(VK_UP);  // the column lies past the first line's end
        EXPECT_EQ(text->getCaretOffset(), 3 * n) << "line up onto " << n << "-byte characters";
        const graphics::Rectangle first = text->getTextBounds(0, n - 1);
        const int quarter = first.width / 4;
        const graphics::Point onTrailingHalf(k.rightToLeft ? first.x + quarter : first.x + first.width - quarter,
                                             first.y + 1);
        EXPECT_EQ(text->getOffsetAtLocation(&onTrailingHalf), n) << n << "-byte character";
    }
}

TEST_F(StyledTextKeys, PagesOfVariableHeightLinesStartAndEndOnWholeLines) {
    recreate(KIT::V_SCROLL, 10);
    text->setText(lines(40));
    const int client = text->getClientArea().height;
    // Line spacing makes the heights variable; pick one that leaves the
    // last visible line cut by the bottom.
    int spacing = 1;
    while (client % (text->getLineHeight() + spacing) == 0) ++spacing;
    text->setLineSpacing(spacing);
    const int h = text->getLinePixel(1) - text->getLinePixel(0);
    ASSERT_EQ(h, text->getLineHeight() + spacing);
    const int cut = client / h;  // the line the bottom cuts
    ASSERT_GT(client % h, 0);
    text->setCaretOffset(text->getOffsetAtLine(2));
    key(VK_NEXT);  // the cut line becomes the top line, whole
    EXPECT_EQ(text->getTopIndex(), cut);
    EXPECT_EQ(text->getLinePixel(cut), 0);
    EXPECT_EQ(text->getLineAtOffset(text->getCaretOffset()), cut + 2);
    // With the top line partly scrolled out, Page Up brings it back whole
    // at the bottom.
    text->setTopPixel(cut * h + h / 3);
    ASSERT_EQ(text->getLinePixel(cut), -(h / 3));
    text->setCaretOffset(text->getOffsetAtLine(cut + 2));
    key(VK_PRIOR);
    EXPECT_EQ(text->getLinePixel(cut) + h, client);
}

TEST_F(StyledTextKeys, WrappedLinesMoveByVisualLine) {
    recreate(KIT::V_SCROLL | KIT::WRAP, 10);
    text->setText("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu\r\nend");
    const int h = text->getLineHeight();
    ASSERT_GE(text->getLinePixel(1), 2 * h);  // the first line wraps
    text->setCaretOffset(0);
    key(VK_END);  // the end of the first row, not of the line
    const int rowEnd = text->getCaretOffset();
    EXPECT_GT(rowEnd, 0);
    EXPECT_LT(rowEnd, text->getLine(0).size());
    EXPECT_EQ(text->getLocationAtOffset(rowEnd).y, 0);
    key(VK_HOME);
    EXPECT_EQ(text->getCaretOffset(), 0);
    key(VK_DOWN);  // the next row of the same line
    EXPECT_EQ(text->getLineAtOffset(text->getCaretOffset()), 0);
    EXPECT_EQ(text->getLocationAtOffset(text->getCaretOffset()).y, h);
    key(VK_END, true);
    EXPECT_EQ(text->getCaretOffset(), text->getCharCount());
}

// At a wrap point one offset has two places: the end of the upper visual
// line and the start of the lower one. A click on the trailing half of the
// upper line's last character leaves the caret at that line's end (caret
// alignment 0); a click on the leading half of the lower line's first
// character puts it at the lower line's start (alignment 1).
TEST_F(StyledTextKeys, AClickAtAWrapPointPutsTheCaretOnTheVisualLineClicked) {
    recreate(KIT::V_SCROLL | KIT::WRAP, 10);
    text->setText("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
    const int h = text->getLineHeight();
    ASSERT_GE(text->getLinePixel(1), 2 * h);  // the line wraps
    text->setCaretOffset(0);
    key(VK_END);
    const int rowEnd = text->getCaretOffset();  // where the second visual line starts
    ASSERT_GT(rowEnd, 0);
    ASSERT_TRUE(widgets::test::pointerTo(POINT{1000, 700}));  // the real pointer sends no moves of its own
    widgets::test::pump(display.get());
    const auto click = [&](int x, int y) {
        SendMessageW(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        display->runDeferredEvents();
        widgets::test::pump(display.get());
    };
    const graphics::Rectangle last = text->getTextBounds(rowEnd - 1, rowEnd - 1);
    const graphics::Rectangle first = text->getTextBounds(rowEnd, rowEnd);
    ASSERT_EQ(last.y, 0);
    ASSERT_EQ(first.y, h);
    click(first.x + 1, first.y + h / 2);
    EXPECT_EQ(text->getCaretOffset(), rowEnd);
    EXPECT_EQ(text->getCaret()->getLocation().y, h) << "at the start of the lower visual line";
    click(last.x + last.width - 1, last.y + h / 2);
    EXPECT_EQ(text->getCaretOffset(), rowEnd);
    EXPECT_EQ(text->getCaret()->getLocation().y, 0) << "at the end of the upper visual line";
    EXPECT_EQ(text->getCaret()->getLocation().x, text->getLocationAtOffset(rowEnd).x);
}

TEST_F(StyledTextKeys, ShiftArrowRepaintsOnlyTheCharacterItAdds) {
    text->setText("abcdefghijkl\r\nsecond line");
    text->setCaretOffset(4);
    key(VK_RIGHT, false, true);
    text->update();
    key(VK_RIGHT, false, true);
    RECT damage{};
    GetUpdateRect(hwnd(), &damage, FALSE);
    EXPECT_EQ(text->getSelection(), graphics::Point(4, 6));
    EXPECT_GE(damage.left, text->getLocationAtOffset(5).x - 1);
    EXPECT_LE(damage.right, text->getLocationAtOffset(7).x + 1);
    EXPECT_LE(damage.bottom, text->getLineHeight());
}

TEST_F(StyledTextKeys, CutCopyAndPasteGoThroughTheClipboardWithRtf) {
    text->setText("one\ntwo three");  // the content keeps the LF it was given
    text->setSelection(0, 7);
    ctrlLetter('C');
    auto clipboard = make<dnd::Clipboard>(display);
    const Ref<Object> rtf = clipboard->getContents(dnd::RTFTransfer::getInstance());
    ASSERT_NE(rtf, nullptr);
    EXPECT_NE(kithelper::utils::unboxString(rtf).find("{\\rtf1"), std::string::npos);
    clipboard->dispose();
    // Pasted plain text has CR LF breaks; the content turns them into its own delimiter.
    text->setCaretOffset(text->getCharCount());
    ctrlLetter('V');
    EXPECT_EQ(text->getText(), "one\ntwo threeone\r\ntwo");
    // Cut on a read-only widget copies and deletes nothing.
    text->setEditable(false);
    text->setSelection(8, 13);
    ctrlLetter('X');
    EXPECT_EQ(text->getText(), "one\ntwo threeone\r\ntwo");
    text->setEditable(true);
    text->setSelection(0, 0);
    key(VK_INSERT, false, true);  // Shift+Insert pastes too
    EXPECT_EQ(text->getText(), "threeone\ntwo threeone\r\ntwo");
    text->setSelection(0, 5);
    ctrlLetter('X');
    EXPECT_EQ(text->getText(), "one\ntwo threeone\r\ntwo");
    text->setSelection(text->getCharCount(), text->getCharCount());
    ctrlLetter('V');
    EXPECT_EQ(text->getText(), "one\ntwo threeone\r\ntwothree");
}

// Styles and a background that listeners give every line.
class ListenerLooks : public Object, public LineStyleListener, public LineBackgroundListener {
public:
    void lineGetStyle(LineStyleEvent* e) override {
        e->styles = {make<StyleRange>(e->lineOffset, 3, nullptr, nullptr, KIT::BOLD)};
    }
    void lineGetBackground(LineBackgroundEvent* e) override { e->lineBackground = yellow; }
    Ref<graphics::Color> yellow;
};

TEST_F(StyledTextKeys, CopiedRtfCarriesTheLooksListenersGive) {
    auto looks = make<ListenerLooks>();
    looks->yellow = graphics::Color::create(display.get(), 255, 255, 0);
    text->addLineStyleListener(looks.get());
    text->addLineBackgroundListener(looks.get());
    text->setText("abc def");
    text->selectAll();
    text->copy();
    auto clipboard = make<dnd::Clipboard>(display);
    const Ref<Object> rtf = clipboard->getContents(dnd::RTFTransfer::getInstance());
    clipboard->dispose();
    ASSERT_NE(rtf, nullptr);
    const std::string written = kithelper::utils::unboxString(rtf);
    EXPECT_NE(written.find("\\red255\\green255\\blue0;"), std::string::npos) << written;
    EXPECT_NE(written.find("{\\highlight2 {\\cf0\\b abc\\b0} def}"), std::string::npos) << written;
}

TEST_F(StyledTextKeys, OrientationSwapsTheArrowsAndBidirectionalLinesAreWalkedWhole) {
    // Latin, then Hebrew (alef bet gimel, two units each).
    text->setText("abc \xD7\x90\xD7\x91\xD7\x92");
    EXPECT_EQ(text->getOrientation(), KIT::LEFT_TO_RIGHT);
    text->setCaretOffset(0);
    for (int i = 0; i < 7; ++i) key(VK_RIGHT);
    EXPECT_EQ(text->getCaretOffset(), 10);  // every character once, whole
    key(VK_LEFT);
    EXPECT_EQ(text->getCaretOffset(), 8);
    // A click on the Hebrew puts the caret inside it.
    const graphics::Point inHebrew = text->getLocationAtOffset(6);
    SendMessageW(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inHebrew.x + 1, inHebrew.y + 2));
    SendMessageW(hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(inHebrew.x + 1, inHebrew.y + 2));
    display->runDeferredEvents();
    widgets::test::pump(display.get());
    EXPECT_GE(text->getCaretOffset(), 4);
    // Both directions at once, or the same one, change nothing.
    text->setOrientation(KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT);
    EXPECT_EQ(text->getOrientation(), KIT::LEFT_TO_RIGHT);
    text->setOrientation(KIT::RIGHT_TO_LEFT);
    EXPECT_EQ(text->getOrientation(), KIT::RIGHT_TO_LEFT);
    EXPECT_TRUE(text->getStyle() & KIT::MIRRORED);
    text->setCaretOffset(0);
    key(VK_LEFT);  // mirrored: left is the next character
    EXPECT_EQ(text->getCaretOffset(), 1);
    key(VK_RIGHT);
    EXPECT_EQ(text->getCaretOffset(), 0);
}

TEST_F(StyledTextKeys, DraggingBelowTheWidgetScrollsAndSelectsUntilRelease) {
    recreate(KIT::V_SCROLL, 5);
    text->setText(lines(60));
    ASSERT_TRUE(widgets::test::pointerTo(POINT{1010, 710}));  // the real pointer stays away from the shell
    widgets::test::pump(display.get());
    SendMessageW(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 2));
    display->runDeferredEvents();
    widgets::test::pump(display.get());
    ASSERT_TRUE(widgets::test::pointerTo(POINT{1021, 723}));  // a point no earlier move reported
    const int below = text->getClientArea().height + 30;
    PostMessageW(hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, below));
    EXPECT_TRUE(pumpUntil([&] { return text->getTopIndex() >= 10; }));
    SendMessageW(hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(2, below));
    display->runDeferredEvents();
    widgets::test::pump(display.get());
    const int stopped = text->getTopIndex();
    EXPECT_EQ(text->getSelection().x, 0);
    EXPECT_GE(text->getSelection().y, text->getOffsetAtLine(10));
    Sleep(200);
    widgets::test::pump(display.get());
    EXPECT_EQ(text->getTopIndex(), stopped);  // released: no more steps
}

}  // namespace
}  // namespace kit::custom
