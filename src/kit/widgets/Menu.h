// A native menu: the menu bar of a top-level window, a pop-up menu shown at a
// point, or the drop-down menu that a cascade item opens.
//
// Every menu belongs to a top-level window, which keeps it in its menu list
// and disposes it with itself. Items are MenuItems numbered with command ids
// by the display; the native menu stores the id both as the command id and as
// the item data, and the menu finds its items through the display. The
// window messages that drive menus (WM_INITMENUPOPUP, WM_MENUSELECT,
// WM_COMMAND, WM_DRAWITEM, WM_MEASUREITEM, WM_HELP) are answered by Control's
// handlers, which call into this class and MenuItem.
//
// Ownership: the top-level window holds its menus; a menu points back at its
// window without owning it, and at its cascade item without owning it (the
// item holds the drop-down menu).
#pragma once

#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Win32.h"
#include "kit/internal/win32/Handles.h"
#include "kit/widgets/Widget.h"

namespace kit::events {
class HelpListener;
class MenuListener;
}  // namespace kit::events

namespace kit::widgets {

class Control;
class Decorations;
class MenuItem;
class Shell;

class Menu : public Widget {
public:
    // A pop-up menu of the control's top-level window.
    static Ref<Menu> create(Control* parent);
    // A menu of `parent` with the given kind (BAR, DROP_DOWN or POP_UP).
    static Ref<Menu> create(Decorations* parent, int style);
    // A drop-down menu of the parent menu's window.
    static Ref<Menu> create(Menu* parentMenu);

    [[nodiscard]] static int checkStyle(int style);

    virtual void addHelpListener(events::HelpListener* listener);
    virtual void removeHelpListener(events::HelpListener* listener);
    virtual void addMenuListener(events::MenuListener* listener);
    virtual void removeMenuListener(events::MenuListener* listener);

    virtual Ref<graphics::Color> getBackground();
    virtual void setBackground(graphics::Color* color);
    virtual Ref<graphics::Image> getBackgroundImage();
    virtual void setBackgroundImage(graphics::Image* image);
    virtual Ref<graphics::Color> getForeground();
    virtual void setForeground(graphics::Color* color);
    virtual graphics::Rectangle getBounds();
    virtual MenuItem* getDefaultItem();
    virtual void setDefaultItem(MenuItem* item);
    virtual bool getEnabled();
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled();
    virtual MenuItem* getItem(int index);
    virtual int getItemCount();
    virtual std::vector<Ref<MenuItem>> getItems();
    virtual int indexOf(MenuItem* item);
    virtual Decorations* getParent();
    virtual MenuItem* getParentItem();
    virtual Menu* getParentMenu();
    virtual Shell* getShell();
    virtual bool getVisible();
    virtual bool isVisible();
    virtual void setLocation(int x, int y);
    virtual void setLocationPoint(const graphics::Point* location);
    virtual void setVisible(bool visible);

    // ---- Used by items, windows and the display ------------------------------------
    HMENU getHandle() const { return handle; }
    virtual void createItem(MenuItem* item, int index);
    virtual void destroyItem(MenuItem* item);
    virtual void destroyAccelerators();
    // Moves the menu (and its cascades) to another top-level window.
    virtual void fixMenus(Decorations* newParent);
    virtual int getNativeItemCount();
    // Shows (true) or hides the pop-up menu now; the event loop shows queued ones.
    virtual void setVisibleInternal(bool visible);
    // Schedules or runs the native redraw after a change.
    virtual void redraw();
    // Brings check column, item bitmaps and the bar in line with the items.
    virtual void update();
    virtual int imageIndex(graphics::Image* image) { return -2; }  // I_IMAGENONE: no image list
    graphics::OptionalPixel foregroundPixel() const { return foreground; }
    // Set by a cascade item when this drop-down menu is attached or detached.
    // An item of this menu, or of a menu below it, would make the menu its
    // own ancestor: error 29 (cannot set menu), nothing changed.
    void setCascade(MenuItem* item);

    std::string getNameText() const override;

protected:
    Menu(Decorations* parent, int style, HMENU handle);
    // Error 4, at the caller's place, for a null control or parent menu.
    static Control* checkNullControl(Control* control, std::source_location where = std::source_location::current());
    static Menu* checkNullMenu(Menu* menu, std::source_location where = std::source_location::current());

    virtual void createHandle();
    virtual void createWidget();
    virtual int defaultBackground();
    virtual int defaultForeground();
    virtual void updateBackground();
    virtual void updateForeground();

    void destroyWidget() override;
    void releaseChildren(bool destroy) override;
    void releaseHandle() override;
    void releaseParent() override;
    void releaseWidget() override;

    HMENU handle = nullptr;
    int x = 0, y = 0;
    internal::win32::UniqueBrush backgroundBrush;
    // The menu's own colours; none: the system's menu colours.
    graphics::OptionalPixel foreground;
    graphics::OptionalPixel background;
    Ref<graphics::Image> backgroundImage;
    bool hasLocation = false;
    MenuItem* cascade = nullptr;  // non-owning: the item holds this menu
    Decorations* parent = nullptr;  // non-owning: the window holds this menu
};

}  // namespace kit::widgets
