// Scoped helpers of the item controls (table, tree): a flag set for the
// length of one native call, the native window procedure installed for a
// walk over many items, and an undo step. Each undoes itself even when a
// listener throws.
#pragma once

#include <utility>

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

// Sets a flag for one native call; restores it even when a listener throws.
class FlagScope {
public:
    explicit FlagScope(bool& flag, bool value = true) : flag_(flag), old_(flag) { flag = value; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Runs an undo step when the scope ends, however it ends.
template <typename Undo>
class OnExit {
public:
    explicit OnExit(Undo undo) : undo_(std::move(undo)) {}
    ~OnExit() { undo_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    Undo undo_;
};

}  // namespace kit::widgets::scopes
