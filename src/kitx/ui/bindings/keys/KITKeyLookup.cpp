/*
 * Implements the key lookup over the toolkit's codes. The constructor fills three tables once:
 * modifier names to bits (including the generic M1 to M4), key names and their aliases to codes,
 * and codes back to their first name. The query methods only read these tables. keyOfName and
 * boxedKeyOfName differ only when a name is missing. nameOfKey falls back to encoding the code
 * itself as text. KeyLookupFactory hands out one shared instance.
 */
#include "kitx/ui/bindings/keys/KITKeyLookup.h"

#include <initializer_list>
#include <utility>

#include "kit/KIT.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"

namespace kitx::ui::bindings::keys {

using kit::KIT;

namespace {

// The four modifier bits combined; isModifierKey tests a code against this mask.
constexpr int MODIFIER_MASK = KIT::ALT | KIT::SHIFT | KIT::CTRL | KIT::COMMAND;

struct KeyRow {
    const char* name;
    int code;
    std::initializer_list<const char*> aliases;
};

}  // namespace

KITKeyLookup::KITKeyLookup() {
    // Modifier names go into both tables, so nameOfKey(KIT::CTRL) gives "CTRL" for the formatters.
    // They are added before any key, so a key code equal to one of these bits could not take over
    // its name.
    for (auto [name, bit] : {std::pair{"ALT", KIT::ALT}, std::pair{"COMMAND", KIT::COMMAND},
                             std::pair{"CTRL", KIT::CTRL}, std::pair{"SHIFT", KIT::SHIFT}}) {
        modifierTable_.emplace(name, bit);
        nameTable_.emplace(bit, name);
    }
    // The first and fourth generic modifiers swap on the platform whose
    // command key plays the role of Ctrl.
    const bool carbon = KIT::getPlatform() == "carbon";
    // M1 to M4 exist only in modifierTable_, so nameOfKey never returns them.
    modifierTable_.emplace("M1", carbon ? KIT::COMMAND : KIT::CTRL);
    modifierTable_.emplace("M2", KIT::SHIFT);
    modifierTable_.emplace("M3", KIT::ALT);
    modifierTable_.emplace("M4", carbon ? KIT::CTRL : KIT::COMMAND);

    // emplace never overwrites, so aliases share their code without becoming its name: "ENTER"
    // looks up KIT::CR, but nameOfKey(KIT::CR) still gives "CR".
    const auto add = [this](const std::string& name, int code, std::initializer_list<const char*> aliases = {}) {
        keyTable_.emplace(name, code);
        nameTable_.emplace(code, name);  // keeps the first name of a code
        for (const char* alias : aliases) keyTable_.emplace(alias, code);
    };
    add("ARROW_DOWN", KIT::ARROW_DOWN);
    add("ARROW_LEFT", KIT::ARROW_LEFT);
    add("ARROW_RIGHT", KIT::ARROW_RIGHT);
    add("ARROW_UP", KIT::ARROW_UP);
    add("BREAK", KIT::BREAK);
    add("BS", KIT::BS, {"BACKSPACE"});
    add("CAPS_LOCK", KIT::CAPS_LOCK);
    add("CR", KIT::CR, {"ENTER", "RETURN"});
    add("DEL", KIT::DEL, {"DELETE"});
    add("END", KIT::END);
    add("ESC", KIT::ESC, {"ESCAPE"});
    // Relies on the toolkit's function-key codes being consecutive: F4 becomes KIT::F1 + 3.
    for (int i = 1; i <= 15; ++i) add("F" + std::to_string(i), KIT::F1 + i - 1);
    add("FF", 12);
    add("HOME", KIT::HOME);
    add("INSERT", KIT::INSERT);
    add("LF", KIT::LF);
    add("NUL", 0);
    add("NUM_LOCK", KIT::NUM_LOCK);
    // Same scheme for the keypad digits: NUMPAD_7 becomes KIT::KEYPAD_0 + 7.
    for (int i = 0; i <= 9; ++i) add("NUMPAD_" + std::to_string(i), KIT::KEYPAD_0 + i);
    add("NUMPAD_ADD", KIT::KEYPAD_ADD);
    add("NUMPAD_DECIMAL", KIT::KEYPAD_DECIMAL);
    add("NUMPAD_DIVIDE", KIT::KEYPAD_DIVIDE);
    add("NUMPAD_ENTER", KIT::KEYPAD_CR);
    add("NUMPAD_EQUAL", KIT::KEYCODE_BIT + 61);
    add("NUMPAD_MULTIPLY", KIT::KEYPAD_MULTIPLY);
    add("NUMPAD_SUBTRACT", KIT::KEYPAD_SUBTRACT);
    add("PAGE_DOWN", KIT::PAGE_DOWN);
    add("PAGE_UP", KIT::PAGE_UP);
    add("PAUSE", KIT::PAUSE);
    add("PRINT_SCREEN", KIT::KEYCODE_BIT + 87);
    add("SCROLL_LOCK", KIT::SCROLL_LOCK);
    add("SPACE", ' ');
    add("TAB", KIT::TAB);
    add("VT", 11);
}

// The match is exact and case-sensitive: "esc" misses. KeyStroke::parse upper-cases the name
// before calling.
int KITKeyLookup::keyOfName(std::string_view name) const {
    auto it = keyTable_.find(std::string(name));
    if (it == keyTable_.end())
        throw kit::kithelper::IllegalArgumentException("Unrecognized formal key name: " + std::string(name));
    return it->second;
}

// A hit returns the table code, so "ESC" gives KIT::ESC. A miss returns the first byte: "xyz"
// gives 0x78.
int KITKeyLookup::boxedKeyOfName(std::string_view name) const {
    auto it = keyTable_.find(std::string(name));
    if (it != keyTable_.end()) return it->second;
    // The empty name has no first byte: no key.
    return name.empty() ? 0 : static_cast<unsigned char>(name[0]);
}

// The generic names resolve too: "M2" gives KIT::SHIFT.
int KITKeyLookup::modifierOfName(std::string_view name) const {
    auto it = modifierTable_.find(std::string(name));
    return it == modifierTable_.end() ? 0 : it->second;
}

// A code without a name prints as itself: 0x61 gives "a".
std::string KITKeyLookup::nameOfKey(int key) const {
    auto it = nameTable_.find(key);
    if (it != nameTable_.end()) return it->second;
    // A code that is no code point (a modifier combination, a negative
    // number) prints as the replacement character rather than failing.
    if (key < 0 || key >= 0x110000 || (key >= 0xD800 && key <= 0xDFFF))
        return kit::kithelper::utils::encodeCodePoint(0xFFFD);
    return kit::kithelper::utils::encodeCodePoint(static_cast<uint32_t>(key));
}

int KITKeyLookup::altMask() const { return KIT::ALT; }
int KITKeyLookup::commandMask() const { return KIT::COMMAND; }
int KITKeyLookup::ctrlMask() const { return KIT::CTRL; }
int KITKeyLookup::shiftMask() const { return KIT::SHIFT; }
// True whenever any modifier bit is set, including for a code that also carries a key.
bool KITKeyLookup::isModifierKey(int key) const { return (key & MODIFIER_MASK) != 0; }

const IKeyLookup& KeyLookupFactory::getDefault() {
    // Built on the first call; every later call returns the same object, so the tables are filled
    // only once.
    static const kit::Ref<KITKeyLookup> lookup = kit::make<KITKeyLookup>();  // thread-safe first use
    return *lookup;
}

}  // namespace kitx::ui::bindings::keys
