// The menu table, which hands out menu command ids, and the keep-alive table
// of objects handed to COM.
#include <map>
#include <mutex>
#include <vector>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"

namespace forms::application {

namespace {

constexpr size_t MaxMenus = 9800;
constexpr uint16_t FirstId = 200;  // ids are handed out from FirstId + 1
constexpr uint16_t IdLimit = 10000;

std::vector<menu::Menu*> menus;
uint16_t idCounter = FirstId;

bool idInUse(uint16_t id) {
    for (auto* m : menus)
        if (auto* item = dynamic_cast<menu::MenuItem*>(m); item && item->id == id) return true;
    return false;
}

std::mutex keepAliveLock;
std::map<kit::Object*, std::pair<kit::Ref<kit::Object>, int>> keepAliveMap;

}  // namespace

uint16_t Application::addMenuItem(menu::MenuItem* item) {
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

void Application::addMenu(menu::Menu* m) {
    if (menus.size() >= MaxMenus) throw base::FormsException("Out of menus");
    try {
        menus.push_back(m);
    } catch (const std::bad_alloc&) {
        throw base::FormsException("Out of memory");
    }
}

void Application::removeMenu(menu::Menu* m) {
    for (size_t i = 0; i < menus.size(); ++i) {
        if (menus[i] != m) continue;
        if (i != menus.size() - 1) menus[i] = menus.back();
        menus.pop_back();
        if (menus.empty()) menus.shrink_to_fit();
        return;
    }
}

menu::MenuItem* Application::menuItemById(uint32_t id) {
    for (auto* m : menus)
        if (auto* item = dynamic_cast<menu::MenuItem*>(m); item && item->id == id) return item;
    return nullptr;
}

menu::Menu* Application::menuByHandle(HMENU handle) {
    for (auto* m : menus)
        if (m->handle == handle) return m;
    return nullptr;
}

void Application::destroyMenus() {
    // The objects may outlive the table: they must not destroy the handles again.
    for (auto* m : menus) {
        if (m->handle) DestroyMenu(m->handle);
        m->handle = nullptr;
    }
    menus.clear();
    menus.shrink_to_fit();
}

size_t Application::menuCount() { return menus.size(); }

int Application::keepAlive(int delta, kit::Object* object) {
    kit::Ref<kit::Object> dropped;  // released after the lock: it may be the last reference
    std::lock_guard<std::mutex> g(keepAliveLock);
    auto it = keepAliveMap.find(object);
    if (it != keepAliveMap.end()) {
        int count = it->second.second + (delta == -1 ? -1 : 1);
        if (count == 0) {
            dropped = std::move(it->second.first);
            keepAliveMap.erase(it);
            return 0;
        }
        it->second.second = count;
        return count;
    }
    if (delta != 1 || !object) return 0;
    keepAliveMap.emplace(object, std::make_pair(kit::Ref<kit::Object>(object), 1));
    return 1;
}

}  // namespace forms::application
