/*
 * Converts between accelerator texts and accelerator codes, and strips accelerator suffixes and
 * mnemonic markers, all through static functions. The only state is three lookup tables built from
 * the framework's message texts: upper-case modifier names, upper-case key names mapped to codes,
 * and codes mapped to shown key names. Each table is a function-local static, so it is built on
 * the first call and kept. Parsing upper-cases each token and looks it up in these tables. Writing
 * walks the modifiers in a fixed order, then appends the key's table name or else the encoded
 * character.
 */
#include "kitx/ui/action/LegacyActionTools.h"

#include <array>
#include <unordered_map>
#include <utility>

#include "kit/KIT.h"
#include "kit/kithelper/strings.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::action {

namespace {

using kit::KIT;
using kitx::ui::resource::UIResources;
namespace strings = kit::kithelper::utils;

// findKeyString clears exactly these bits to leave the key code; any other high bit stays part of
// the code.
constexpr int MODIFIER_MASK = KIT::ALT | KIT::SHIFT | KIT::CTRL | KIT::COMMAND;

struct KeyName {
    std::string_view key;  // message key; its text is the shown name
    int code;
};

// Where two names share a code the later one is shown: 13 reads "Enter", 27 "Esc".
constexpr std::array<KeyName, 29> kKeyNames{{
    {"Backspace", KIT::BS},
    {"Tab", KIT::TAB},
    {"Return", KIT::CR},
    {"Enter", KIT::CR},
    {"Escape", KIT::ESC},
    {"Esc", KIT::ESC},
    {"Delete", KIT::DEL},
    {"Space", ' '},
    {"Arrow_Up", KIT::ARROW_UP},
    {"Arrow_Down", KIT::ARROW_DOWN},
    {"Arrow_Left", KIT::ARROW_LEFT},
    {"Arrow_Right", KIT::ARROW_RIGHT},
    {"Page_Up", KIT::PAGE_UP},
    {"Page_Down", KIT::PAGE_DOWN},
    {"Home", KIT::HOME},
    {"End", KIT::END},
    {"Insert", KIT::INSERT},
    {"F1", KIT::F1},
    {"F2", KIT::F2},
    {"F3", KIT::F3},
    {"F4", KIT::F4},
    {"F5", KIT::F5},
    {"F6", KIT::F6},
    {"F7", KIT::F7},
    {"F8", KIT::F8},
    {"F9", KIT::F9},
    {"F10", KIT::F10},
    {"F11", KIT::F11},
    {"F12", KIT::F12},
}};

struct Modifier {
    std::string_view key;
    int mask;
};
// The order in which names are matched and written.
constexpr std::array<Modifier, 4> kMatchOrder{
    {{"Ctrl", KIT::CTRL}, {"Shift", KIT::SHIFT}, {"Alt", KIT::ALT}, {"Command", KIT::COMMAND}}};
// Writing uses a different order from matching, so parsing "Shift+Alt+X" and writing the code back
// gives "Alt+Shift+X".
constexpr std::array<Modifier, 4> kWriteOrder{
    {{"Ctrl", KIT::CTRL}, {"Alt", KIT::ALT}, {"Shift", KIT::SHIFT}, {"Command", KIT::COMMAND}}};

// names[i] is the upper-cased text of kMatchOrder[i], so findModifier can pair a matched index
// with kMatchOrder[i].mask.
const std::array<std::string, 4>& upperModifierNames() {
    static const std::array<std::string, 4> names = [] {
        std::array<std::string, 4> n;
        for (size_t i = 0; i < kMatchOrder.size(); ++i)
            n[i] = strings::toUpperCase(UIResources::getString(kMatchOrder[i].key));
        return n;
    }();
    return names;
}

const std::unordered_map<std::string, int>& keyCodes() {
    static const std::unordered_map<std::string, int> table = [] {
        std::unordered_map<std::string, int> t;
        // Both names of a shared code map to that code, so the texts of both Return and Enter
        // parse to CR.
        for (const KeyName& k : kKeyNames) t[strings::toUpperCase(UIResources::getString(k.key))] = k.code;
        return t;
    }();
    return table;
}

const std::unordered_map<int, std::string>& keyStrings() {
    static const std::unordered_map<int, std::string> table = [] {
        std::unordered_map<int, std::string> t;
        // The texts are kept as given, not upper-cased, because these are the names that are
        // shown.
        for (const KeyName& k : kKeyNames) t[k.code] = UIResources::getString(k.key);
        return t;
    }();
    return table;
}

// The position of the separator of an accelerator suffix: the last tab, else the last '@'.
size_t suffixSeparator(std::string_view text) {
    // A tab wins over any '@', even one after it: "Save\tCtrl+S@x" splits at the tab and gives
    // "Ctrl+S@x".
    size_t tab = text.rfind('\t');
    return tab != std::string_view::npos ? tab : text.rfind('@');
}

// Rules out zero, negative numbers, values past U+10FFFF and the surrogate range U+D800 to U+DFFF,
// none of which is one character.
bool isCharacter(int code) { return code > 0 && code < 0x110000 && !(code >= 0xD800 && code <= 0xDFFF); }

}  // namespace

