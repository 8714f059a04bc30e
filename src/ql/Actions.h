// The File and Help menus' actions: Exit, Home and About. The main window
// makes one of each for its menus and hands each what it acts on.
#pragma once

#include "kitx/ui/action/Action.h"
#include "ql/config/Config.h"

namespace kitx::ui::window {
class Window;
}

namespace ql::Actions {

using kit::kithelper::Ref;
using kit::kithelper::WeakRef;

// Closes the window it was made for.
class ExitAction : public kitx::ui::action::Action {
public:
    // Held weakly: the window owns its menus, and so this action.
    explicit ExitAction(kitx::ui::window::Window* window);
    void run() override;

private:
    WeakRef<kitx::ui::window::Window> window_;
};

// Opens the catalog site in the default browser; nothing without a configuration.
class HomeAction : public kitx::ui::action::Action {
public:
    explicit HomeAction(Ref<config::Config> config);
    void run() override;

private:
    Ref<config::Config> config_;
};

// Opens the About dialog over the window it was made for (none once that is gone).
class AboutAction : public kitx::ui::action::Action {
public:
    AboutAction(kitx::ui::window::Window* parent, Ref<config::Config> config);
    void run() override;

private:
    WeakRef<kitx::ui::window::Window> parent_;  // weakly, as for ExitAction
    Ref<config::Config> config_;
};

// The descriptor of an action's icon stored in the program.
Ref<kitx::ui::resource::ImageDescriptor> storedIcon(std::string_view fileName);

}  // namespace ql::Actions
