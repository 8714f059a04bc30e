/*
 * Creates, parses, compares and prints single key strokes. parse treats each name that ends in '+'
 * as a modifier, looks it up in the shared key lookup, and ORs the bits together. The text after
 * the last '+' is the key. Equality, hashing and ordering use only the modifier bits and the key
 * code. toString goes through the formal formatter.
 */
#include "kitx/ui/bindings/keys/KeyStroke.h"

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kitx/ui/bindings/keys/KITKeyLookup.h"
#include "kitx/ui/bindings/keys/formatting/KeyFormatterFactory.h"

namespace kitx::ui::bindings::keys {

namespace strings = kit::kithelper::utils;

Ref<KeyStroke> KeyStroke::create(int modifiers, int key) { return kit::make<KeyStroke>(modifiers, key); }

Ref<KeyStroke> KeyStroke::parse(std::string_view text) {
    if (text.data() == nullptr) throw kit::kithelper::NullPointerException("Cannot parse a null string");
    const IKeyLookup& lookup = KeyLookupFactory::getDefault();
    int modifiers = 0;
    size_t start = 0;
    // "CTRL+SHIFT+A" reads CTRL and SHIFT here, then leaves "A" for the key.
    for (size_t plus = text.find(KEY_DELIMITER); plus != std::string_view::npos;
         start = plus + 1, plus = text.find(KEY_DELIMITER, start)) {
        const std::string name = strings::toUpperCase(text.substr(start, plus - start));
        const int bit = lookup.modifierOfName(name);
        // Any name without a bit ends the parse, including the empty name produced by a leading
        // "+" or by "++".
        if (bit == 0)
            throw kit::kithelper::ParseException(
                "Cannot create key stroke with duplicate or non-existent modifier key: " + name);
        modifiers |= bit;
    }
    const std::string_view last = text.substr(start);
    int key = 0;
    if (last.size() == 1) {
        key = static_cast<unsigned char>(last[0]);  // a one-byte key keeps its case: "CTRL+a" is 0x61
    } else if (!last.empty()) {
        // Longer names are upper-cased before lookup, so "esc" gives KIT::ESC. An unknown name
        // lets keyOfName's IllegalArgumentException through.
        key = lookup.keyOfName(strings::toUpperCase(last));
    }
    return create(modifiers, key);
}

bool KeyStroke::opEquals(const Object* other) const {
    const auto* o = dynamic_cast<const KeyStroke*>(other);
    return o && o->modifiers_ == modifiers_ && o->key_ == key_;
}

uint32_t KeyStroke::toHash() const {
    // The shift count wraps at the word size.
    return static_cast<uint32_t>(modifiers_) << ((static_cast<uint32_t>(key_) + 4) & 31);
}

int KeyStroke::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const KeyStroke*>(other);
    if (!o) return Object::opCmp(other);
    // Compares rather than subtracts, so extreme int values cannot overflow the result.
    const auto compare = [](int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); };
    const int byModifiers = compare(modifiers_, o->modifiers_);
    return byModifiers != 0 ? byModifiers : compare(key_, o->key_);
}

std::string KeyStroke::toString() const { return formatting::KeyFormatterFactory::getFormal().formatStroke(*this); }

}  // namespace kitx::ui::bindings::keys
