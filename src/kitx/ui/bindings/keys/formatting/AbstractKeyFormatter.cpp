/*
 * Holds the formatting shared by all key formatters. formatKey turns a code into its formal name
 * through the shared key lookup, then into a display name from a built-in table. formatStroke and
 * formatSequence join these pieces using the delimiters and modifier order that a subclass
 * supplies. Names missing from the table, such as F13 to F15 or plain characters, print as the
 * formal name or as the character itself.
 */
#include "kitx/ui/bindings/keys/formatting/AbstractKeyFormatter.h"

#include "kitx/ui/bindings/keys/KITKeyLookup.h"
#include "kitx/ui/bindings/keys/KeySequence.h"

namespace kitx::ui::bindings::keys::formatting {

namespace {

// Read by ResourceBundle::createFromText. Each line maps a formal name from the key lookup to the
// text shown to the user.
constexpr std::string_view DISPLAY_NAMES = R"(# Display names of the formal key names
ALT=Alt
COMMAND=Command
CTRL=Ctrl
SHIFT=Shift
ARROW_DOWN=Down
ARROW_LEFT=Left
ARROW_RIGHT=Right
ARROW_UP=Up
BREAK=Break
CAPS_LOCK=CapsLock
END=End
F1=F1
F2=F2
F3=F3
F4=F4
F5=F5
F6=F6
F7=F7
F8=F8
F9=F9
F10=F10
F11=F11
F12=F12
HOME=Home
INSERT=Insert
NUM_LOCK=NumLock
NUMPAD_0=Numpad_0
NUMPAD_1=Numpad_1
NUMPAD_2=Numpad_2
NUMPAD_3=Numpad_3
NUMPAD_4=Numpad_4
NUMPAD_5=Numpad_5
NUMPAD_6=Numpad_6
NUMPAD_7=Numpad_7
NUMPAD_8=Numpad_8
NUMPAD_9=Numpad_9
NUMPAD_ADD=Numpad_Add
NUMPAD_DECIMAL=Numpad_Decimal
NUMPAD_DIVIDE=Numpad_Divide
NUMPAD_ENTER=Numpad_Enter
NUMPAD_EQUAL=Numpad_Equal
NUMPAD_MULTIPLY=Numpad_Multiply
NUMPAD_SUBTRACT=Numpad_Subtract
PAGE_DOWN=PageDown
PAGE_UP=PageUp
PAUSE=Pause
PRINT_SCREEN=PrintScreen
SCROLL_LOCK=ScrollLock
BS=Backspace
CR=Enter
DEL=Delete
ESC=Esc
FF=FormFeed
LF=LineFeed
NUL=Null
SPACE=Space
TAB=Tab
VT=VerticalTab
)";

const kit::kithelper::ResourceBundle& displayNames() {
    // Parsed on the first call and kept for every later one.
    static const auto bundle = kit::kithelper::ResourceBundle::createFromText(
        DISPLAY_NAMES, "kitx.ui.bindings.keys.formatting.AbstractKeyFormatter.properties");
    return *bundle;
}

}  // namespace

// An empty value counts as missing: an entry "CR=" would print as "CR".
std::string AbstractKeyFormatter::lookupString(const kit::kithelper::ResourceBundle& bundle, std::string_view key,
                                               std::string_view fallback) {
    if (bundle.hasKey(key)) {
        std::string text = bundle.getString(key);
        if (!text.empty()) return text;
    }
    return std::string(fallback);
}

// KIT::CR becomes "CR" and then "Enter"; 0x61 becomes "a", which has no entry, so it prints as
// "a".
std::string AbstractKeyFormatter::formatKey(int key) const {
    const std::string name = KeyLookupFactory::getDefault().nameOfKey(key);
    return lookupString(displayNames(), name, name);
}

// With CTRL and SHIFT set and order {SHIFT, CTRL, ALT, COMMAND}, the result is {SHIFT, CTRL, 0,
// 0}. At most four bits are kept.
std::array<int, 4> AbstractKeyFormatter::pick(int modifiers, std::initializer_list<int> order) {
    std::array<int, 4> result{};
    size_t next = 0;
    for (int bit : order)
        if ((modifiers & bit) != 0 && next < result.size()) result[next++] = bit;
    return result;
}

std::string AbstractKeyFormatter::formatStroke(const KeyStroke& stroke) const {
    const std::string delimiter = keyDelimiter();
    std::string text;
    for (int bit : orderModifiers(stroke.getModifiers()))
        if (bit != 0) text += formatKey(bit) + delimiter;
    if (stroke.hasKey()) text += formatKey(stroke.getKey());
    return text;
}

std::string AbstractKeyFormatter::formatSequence(const KeySequence& sequence) const {
    const std::string delimiter = strokeDelimiter();
    std::string text;
    bool first = true;
    // An empty sequence formats as "", the same text that parse turns back into the empty
    // sequence.
    for (const auto& stroke : sequence.getKeyStrokes()) {
        // The delimiter goes only between strokes, never before the first or after the last.
        if (!first) text += delimiter;
        first = false;
        text += formatStroke(*stroke);
    }
    return text;
}

}  // namespace kitx::ui::bindings::keys::formatting
