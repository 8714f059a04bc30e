// The File and Help menus' actions: Exit, Home and About. One instance of
// each exists from program start; the main window's menus show them.
#pragma once

#include "kitx/ui/action/Action.h"

namespace ql::Actions {

using kit::kithelper::Ref;

// Closes the main window.
class ExitAction : public kitx::ui::action::Action {
public:
    ExitAction();
    void run() override;
};

// Opens the catalog site in the default browser.
class HomeAction : public kitx::ui::action::Action {
public:
    HomeAction();
    void run() override;
};

// Opens the About dialog over the main window.
class AboutAction : public kitx::ui::action::Action {
public:
    AboutAction();
    void run() override;
};

Ref<ExitAction>& exitAction();
Ref<HomeAction>& homeAction();
Ref<AboutAction>& aboutAction();

// The descriptor of an action's icon stored in the program.
Ref<kitx::ui::resource::ImageDescriptor> storedIcon(std::string_view fileName);

}  // namespace ql::Actions
