/*
 * Resolves a weakly held control to the shell a window takes as its parent.
 */
#include "kitx/ui/window/SameShellProvider.h"

#include "kit/widgets/Shell.h"

namespace kitx::ui::window {

SameShellProvider::SameShellProvider(kit::widgets::Control* target) : target_(target) {}

kit::widgets::Shell* SameShellProvider::getShell() {
    auto target = target_.lock();
    if (!target) return nullptr;
    if (auto* shell = dynamic_cast<kit::widgets::Shell*>(target.get())) return shell;
    // Any other control answers its shell only while not disposed.
    return target->isDisposed() ? nullptr : target->getShell();
}

}  // namespace kitx::ui::window
