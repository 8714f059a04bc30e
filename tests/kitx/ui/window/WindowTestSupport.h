// Drives framework windows under the test's event loop: every blocking open
// gets a watchdog that disposes the shell, so a test fails instead of hanging.
#pragma once

#include <functional>

#include "../../../kit/widgets/WidgetTestSupport.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Shell.h"
#include "kitx/ui/window/Window.h"

namespace kitx::ui::window::test {

using kit::kithelper::Ref;
using kit::kithelper::Runnable;

// Runs `action` once the loop has run for `ms` milliseconds.
inline void after(kit::widgets::Display* display, int ms, std::function<void()> action) {
    display->timerExec(ms, Runnable::fromDelegate(std::move(action)));
}

// Disposes whatever shell the window has after five seconds.
inline void watchdog(kit::widgets::Display* display, Window* window, bool* fired) {
    kit::kithelper::WeakRef<Window> weak(window);
    after(display, 5000, [weak, fired] {
        auto w = weak.lock();
        if (!w || !w->getShell() || w->getShell()->isDisposed()) return;
        *fired = true;
        w->getShell()->dispose();
    });
}

}  // namespace kitx::ui::window::test
