#pragma once

#include "kit/kithelper/Object.h"
#include "kitx/ui/window/IShellProvider.h"

namespace kit::widgets {
class Control;
}

namespace kitx::ui::window {

using kit::kithelper::Ref;

// Always answers the shell of one control (the control itself when it is a
// shell); null for no control.
class SameShellProvider : public kit::kithelper::Object, public IShellProvider {
public:
    explicit SameShellProvider(kit::widgets::Control* target);
    kit::widgets::Shell* getShell() override;

private:
    // Weak: a provider must not keep a closed parent's shell alive.
    kit::kithelper::WeakRef<kit::widgets::Control> target_;
};

}  // namespace kitx::ui::window
