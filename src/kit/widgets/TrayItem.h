// One notification-area icon, driven by Shell_NotifyIconW. Its
// notifications reach the display's hidden window as MSG_TRAYICON with the
// icon id; the display hands them to messageProc, which turns clicks into
// Selection, DefaultSelection and MenuDetect and balloon notices into Show,
// Hide and Selection of the item's ToolTip.
#pragma once

#include <string>
#include <string_view>

#include "kit/widgets/Item.h"
#include "kit/widgets/ToolTip.h"

namespace kit::events {
class MenuDetectListener;
class SelectionListener;
}  // namespace kit::events

namespace kit::widgets {

class ToolTip;
class Tray;

class TrayItem : public Item {
public:
    // Error 4 for a null, 5 for a disposed tray; appended to its items.
    static Ref<TrayItem> create(Tray* parent, int style);

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    virtual void addMenuDetectListener(events::MenuDetectListener* listener);
    virtual void removeMenuDetectListener(events::MenuDetectListener* listener);
    virtual Tray* getParent();
    virtual Ref<ToolTip> getToolTip();
    virtual void setToolTip(ToolTip* toolTip);
    virtual std::string getToolTipText();
    // Cut to 127 characters (63 before shell32 5).
    virtual void setToolTipText(std::string_view text);
    virtual bool getVisible();
    virtual void setVisible(bool visible);
    // Error 5 for a disposed image; a bitmap becomes an icon the item owns.
    void setImage(Ref<graphics::Image> image) override;

    // ---- Used by the display -----------------------------------------------------------
    virtual LRESULT messageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Adds the icon again after the task bar restarted.
    virtual void recreate();
    ToolTip* getToolTipInternal() const { return toolTip.get(); }
    void forgetToolTip() { toolTip = nullptr; }

    int id = 0;

protected:
    TrayItem(Tray* parent, int style);
    void checkSubclass(std::source_location where = std::source_location::current()) override;
    virtual void createWidget();
    void destroyWidget() override;
    void releaseHandle() override;
    void releaseWidget() override;

private:
    // Gives a re-added icon its image again: the one set, or, when the
    // application has disposed that since, the icon made of it.
    void restoreImage();

    Tray* parent = nullptr;  // non-owning: the tray holds its items
    Ref<graphics::Image> iconImage;
    Ref<ToolTip> toolTip;
    std::string toolTipText;
    bool visible = true;
};

}  // namespace kit::widgets
