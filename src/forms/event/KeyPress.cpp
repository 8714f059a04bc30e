#include <windows.h>

#include "forms/event/EventArgs.h"

namespace forms::event {

KeyPressEventArgs::KeyPressEventArgs(char32_t character, uint32_t modifiers)
    : KeyEventArgs(static_cast<uint32_t>(LOBYTE(VkKeyScanW(static_cast<WCHAR>(character)))) | modifiers),
      keyChar(character) {}

}  // namespace forms::event
