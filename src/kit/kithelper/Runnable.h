// A unit of work with one operation, run. The synchronizer's queue, the
// display's timers and the thread wrapper hold runnables.
#pragma once

#include <functional>
#include <tuple>
#include <utility>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class Runnable : public Object {
public:
    virtual void run() = 0;

    // A runnable whose run calls `callback` with the values bound here
    // (copied now, passed on every run).
    template <typename F, typename... Args>
    static Ref<Runnable> fromDelegate(F callback, Args... args);
};

// The runnable made by Runnable::fromDelegate.
template <typename F, typename... Args>
class DgRunnable : public Runnable {
public:
    DgRunnable(F callback, Args... args) : callback_(std::move(callback)), args_(std::move(args)...) {}
    void run() override { std::apply(callback_, args_); }

private:
    F callback_;
    std::tuple<Args...> args_;
};

template <typename F, typename... Args>
Ref<Runnable> Runnable::fromDelegate(F callback, Args... args) {
    return make<DgRunnable<F, Args...>>(std::move(callback), std::move(args)...);
}

}  // namespace kit::kithelper
