// Characters beyond one UTF-16 unit typed into the styled text: the keyboard
// (an emoji panel, a character map) sends them as two WM_CHAR halves, and the
// input method commits them as one KeyDown per unit. The text must keep each
// as one whole character on the way in, in overwrite mode and on the way out
// to the clipboard (support/TextUnits.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyledText.h"
#include "support/FakeInputMethod.h"
#include "support/TextUnits.h"

namespace kit::custom {
namespace {

using widgets::test::WidgetFixture;

struct StyledTextUnits : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        text = StyledText::create(shell.get(), KIT::MULTI);
        text->setBounds(0, 0, 300, 100);
        ASSERT_TRUE(text->setFocus());
    }
    HWND hwnd() const { return reinterpret_cast<HWND>(text->getHandle()); }
    // As the system types a character it has no key for: a packet key per unit.
    void typeUnits(const std::wstring& units) {
        for (wchar_t unit : units) {
            SendMessageW(hwnd(), WM_KEYDOWN, VK_PACKET, 0);
            SendMessageW(hwnd(), WM_CHAR, unit, 0);
            SendMessageW(hwnd(), WM_KEYUP, VK_PACKET, 0xC0000000);
        }
    }
    // A key; one that gives a character is reported from that character.
    void key(UINT vk, wchar_t character = 0) {
        SendMessageW(hwnd(), WM_KEYDOWN, vk, 0);
        if (character) SendMessageW(hwnd(), WM_CHAR, character, 0);
        SendMessageW(hwnd(), WM_KEYUP, vk, 0xC0000000);
    }
    // Ctrl with a key, through the thread's keyboard state; Ctrl+Backspace
    // comes as the DEL character.
    void keyWithCtrl(UINT vk) {
        BYTE keyboard[256] = {};
        keyboard[VK_CONTROL] = 0x80;
        SetKeyboardState(keyboard);
        SendMessageW(hwnd(), WM_KEYDOWN, vk, 0);
        if (vk == VK_BACK) SendMessageW(hwnd(), WM_CHAR, 0x7F, 0);
        SendMessageW(hwnd(), WM_KEYUP, vk, 0xC0000000);
        keyboard[VK_CONTROL] = 0;
        SetKeyboardState(keyboard);
    }
    Ref<StyledText> text;
};

// Both ways a character beyond one unit arrives, with each sample: the text
// holds it as one well-formed character between the letters around it.
TEST_F(StyledTextUnits, TypedAndCommittedCharactersAreStoredWhole) {
    const fake_ime::Installed ime;
    for (const auto& c : text_units::beyondOneUnit()) {
        for (const bool committed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (committed ? ", committed" : ", typed"));
            text->setText("");
            const std::wstring units = L"a" + c.units + L"b";
            if (committed)
                fake_ime::Installed::commit(hwnd(), units);
            else
                typeUnits(units);
            const std::string expected = "a" + c.utf8 + "b";
            EXPECT_EQ(text->getText(), expected);
            EXPECT_TRUE(text_units::wellFormed(text->getText()));
            EXPECT_EQ(text->getCharCount(), 6);
            EXPECT_EQ(text->getCaretOffset(), 6);
        }
    }
}

// Overwrite replaces the one character after the caret with the whole typed
// one; the halves do not each take a character.
TEST_F(StyledTextUnits, OverwriteReplacesOneCharacterWithTheWholeOne) {
    const fake_ime::Installed ime;
    for (const auto& c : text_units::beyondOneUnit()) {
        for (const bool committed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (committed ? ", committed" : ", typed"));
            text->setText("xy");
            text->setCaretOffset(0);
            key(VK_INSERT);  // overwrite on
            if (committed)
                fake_ime::Installed::commit(hwnd(), c.units);
            else
                typeUnits(c.units);
            key(VK_INSERT);  // and off again
            EXPECT_EQ(text->getText(), c.utf8 + "y");
        }
    }
}

// Moving, deleting and copying take the character whole; the clipboard
// holds its pair of units.
TEST_F(StyledTextUnits, MovesDeletionsAndCopiesTakeTheWholeCharacter) {
    for (const auto& c : text_units::beyondOneUnit()) {
        SCOPED_TRACE(c.name);
        text->setText("a" + c.utf8 + "b");
        text->setCaretOffset(1);
        key(VK_RIGHT);
        EXPECT_EQ(text->getCaretOffset(), 5);
        key(VK_LEFT);
        EXPECT_EQ(text->getCaretOffset(), 1);
        text->setSelection(0, 6);
        text->copy();
        ASSERT_TRUE(OpenClipboard(nullptr));
        const HANDLE data = GetClipboardData(CF_UNICODETEXT);
        const std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
        if (data) GlobalUnlock(data);
        CloseClipboard();
        EXPECT_EQ(copied, L"a" + c.units + L"b");
        text->setCaretOffset(5);
        key(VK_BACK, L'\b');
        EXPECT_EQ(text->getText(), "ab");
        text->setText("a" + c.utf8 + "b");
        text->setCaretOffset(1);
        key(VK_DELETE);
        EXPECT_EQ(text->getText(), "ab");
    }
}

// Whether `offset` falls between two characters of `text`.
bool between(const std::string& text, int offset) {
    return offset >= 0 && static_cast<size_t>(offset) <= text.size() &&
           (static_cast<size_t>(offset) == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

// Pasted from the system's text, the character is whole; word moves stop
// only between characters, and word deletions leave whole characters.
TEST_F(StyledTextUnits, PastesWordMovesAndWordDeletionsKeepWholeCharacters) {
    for (const auto& c : text_units::beyondOneUnit()) {
        SCOPED_TRACE(c.name);
        text->setText("x");
        text->setCaretOffset(1);
        ASSERT_TRUE(text_units::putOnClipboard(c.units + L" " + c.units + L"y\r\nz"));
        text->paste();
        const std::string whole = "x" + c.utf8 + " " + c.utf8 + "y\r\nz";
        ASSERT_EQ(text->getText(), whole);
        EXPECT_EQ(text->getLine(0), "x" + c.utf8 + " " + c.utf8 + "y");
        EXPECT_EQ(text->getOffsetAtLine(1), static_cast<int>(whole.size()) - 1);
        for (const UINT direction : {VK_LEFT, VK_RIGHT}) {
            text->setCaretOffset(direction == VK_LEFT ? text->getCharCount() : 0);
            for (int step = 0; step < 6; ++step) {
                keyWithCtrl(direction);
                EXPECT_TRUE(between(whole, text->getCaretOffset())) << text->getCaretOffset();
            }
        }
        for (int at = 0; at <= 10; ++at) {
            if (!between(whole, at)) continue;
            for (const UINT deletion : {VK_BACK, VK_DELETE}) {
                text->setText(whole);
                text->setCaretOffset(at);
                keyWithCtrl(deletion);
                EXPECT_TRUE(text_units::wellFormed(text->getText())) << at << " " << deletion;
            }
        }
    }
}

}  // namespace
}  // namespace kit::custom
