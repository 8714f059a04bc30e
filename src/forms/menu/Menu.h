// The menu objects as the application's menu table knows them: a menu has a
// system menu handle, a menu item has the command id that WM_COMMAND carries.
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/base/DObject.h"

namespace forms::menu {

class Menu : public base::DObject {
public:
    HMENU handle = nullptr;
};

class MenuItem : public Menu {
public:
    uint16_t id = 0;
};

}  // namespace forms::menu
