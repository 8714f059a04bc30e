// The process's table of live menus: it hands out menu command ids and finds
// the menu object behind an id or a native menu handle, so a menu message can
// reach its object. The application names it (Application::addMenuItem and
// the rest) and empties it at shutdown; menus themselves join and leave it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace forms::menu {

class Menu;
class MenuItem;

class MenuTable {
public:
    MenuTable() = delete;

    // Joins the item and gives it a command id no live item holds.
    static uint16_t addItem(MenuItem* item);
    static void add(Menu* menu);
    static void remove(Menu* menu);
    static MenuItem* itemById(uint32_t id);
    // The menu that owns this handle; none for no handle.
    static Menu* byHandle(HMENU handle);
    // Destroys the handles of every menu still in the table and empties it.
    static void destroyAll();
    static size_t count();
};

}  // namespace forms::menu
