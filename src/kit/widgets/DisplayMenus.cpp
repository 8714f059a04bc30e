// The display's side of menus: the menu item id table, the pop-up menus and
// menu bars that the event loop shows or redraws, and the accelerator step of
// the key pre-translation.
#include "kit/KIT.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"

namespace kit::widgets {

void Display::addMenuItem(MenuItem* item) {
    if (!item) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (items_.empty()) items_.resize(64);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) {
            items_[i] = Ref<Object>(item);
            item->id = static_cast<int>(i) + ID_START;
            return;
        }
    }
    const size_t slot = items_.size();
    items_.resize(slot + 64);
    items_[slot] = Ref<Object>(item);
    item->id = static_cast<int>(slot) + ID_START;
}

MenuItem* Display::getMenuItem(int id) {
    // Any int may be asked for: one far below the first id must not wrap.
    const int64_t index = int64_t{id} - ID_START;
    if (index < 0 || index >= static_cast<int64_t>(items_.size())) return nullptr;
    return static_cast<MenuItem*>(items_[static_cast<size_t>(index)].get());
}

void Display::removeMenuItem(MenuItem* item) {
    if (!item) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    const int64_t index = int64_t{item->id} - ID_START;
    if (index < 0 || index >= static_cast<int64_t>(items_.size())) return;
    // Only the item's own slot: a stale id must not free another item's.
    if (items_[static_cast<size_t>(index)].get() == item) items_[static_cast<size_t>(index)] = nullptr;
}

bool Display::runPopups() {
    if (popups_.empty()) return false;
    bool result = false;
    while (!popups_.empty()) {
        Ref<Menu> menu(popups_.front());
        popups_.erase(popups_.begin());
        runDeferredEvents();
        if (!menu->isDisposed()) menu->setVisibleInternal(true);
        result = true;
    }
    return result;
}

void Display::drawMenuBars() {
    if (bars_.empty()) return;
    // Drawing a bar can resize its window, and Resize listeners can release
    // any menu: the walk holds weak references and looks at each bar again
    // when it comes to it.
    std::vector<WeakRef<Menu>> bars(bars_.begin(), bars_.end());
    bars_.clear();
    for (const WeakRef<Menu>& weak : bars) {
        Ref<Menu> bar = weak.lock();
        if (bar && !bar->isDisposed()) bar->update();
    }
}

bool Display::translateAccelerator(MSG* msg, Control* control) {
    if (!msg || !control) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    accelKeyHit = true;
    bool result = false;
    try {
        result = control->translateAccelerator(msg);
    } catch (...) {
        accelKeyHit = false;
        throw;
    }
    accelKeyHit = false;
    return result;
}

}  // namespace kit::widgets
