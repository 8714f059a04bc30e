// Scoped helper of the item controls (table, tree): the native window
// procedure installed for a walk over many items, put back even when a
// listener throws. Flags and undo steps use kit/kithelper/Scopes.h.
#pragma once

#include "kit/graphics/Win32.h"

namespace kit::widgets::scopes {

// Installs the native procedure for a walk over many items, so the
// notifications it causes bypass the toolkit's dispatch.
class NativeProcScope {
public:
    NativeProcScope(HWND hwnd, WNDPROC proc)
        : hwnd_(hwnd), old_(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc))) {}
    ~NativeProcScope() { SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, old_); }
    NativeProcScope(const NativeProcScope&) = delete;
    NativeProcScope& operator=(const NativeProcScope&) = delete;

private:
    HWND hwnd_;
    LONG_PTR old_;
};

}  // namespace kit::widgets::scopes
