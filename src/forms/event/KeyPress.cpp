#include <windows.h>

#include "forms/event/EventArgs.h"

namespace forms::event {

namespace {
// The virtual key that makes the character, or 0xFF (VkKeyScanW's -1) when
// none does. A character beyond one UTF-16 unit is no key's: cut to 16 bits
// it would name another character's key.
uint32_t keyOf(char32_t character) {
    if (character > 0xFFFF) return 0xFF;
    return LOBYTE(VkKeyScanW(static_cast<WCHAR>(character)));
}
}  // namespace

KeyPressEventArgs::KeyPressEventArgs(char32_t character, uint32_t modifiers)
    : KeyEventArgs(keyOf(character) | modifiers), keyChar(character) {}

}  // namespace forms::event
