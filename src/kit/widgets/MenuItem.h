// One entry of a Menu: a push, check, radio, separator or cascade item.
//
// Each item has a command id from the display's menu item table (108 plus
// the table index); the id is both the native command id and the native item
// data, so WM_COMMAND, WM_MENUSELECT, WM_DRAWITEM and WM_MEASUREITEM find the
// item through the display. An item may carry a keyboard accelerator, which
// its top-level window turns into an entry of its native accelerator table.
// The text goes to the native menu unchanged: '&' marks the mnemonic and a
// tab separates the accelerator text shown at the right.
//
// Ownership: the display's item table holds the item until it is released;
// the item points back at its menu without owning it and holds the drop-down
// menu of a cascade.
#pragma once

#include <string>
#include <string_view>

#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Win32.h"
#include "kit/internal/win32/Handles.h"
#include "kit/widgets/Item.h"

namespace kit::events {
class ArmListener;
class HelpListener;
class SelectionListener;
}  // namespace kit::events

namespace kit::widgets {

class Decorations;
class Menu;

class MenuItem : public Item {
public:
    // Appends an item to `parent`.
    static Ref<MenuItem> create(Menu* parent, int style);
    // Inserts an item at `index` (error 6 outside 0..count).
    static Ref<MenuItem> create(Menu* parent, int style, int index);

    [[nodiscard]] static int checkStyle(int style);

    virtual void addArmListener(events::ArmListener* listener);
    virtual void removeArmListener(events::ArmListener* listener);
    virtual void addHelpListener(events::HelpListener* listener);
    virtual void removeHelpListener(events::HelpListener* listener);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    virtual int getAccelerator();
    virtual void setAccelerator(int accelerator);
    virtual graphics::Rectangle getBounds();
    virtual bool getEnabled();
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled();
    virtual Menu* getParent();
    virtual bool getSelection();
    virtual void setSelection(bool selected);
    // Sets the drop-down menu of a cascade item.
    virtual void setMenu(Menu* menu);
    Menu* getMenu() const override {
        checkWidget();
        return menu.get();
    }

    void setImage(Ref<graphics::Image> image) override;
    void setText(std::string_view text) override;
    std::string getNameText() const override;

    // ---- Used by menus, windows and the message handlers ------------------------------
    int getId() const { return id; }
    // Fills one accelerator table entry; false when the item has none to give.
    [[nodiscard]] virtual bool fillAccel(ACCEL* accel);
    virtual void fixMenus(Decorations* newParent);
    virtual void setMenuInternal(Menu* menu, bool destroy);
    virtual int widgetStyle();
    virtual Result wmCommandChild(WPARAM wParam, LPARAM lParam);
    virtual Result wmDrawChild(WPARAM wParam, LPARAM lParam);
    virtual Result wmMeasureChild(WPARAM wParam, LPARAM lParam);

    // Inner margins of an item's image: 2 on the 9x family, else 1.
    static int marginWidth();
    static int marginHeight();

protected:
    MenuItem(Menu* parent, int style);

    virtual bool setRadioSelection(bool value);
    virtual void selectRadio();

    void checkSubclass(std::source_location where = std::source_location::current()) override;
    void destroyWidget() override;
    void releaseChildren(bool destroy) override;
    void releaseHandle() override;
    void releaseParent() override;
    void releaseWidget() override;

    Menu* parent = nullptr;  // non-owning: the menu's window holds the menu
    Ref<Menu> menu;  // drop-down menu of a cascade
    internal::win32::UniqueBitmap bitmap;  // 32-bit premultiplied copy of the image
    int id = -1;
    int accelerator = 0;

    friend class Menu;
    friend class Display;
};

}  // namespace kit::widgets
