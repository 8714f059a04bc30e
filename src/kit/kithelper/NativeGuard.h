// Keeps exceptions from unwinding through native frames.
//
// Every function that the operating system calls back (window procedures,
// hooks, timer and enumeration callbacks, COM methods) runs its body through
// NativeGuard::run. An exception thrown there is caught and parked in a
// per-thread slot; the callback returns its fallback value to the system.
// The code that made the native call (DispatchMessageW, SendMessageW, ...)
// then calls NativeGuard::rethrowPending(), which throws the parked exception
// again, with its class intact, on this side of the native frames.
//
// When several callbacks fail before control comes back, the first exception
// wins: it is the one that started the trouble.
#pragma once

#include <exception>
#include <utility>

namespace kit::kithelper {

class NativeGuard {
public:
    template <typename R, typename F>
    static R run(R fallback, F&& body) noexcept {
        try {
            return std::forward<F>(body)();
        } catch (...) {
            park(std::current_exception());
            return fallback;
        }
    }

    template <typename F>
    static void run(F&& body) noexcept {
        try {
            std::forward<F>(body)();
        } catch (...) {
            park(std::current_exception());
        }
    }

    static void park(std::exception_ptr e) noexcept {
        if (!pending()) pending() = std::move(e);
    }
    static bool hasPending() noexcept { return static_cast<bool>(pending()); }

    // Throws the parked exception, if any, and clears the slot.
    static void rethrowPending() {
        if (pending()) std::rethrow_exception(std::exchange(pending(), nullptr));
    }

private:
    // Defined out of line: mingw-w64 emits the TLS initialiser of an inline
    // thread_local once per translation unit, and the link then fails.
    static std::exception_ptr& pending() noexcept;
};

}  // namespace kit::kithelper
