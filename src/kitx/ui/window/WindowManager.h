#pragma once

#include <vector>

#include "kit/kithelper/Object.h"
#include "kitx/ui/window/Window.h"

namespace kitx::ui::window {

using kit::kithelper::Ref;

// Groups windows so that they can be listed and closed together. A window
// joins through Window::setWindowManager and leaves when it closes.
class WindowManager : public kit::kithelper::Object {
public:
    WindowManager() = default;

    // Appends a window that is not yet a member (null: IllegalArgumentException).
    virtual void add(Window* window);
    // Closes the members in the order they joined and stops at the first that
    // refuses; true when every member closed.
    [[nodiscard]] virtual bool close();
    virtual int getWindowCount() const { return static_cast<int>(windows_.size()); }
    virtual std::vector<Ref<Window>> getWindows() const { return windows_; }
    // Takes the window out; a window that has joined another manager since
    // keeps that one.
    void remove(Window* window);

private:
    std::vector<Ref<Window>> windows_;
};

}  // namespace kitx::ui::window
