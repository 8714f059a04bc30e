// A form's menu bar. Once it knows its form's window, the bar is redrawn
// after every change.
#pragma once

#include "forms/menu/Menu.h"

namespace forms::menu {

class MainMenu : public Menu {
public:
    MainMenu();
    ~MainMenu() override;

    void setOwnerWindow(HWND window) { ownerWindow_ = window; }
    [[nodiscard]] HWND ownerWindow() const { return ownerWindow_; }

    bool setInfo(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text) override;
    bool insertItem(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text) override;
    bool removeItem(UINT item, UINT flags) override;

private:
    void redraw() const;
    HWND ownerWindow_ = nullptr;
};

}  // namespace forms::menu
