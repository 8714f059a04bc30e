// Accelerator texts of actions: "Ctrl+A", "Alt+F4", "F1" to accelerator codes
// (a key code ORed with the modifier masks of KIT) and back, the accelerator
// suffix of an action's text (after the last tab, else after the last '@'),
// and mnemonic ampersands. Modifier and key names come from the framework's
// message texts, so they follow the texts' language; the tables are built on
// first use and kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kitx::ui::action {

class LegacyActionTools {
public:
    LegacyActionTools() = delete;

    // What follows the last tab, else the last '@'; no value when the text has
    // neither (or there is no text). May be empty.
    static std::optional<std::string> extractAcceleratorText(const std::optional<std::string>& text);
    // What precedes the last tab, else the last '@'; the text itself when it
    // has neither.
    static std::string removeAcceleratorText(std::string_view text);

    // Modifier names joined by '+', then the key name. 0: not an accelerator
    // (a token before the last is no modifier name); modifier bits alone: the
    // key name is unknown.
    static int convertAccelerator(std::string_view acceleratorText);
    // The code as text: "Ctrl+Shift+A", "Alt+F4", "Enter".
    static std::string convertAcceleratorCode(int accelerator);

    // The mask of a modifier name in any letter case, 0 for anything else.
    static int findModifier(std::string_view token);
    // The name of exactly one modifier mask; no value for any other number.
    static std::optional<std::string> findModifierString(int modifier);
    // The names of the modifiers present, in the order Ctrl, Alt, Shift,
    // Command, joined by '+'; empty when there is none.
    static std::string getModifierString(int accelerator);
    // The code of a key name in any letter case; a one-byte name is its
    // upper-case character; -1 for anything else.
    static int findKeyCode(std::string_view token);
    // The name of the key part of an accelerator (modifier bits ignored): the
    // table's name, else the character itself; empty when the code is no
    // character at all.
    static std::string findKeyString(int accelerator);

    // The text without mnemonic markers: "&&" keeps one '&', "(&X)" goes
    // whole, a '&' at the very end stays.
    static std::string removeMnemonics(std::string_view text);
};

}  // namespace kitx::ui::action
