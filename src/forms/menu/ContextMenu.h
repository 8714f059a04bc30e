// A pop-up menu shown by a control; raises popup before it opens.
#pragma once

#include "forms/menu/Menu.h"

namespace forms::menu {

class ContextMenu : public Menu {
public:
    // Joins the application's menu table ("Out of menus" when it is full).
    ContextMenu();
    ~ContextMenu() override;

    event::HandlerList<ContextMenu, event::EventArgs> popup;

    void reflectMessage(base::Message& m) override;
};

}  // namespace forms::menu
