// The numbers of the keyboard messages, named once: the bits of a key
// message's lParam, the control characters WM_CHAR reports, and the dead-key
// mark of MapVirtualKeyW.
#pragma once

#include "kit/internal/win32/OS.h"

namespace kit::internal::win32::keys {

// Bits of a key message's lParam (the KF_ flags sit in its high word).
constexpr LPARAM EXTENDED = LPARAM{KF_EXTENDED} << 16;  // right-hand or keypad key
constexpr LPARAM ALT_DOWN = LPARAM{KF_ALTDOWN} << 16;  // Alt held (WM_SYSKEYDOWN)
constexpr LPARAM REPEAT = LPARAM{KF_REPEAT} << 16;  // the key was already down

inline bool has(LPARAM lParam, LPARAM bit) { return (lParam & bit) != 0; }

// Shift, Ctrl, Alt and the three lock keys: keys that change other keys
// rather than type anything themselves.
inline bool isModifierOrLock(WPARAM key) {
    switch (key) {
    case VK_SHIFT:
    case VK_MENU:
    case VK_CONTROL:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
    }
}

// The shift state VkKeyScanW answers in the high byte of its result.
constexpr int SCAN_SHIFT = 1;
constexpr int SCAN_CONTROL = 2;
constexpr int SCAN_ALT = 4;
constexpr int SCAN_MODIFIERS = SCAN_SHIFT | SCAN_CONTROL | SCAN_ALT;

// Control characters as WM_CHAR reports them.
constexpr int CHAR_BACKSPACE = 0x08;
constexpr int CHAR_LINE_FEED = 0x0A;  // Ctrl+Enter
constexpr int CHAR_ESCAPE = 0x1B;
constexpr int CHAR_SPACE = 0x20;  // the first character that is not a control character
constexpr int CHAR_DELETE = 0x7F;  // Ctrl+Backspace
// Ctrl with '@' to '_' gives the control characters 0 to 0x1F: this bit cleared.
constexpr int CONTROL_CHAR_BIT = 0x40;

// MapVirtualKeyW marks a dead key (an accent waiting for its letter) in the
// top bit of the character it answers: bit 31 on NT, bit 15 on Windows 9x.
inline bool isDeadKey(UINT mapped) { return (mapped & (OS::IsWinNT ? 0x80000000u : 0x8000u)) != 0; }

}  // namespace kit::internal::win32::keys
