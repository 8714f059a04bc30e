// The argument objects that the forms library's events carry.
#pragma once

#include <cstdint>

#include "kit/kithelper/Object.h"

namespace forms::event {

class EventArgs : public kit::Object {
public:
    // Passed wherever an event has no data.
    static EventArgs& empty();
};

class ThreadExceptionEventArgs : public EventArgs {
public:
    explicit ThreadExceptionEventArgs(kit::Ref<kit::Object> exception) : exception(std::move(exception)) {}
    kit::Ref<kit::Object> exception;
};

class CancelEventArgs : public EventArgs {
public:
    bool cancel = false;
};

// Key data: virtual-key code in the low 16 bits, Shift 0x10000, Ctrl 0x20000,
// Alt 0x40000.
namespace Keys {
constexpr uint32_t KeyCode = 0xFFFF;
constexpr uint32_t Shift = 0x10000;
constexpr uint32_t Control = 0x20000;
constexpr uint32_t Alt = 0x40000;
}  // namespace Keys

class KeyEventArgs : public EventArgs {
public:
    explicit KeyEventArgs(uint32_t keyData) : keyData(keyData) {}
    uint32_t keyData;
    bool handled = false;
};

class KeyPressEventArgs : public KeyEventArgs {
public:
    // The key data is the character's virtual key (from the keyboard layout)
    // with the given modifier bits.
    KeyPressEventArgs(char32_t character, uint32_t modifiers);
    char32_t keyChar;
};

class MouseEventArgs : public EventArgs {
public:
    MouseEventArgs(uint32_t button, int clicks, int x, int y, int delta)
        : button(button), clicks(clicks), x(x), y(y), delta(delta) {}
    uint32_t button;
    int clicks, x, y, delta;
};

class FormShortcutEventArgs : public EventArgs {
public:
    explicit FormShortcutEventArgs(uint32_t shortcut) : shortcut(shortcut) {}
    uint32_t shortcut;
};

}  // namespace forms::event
