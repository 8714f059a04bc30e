// One key pressed with modifier keys: "CTRL+SHIFT+A". Immutable.
#pragma once

#include <string>
#include <string_view>

#include "kitx/ui/bindings/Trigger.h"

namespace kitx::ui::bindings::keys {

class KeyStroke : public Trigger {
public:
    // The separator of the names inside one stroke.
    static constexpr char KEY_DELIMITER = '+';

    // Exactly these values; nothing is checked.
    static Ref<KeyStroke> create(int modifiers, int key);
    // From the formal text: modifier names, then the key name, joined by "+".
    // Names may be in any letter case; a one-byte key keeps its case. A null
    // view raises NullPointerException, an unknown modifier ParseException,
    // an unknown key name IllegalArgumentException. An empty key name
    // ("CTRL+") gives a stroke without key, as the formatters write one.
    static Ref<KeyStroke> parse(std::string_view text);

    int getModifiers() const { return modifiers_; }
    int getKey() const { return key_; }
    bool hasKey() const { return key_ != 0; }

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    int opCmp(const Object* other) const override;
    int compareWith(const Object* other) const override { return opCmp(other); }
    // The formal text.
    std::string toString() const override;

    KeyStroke(int modifiers, int key) : modifiers_(modifiers), key_(key) {}

private:
    int modifiers_;
    int key_;
};

}  // namespace kitx::ui::bindings::keys
