// Numbers carried by window messages that the system headers do not name, or
// name only in headers the toolkit does not include: named once here.
#pragma once

#include "kit/internal/win32/OS.h"

namespace kit::internal::win32::messages {

// WM_SYSCOMMAND: the system keeps the low four bits of wParam for itself, and
// its own commands (SC_SIZE and up) have the top four bits set; items the
// application added to the system menu have them clear.
inline WPARAM sysCommand(WPARAM wParam) { return wParam & 0xFFF0; }
inline bool isApplicationSysCommand(WPARAM wParam) { return (wParam & 0xF000) == 0; }

// WM_MENUSELECT with this item and no menu handle: the menu has closed.
constexpr WORD MENU_CLOSED = 0xFFFF;

// Alt in a mouse message's key state (MK_ALT of the drag-and-drop headers).
constexpr WPARAM MK_ALT_KEY = 0x20;

// Private queries a shell answers about its accelerator table.
constexpr UINT QUERY_ACCELERATOR_COUNT = WM_APP;
constexpr UINT QUERY_ACCELERATOR_TABLE = WM_APP + 1;

// TTM_SETMAXTIPWIDTH: the widest a tip may be, so that only line breaks in
// its text wrap it.
constexpr LPARAM TIP_WIDTH_UNLIMITED = 0x7FFF;

}  // namespace kit::internal::win32::messages
