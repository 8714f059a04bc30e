// Scoped undo steps that hold however the scope ends, by return or by an
// exception: every layer uses these two in place of a guard struct of its own.
//
// - FlagScope sets a variable for the length of a scope. At the end it puts
//   back the value it found (nested scopes then undo in turn), or, when the
//   code says so, a given value (a "running" flag that is always clear after
//   the scope, whatever it was before).
// - OnExit runs a step at the end of the scope unless release() was called
//   first (the work succeeded and the step must not undo it).
//
// Both live on the stack only: they can be neither copied nor moved, and
// [[nodiscard]] (on the constructors too, where the compiler looks for a
// discarded temporary) catches a guard made as a temporary, which would undo
// at once.
// The undo step runs in a destructor and must not throw.
#pragma once

#include <type_traits>
#include <utility>

namespace kit::kithelper {

// Marks the value a FlagScope leaves at its end in place of the old one.
struct AtExit {
    explicit AtExit() = default;
};
inline constexpr AtExit atExit{};

template <typename T>
class [[nodiscard]] FlagScope {
public:
    // Sets `variable` to `value`; the end of the scope restores the old value.
    [[nodiscard]] FlagScope(T& variable, std::type_identity_t<T> value) : variable_(variable), exit_(variable) {
        variable_ = std::move(value);
    }

    // A flag set for the scope: FlagScope busy(busy_) sets it to true.
    [[nodiscard]] explicit FlagScope(T& variable) requires std::is_same_v<T, bool> : FlagScope(variable, true) {}

    // Sets `variable` to `value`; the end of the scope sets it to `exitValue`.
    [[nodiscard]] FlagScope(T& variable, std::type_identity_t<T> value, AtExit, std::type_identity_t<T> exitValue)
        : variable_(variable), exit_(std::move(exitValue)) {
        variable_ = std::move(value);
    }

    ~FlagScope() { variable_ = std::move(exit_); }

    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    T& variable_;
    T exit_;
};

template <typename T>
class [[nodiscard]] OnExit {
public:
    [[nodiscard]] explicit OnExit(T step) : step_(std::move(step)) {}
    ~OnExit() {
        if (armed_) step_();
    }

    // The step will not run.
    void release() noexcept { armed_ = false; }

    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    T step_;
    bool armed_ = true;
};

}  // namespace kit::kithelper
