#pragma once

namespace kit::widgets {
class Shell;
}

namespace kitx::ui::window {

// Tells a window, when it makes its shell, which shell is its parent.
class IShellProvider {
public:
    virtual ~IShellProvider() = default;
    virtual kit::widgets::Shell* getShell() = 0;
};

}  // namespace kitx::ui::window
