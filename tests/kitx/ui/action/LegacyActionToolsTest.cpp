// Accelerator texts to codes and back, accelerator suffixes of action texts,
// and mnemonic removal. Window-free.
#include <gtest/gtest.h>

#include "kit/KIT.h"
#include "kitx/ui/action/LegacyActionTools.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using T = LegacyActionTools;

static_assert((KIT::ALT | KIT::F4) == (0x10000 | 0x100000D));
static_assert((KIT::CTRL | 'A') == (0x40000 | 65));
static_assert(KIT::F1 == 0x100000A);
static_assert((KIT::CTRL | KIT::SHIFT | KIT::END) == (0x60000 | 0x1000008));

TEST(LegacyActionTools, ConvertsAcceleratorTexts) {
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"Alt+F4", KIT::ALT | KIT::F4},
        {"Ctrl+A", KIT::CTRL | 'A'},
        {"ctrl+a", KIT::CTRL | 'A'},
        {"F1", KIT::F1},
        {"Ctrl+Shift+End", KIT::CTRL | KIT::SHIFT | KIT::END},
        {"Command+Alt+F12", KIT::COMMAND | KIT::ALT | KIT::F12},
        {"Enter", KIT::CR},
        {"Esc", KIT::ESC},
        {"arrow up", KIT::ARROW_UP},
        {"Arrow_Up", 0},  // the message key is no key name
        {"Ctrl+", KIT::CTRL},  // an empty key adds nothing
        {"Ctrl+NoSuchKey", KIT::CTRL},
        {"NoModifier+A", 0},  // a token before the last must be a modifier
        {"", 0},
        {"Ctrl++", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(T::convertAccelerator(c.text), c.code) << c.text;
}

TEST(LegacyActionTools, WritesAcceleratorCodes) {
    EXPECT_EQ(T::convertAcceleratorCode(KIT::CTRL | KIT::SHIFT | 'A'), "Ctrl+Shift+A");
    EXPECT_EQ(T::convertAcceleratorCode(KIT::ALT | KIT::F4), "Alt+F4");
    EXPECT_EQ(T::convertAcceleratorCode(KIT::CR), "Enter");  // the later of two names wins
    EXPECT_EQ(T::convertAcceleratorCode(KIT::ESC), "Esc");
    EXPECT_EQ(T::convertAcceleratorCode(KIT::SHIFT | KIT::ALT | KIT::CTRL | KIT::COMMAND | KIT::HOME),
              "Ctrl+Alt+Shift+Command+Home");
    EXPECT_EQ(T::convertAcceleratorCode(0xE9), "\xC3\xA9");  // a character is itself
    EXPECT_EQ(T::findKeyString(KIT::KEYCODE_BIT + 22), "");  // neither a name nor a character
    EXPECT_EQ(T::findModifierString(KIT::ALT), "Alt");
    EXPECT_FALSE(T::findModifierString(KIT::CTRL | KIT::SHIFT));
    EXPECT_EQ(T::getModifierString('A'), "");
    EXPECT_EQ(T::findKeyCode("a"), 'A');
    EXPECT_EQ(T::findKeyCode("ab"), -1);
}

TEST(LegacyActionTools, SplitsTheAcceleratorSuffix) {
    EXPECT_EQ(T::extractAcceleratorText(std::string("&About@Ctrl+A")), "Ctrl+A");
    EXPECT_EQ(T::extractAcceleratorText(std::string("a@b@Ctrl+B")), "Ctrl+B");
    EXPECT_EQ(T::extractAcceleratorText(std::string("Mail\tCtrl+M@x")), "Ctrl+M@x");  // a tab wins over '@'
    EXPECT_EQ(T::extractAcceleratorText(std::string("Empty@")), "");
    EXPECT_FALSE(T::extractAcceleratorText(std::string("Plain")));
    EXPECT_FALSE(T::extractAcceleratorText(std::nullopt));
    EXPECT_EQ(T::removeAcceleratorText("E&xit@Alt+F4"), "E&xit");
    EXPECT_EQ(T::removeAcceleratorText("&Open\tCtrl+O"), "&Open");
    EXPECT_EQ(T::removeAcceleratorText("Plain"), "Plain");
}

TEST(LegacyActionTools, RemovesMnemonics) {
    struct Case {
        const char* text;
        const char* plain;
    };
    const Case cases[] = {
        {"E&xit", "Exit"},
        {"Save && Close", "Save & Close"},
        {"&a&b&c", "abc"},
        {"File (&F)", "File "},
        {"Datei (&\xC3\x96)", "Datei "},  // the group's one character may take several bytes
        {"Trailing&", "Trailing&"},
        {"(&)", "()"},
        {"No mnemonic", "No mnemonic"},
    };
    for (const Case& c : cases) EXPECT_EQ(T::removeMnemonics(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace kitx::ui::action
