// The display's system tray: holds the notification-area icons (TrayItem).
// The display makes the one tray on first request (Display::getSystemTray)
// and forgets it when the tray is released.
#pragma once

#include <vector>

#include "kit/widgets/Widget.h"

namespace kit::widgets {

class TrayItem;

class Tray : public Widget {
public:
    // Error 22 off the display's thread.
    static Ref<Tray> create(Display* display, int style);

    // Error 6 outside 0 .. count - 1.
    virtual Ref<TrayItem> getItem(int index);
    virtual int getItemCount();
    virtual std::vector<Ref<TrayItem>> getItems();

    // ---- Used by the items and the display -------------------------------------------
    // Error 6 for an index outside 0 .. count.
    virtual void createItem(TrayItem* item, int index);
    virtual void destroyItem(TrayItem* item);
    // The item with this icon id, or null.
    TrayItem* findItemById(int id);

protected:
    explicit Tray(Display* display);
    void releaseChildren(bool destroy) override;
    void releaseParent() override;

private:
    std::vector<Ref<TrayItem>> items;
};

}  // namespace kit::widgets
