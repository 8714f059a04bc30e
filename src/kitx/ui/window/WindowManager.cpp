#include "kitx/ui/window/WindowManager.h"

#include <algorithm>

#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/window/Window.h"

namespace kitx::ui::window {

using kitx::core::runtime::Assert;

void WindowManager::add(Window* window) {
    Assert::isLegal(window != nullptr);
    if (std::find(windows_.begin(), windows_.end(), Ref<Window>(window)) != windows_.end()) return;
    windows_.push_back(Ref<Window>(window));
    window->setWindowManager(this);
}

void WindowManager::remove(Window* window) {
    auto it = std::find(windows_.begin(), windows_.end(), Ref<Window>(window));
    if (it == windows_.end()) return;
    Ref<Window> keep = *it;  // the list held the last reference the caller may rely on
    windows_.erase(it);
    // A window that has joined another manager since stays with that one.
    if (keep->getWindowManager() == this) keep->setWindowManager(nullptr);
}

bool WindowManager::close() {
    // A copy: each window removes itself from the list as it closes.
    const auto members = windows_;
    for (const auto& window : members) {
        if (!window->close()) return false;
    }
    return true;
}

}  // namespace kitx::ui::window
