// Numbers carried by window messages that the system headers do not name, or
// name only in headers the toolkit does not include: named once here.
#pragma once

#include "kit/internal/win32/OS.h"

namespace kit::internal::win32::messages {

// WM_SYSCOMMAND: the system keeps the low four bits of wParam for itself, and
// its own commands start at SC_SIZE (0xF000); every command below is an item
// the application added to the system menu, whose id may be any menu item id.
inline WPARAM sysCommand(WPARAM wParam) { return wParam & 0xFFF0; }
inline bool isApplicationSysCommand(WPARAM wParam) { return wParam < SC_SIZE; }

// WM_MENUSELECT with this item and no menu handle: the menu has closed.
constexpr WORD MENU_CLOSED = 0xFFFF;

// Alt in a mouse message's key state (MK_ALT of the drag-and-drop headers).
constexpr WPARAM MK_ALT_KEY = 0x20;

// The toolkit's private window messages, every one numbered here in one list
// from WM_APP so that a new one cannot take a number already in use.
enum PrivateMessage : UINT {
    // Queries a shell answers about its accelerator table.
    QUERY_ACCELERATOR_COUNT = WM_APP,
    QUERY_ACCELERATOR_TABLE,
    // To the display's hidden window and the embedding window.
    DISPLAY_KEY,  // lParam: a key MSG copied on the heap
    DISPLAY_DESTROY,  // the embedding window destroys itself
    DISPLAY_TRAYICON,  // wParam: tray item id
    DISPLAY_NULL,  // never posted: peeked for so that the system stops thinking the window hung
    DISPLAY_RUNASYNC,  // run one queued runnable
};

// Message-filter hook codes the system headers no longer name: the moving
// and sizing loops, and the loop of a window's own modal state.
constexpr int MSGF_MOVE_LOOP = 3;
constexpr int MSGF_SIZE_LOOP = 4;
constexpr int MSGF_MAIN_LOOP = 8;

// TTM_SETMAXTIPWIDTH: the widest a tip may be, so that only line breaks in
// its text wrap it.
constexpr LPARAM TIP_WIDTH_UNLIMITED = 0x7FFF;

}  // namespace kit::internal::win32::messages
