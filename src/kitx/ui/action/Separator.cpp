/*
 * Adds a separator to a menu or tool bar. A negative index appends it after the existing items,
 * and any other index inserts it at that position.
 */
#include "kitx/ui/action/Separator.h"

#include "kit/KIT.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ToolItem.h"

namespace kitx::ui::action {

void Separator::fill(kit::widgets::Menu* menu, int index) {
    if (index >= 0)
        kit::widgets::MenuItem::create(menu, kit::KIT::SEPARATOR, index);
    else
        kit::widgets::MenuItem::create(menu, kit::KIT::SEPARATOR);
}

void Separator::fill(kit::widgets::ToolBar* toolBar, int index) {
    if (index >= 0)
        kit::widgets::ToolItem::createAt(toolBar, kit::KIT::SEPARATOR, index);
    else
        kit::widgets::ToolItem::create(toolBar, kit::KIT::SEPARATOR);
}

}  // namespace kitx::ui::action
