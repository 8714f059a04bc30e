#include "forms/menu/MenuTable.h"

#include <new>
#include <vector>

#include "forms/base/FormsException.h"
#include "forms/menu/Menu.h"

namespace forms::menu {

namespace {

constexpr size_t MaxMenus = 9800;
constexpr uint16_t FirstId = 200;  // ids are handed out from FirstId + 1
constexpr uint16_t IdLimit = 10000;

std::vector<Menu*> menus;
uint16_t idCounter = FirstId;

bool idInUse(uint16_t id) {
    for (auto* m : menus)
        if (auto* item = dynamic_cast<MenuItem*>(m); item && item->id == id) return true;
    return false;
}

}  // namespace

uint16_t MenuTable::addItem(MenuItem* item) {
    if (menus.size() >= MaxMenus) throw base::FormsException("Out of menus");
    // Fewer than 9800 items exist, so a free id among the 9800 ids is always
    // found. Every candidate is checked, not only the first after a wrap: once
    // the counter has wrapped, the ids it climbs through may still be held by
    // long-lived items.
    do {
        ++idCounter;
        if (idCounter >= IdLimit || idCounter <= FirstId) idCounter = FirstId;
    } while (idInUse(idCounter));
    try {
        menus.push_back(item);
    } catch (const std::bad_alloc&) {
        throw base::FormsException("Out of memory");
    }
    return idCounter;
}

void MenuTable::add(Menu* m) {
    if (menus.size() >= MaxMenus) throw base::FormsException("Out of menus");
    try {
        menus.push_back(m);
    } catch (const std::bad_alloc&) {
        throw base::FormsException("Out of memory");
    }
}

void MenuTable::remove(Menu* m) {
    for (size_t i = 0; i < menus.size(); ++i) {
        if (menus[i] != m) continue;
        if (i != menus.size() - 1) menus[i] = menus.back();
        menus.pop_back();
        if (menus.empty()) menus.shrink_to_fit();
        return;
    }
}

MenuItem* MenuTable::itemById(uint32_t id) {
    for (auto* m : menus)
        if (auto* item = dynamic_cast<MenuItem*>(m); item && item->id == id) return item;
    return nullptr;
}

Menu* MenuTable::byHandle(HMENU handle) {
    // Items without a submenu have no handle: none of them is "the menu" of no handle.
    if (!handle) return nullptr;
    for (auto* m : menus)
        if (m->handle == handle) return m;
    return nullptr;
}

void MenuTable::destroyAll() {
    // The objects may outlive the table: they must not destroy the handles again.
    for (auto* m : menus) {
        if (m->handle) DestroyMenu(m->handle);
        m->handle = nullptr;
    }
    menus.clear();
    menus.shrink_to_fit();
}

size_t MenuTable::count() { return menus.size(); }

}  // namespace forms::menu
