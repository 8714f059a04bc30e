/*
 * Keeps a display's tray items in order, with Refs that keep each item alive. create takes the
 * given display, else the current one, else the default, and requires the calling thread to be
 * valid for that display. createItem and destroyItem edit the list, findItemById does a linear
 * lookup, and releaseChildren releases items in rounds until none are left.
 */
#include "kit/widgets/Tray.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/TrayItem.h"

namespace kit::widgets {

Tray::Tray(Display* display_) { display = display_; }

Ref<Tray> Tray::create(Display* display, int style) {
    Ref<Display> d(display);
    if (!d) d = Display::getCurrent();
    if (!d) d = Display::getDefault();
    if (!d->isValidThread()) KIT::error(KIT::ERROR_INVALID_THREAD_ACCESS);
    Ref<Tray> tray(new Tray(d.get()));
    tray->style = style;
    return tray;
}

void Tray::createItem(TrayItem* item, int index) {
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    // The index may equal the size, which appends. With 3 items, 0 through 3 are accepted.
    if (index < 0 || index > static_cast<int>(items.size())) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    items.insert(items.begin() + index, Ref<TrayItem>(item));
}

void Tray::destroyItem(TrayItem* item) {
    // The first match is removed, and an unknown item leaves the list unchanged.
    auto it = std::find_if(items.begin(), items.end(), [&](const Ref<TrayItem>& i) { return i.get() == item; });
    if (it != items.end()) items.erase(it);
}

TrayItem* Tray::findItemById(int id) {
    for (const auto& item : items)
        if (item->id == id) return item.get();
    return nullptr;
}

Ref<TrayItem> Tray::getItem(int index) {
    checkWidget();
    if (index < 0 || index >= static_cast<int>(items.size())) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return items[static_cast<size_t>(index)];
}

int Tray::getItemCount() {
    checkWidget();
    return static_cast<int>(items.size());
}

std::vector<Ref<TrayItem>> Tray::getItems() {
    checkWidget();
    // A copy is returned, so callers can iterate while items are added or removed.
    return items;
}

void Tray::releaseChildren(bool destroy) {
    // A Dispose listener may add an item here: rounds go on until none is
    // left.
    while (!items.empty()) {
        // The list is moved out first, so destroyItem calls made during release cannot erase from
        // the vector being walked. The held Refs keep each item alive until its release is done.
        std::vector<Ref<TrayItem>> held = std::move(items);
        items.clear();
        for (auto& item : held)
            if (!item->isDisposed()) item->release(false);
    }
    Widget::releaseChildren(destroy);
}

void Tray::releaseParent() {
    Widget::releaseParent();
    // The display forgets the tray after the base parent release.
    if (display) display->forgetTray(this);
}

}  // namespace kit::widgets
