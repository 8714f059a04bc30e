// Supplies the menu of a drop-down action: a pop-up for a tool bar, or a
// drop-down under a parent menu. The creator owns the menus it makes and
// releases them in dispose.
#pragma once

#include "kit/kithelper/Object.h"

namespace kit::widgets {
class Control;
class Menu;
}  // namespace kit::widgets

namespace kitx::ui::action {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class IMenuCreator : public virtual Object {
public:
    virtual void dispose() = 0;
    // Null: no menu to show.
    virtual Ref<kit::widgets::Menu> getMenuForControl(kit::widgets::Control* parent) = 0;
    virtual Ref<kit::widgets::Menu> getMenuForMenu(kit::widgets::Menu* parent) = 0;
};

}  // namespace kitx::ui::action