std::optional<std::string> LegacyActionTools::extractAcceleratorText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    size_t at = suffixSeparator(*text);
    if (at == std::string::npos) return std::nullopt;
    return text->substr(at + 1);
}

std::string LegacyActionTools::removeAcceleratorText(std::string_view text) {
    size_t at = suffixSeparator(text);
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

// Each token before a '+' must be a modifier, and the rest is the key. For "Ctrl+Shift+A" the
// tokens are "Ctrl" and "Shift", then "A" becomes 65 through the one-byte rule, giving
// CTRL|SHIFT|65.
int LegacyActionTools::convertAccelerator(std::string_view acceleratorText) {
    int result = 0;
    size_t start = 0;
    for (size_t plus = acceleratorText.find('+'); plus != std::string_view::npos;
         plus = acceleratorText.find('+', start)) {
        int mask = findModifier(acceleratorText.substr(start, plus - start));
        // One unknown modifier discards the whole text, including any masks already gathered.
        if (mask == 0) return 0;
        result |= mask;
        start = plus + 1;
    }
    int key = findKeyCode(acceleratorText.substr(start));
    // An unknown key keeps the modifier bits, unlike an unknown modifier.
    if (key != -1) result |= key;
    return result;
}

std::string LegacyActionTools::convertAcceleratorCode(int accelerator) {
    std::string modifiers = getModifierString(accelerator);
    std::string key = findKeyString(accelerator);
    return modifiers.empty() ? key : modifiers + "+" + key;
}

int LegacyActionTools::findModifier(std::string_view token) {
    // The match ignores letter case because both sides are upper-cased; the table side is
    // upper-cased once, when it is built.
    std::string upper = strings::toUpperCase(token);
    const auto& names = upperModifierNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == upper) return kMatchOrder[i].mask;
    return 0;
}

std::optional<std::string> LegacyActionTools::findModifierString(int modifier) {
    for (const Modifier& m : kWriteOrder)
        if (m.mask == modifier) return UIResources::getString(m.key);
    return std::nullopt;
}

std::string LegacyActionTools::getModifierString(int accelerator) {
    std::string text;
    for (const Modifier& m : kWriteOrder) {
        if ((accelerator & m.mask) == 0) continue;
        if (!text.empty()) text += '+';
        // The dereference has a value every time: m.mask comes from kWriteOrder, which
        // findModifierString searches.
        text += *findModifierString(m.mask);
    }
    return text;
}

int LegacyActionTools::findKeyCode(std::string_view token) {
    std::string upper = strings::toUpperCase(token);
    const auto& table = keyCodes();
    if (auto it = table.find(upper); it != table.end()) return it->second;
    // A one-byte name that is not a table name returns that byte after upper-casing, so "a" gives
    // 65; a character taking several bytes gives -1.
    if (upper.size() == 1) return static_cast<unsigned char>(upper[0]);
    return -1;
}

std::string LegacyActionTools::findKeyString(int accelerator) {
    int code = accelerator & ~MODIFIER_MASK;
    const auto& table = keyStrings();
    // An empty message text for a table code falls through to the character path.
    if (auto it = table.find(code); it != table.end() && !it->second.empty()) return it->second;
    // A key code that names no key and is no character reads as nothing.
    if (!isCharacter(code)) return {};
    return strings::encodeCodePoint(static_cast<uint32_t>(code));
}

// Copies the text between markers into result. For "Save &&As (&S)", the "&&" keeps one '&' and
// "(&S)" goes whole, giving "Save &As ".
std::string LegacyActionTools::removeMnemonics(std::string_view text) {
    size_t index = text.find('&');
    if (index == std::string_view::npos) return std::string(text);
    std::string result;
    size_t last = 0;
    const size_t length = text.size();
    // The index + 1 < length test leaves a '&' that ends the text, and the final append then keeps
    // it.
    while (index != std::string_view::npos && index + 1 < length) {
        // "(&X)" goes whole; X is one character, which may take several bytes.
        uint32_t cp = 0;
        int cpLength = 1;
        // For a byte that does not decode, the character counts as one byte so that close still
        // moves forward.
        if (!strings::decodeUtf8(text, index + 1, cp, cpLength)) cpLength = 1;
        size_t close = index + 1 + static_cast<size_t>(cpLength);
        if (text[index + 1] == '&') {
            result.append(text.substr(last, index + 1 - last));
            // Skipping the second '&' stops it from starting another marker: "&&x" gives "&x".
            last = index + 2;
        } else if (index > 0 && text[index - 1] == '(' && close < length && text[close] == ')') {
            result.append(text.substr(last, index - 1 - last));
            last = close + 1;
        } else {
            result.append(text.substr(last, index - last));
            // A lone '&' is dropped and the character after it is kept.
            last = index + 1;
        }
        index = text.find('&', last);
    }
    result.append(text.substr(last));
    return result;
}

}  // namespace kitx::ui::action
