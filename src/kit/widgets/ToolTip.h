// A tracking tip with a title, a message and an optional icon at a chosen
// screen position, shown in its shell's standard tool-tip window or, with
// KIT::BALLOON, in the shell's balloon window. Attached to a tray item it
// shows as the notification balloon of the tray icon instead.
//
// The shell keeps its tips by tool id (108 + index); the tip window asks the
// shell for the message when it shows. Clicking a tip hides it and posts
// Selection; an auto-hiding tip hides after the window's auto-pop delay.
#pragma once

#include <string>
#include <string_view>

#include "kit/graphics/Point.h"
#include "kit/widgets/Widget.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class Shell;
class TrayItem;

class ToolTip : public Widget {
public:
    // Error 4 for a null, 5 for a disposed parent.
    static Ref<ToolTip> create(Shell* parent, int style);

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    virtual bool getAutoHide();
    virtual void setAutoHide(bool autoHide);
    virtual std::string getMessage();
    virtual void setMessage(std::string_view message);
    virtual std::string getText();
    virtual void setText(std::string_view text);
    virtual Shell* getParent();
    virtual bool getVisible();
    virtual bool isVisible();
    virtual void setVisible(bool visible);
    virtual void setLocationXY(int x, int y);
    // Error 4 for null.
    virtual void setLocation(const graphics::Point* location);

    // The tip window this tip shows in.
    virtual HWND hwndToolTip();

    // ---- Used by the shell and the tray item ------------------------------------------
    int id = -1;  // tool id in the shell's registry; -1 when not registered
    TrayItem* item = nullptr;  // non-owning: the item forgets it on release
    bool visible = false;  // shown state of a tray balloon

protected:
    ToolTip(Shell* parent, int style);
    [[nodiscard]] static int checkStyle(int style);
    void destroyWidget() override;
    void releaseHandle() override;
    void releaseWidget() override;

private:
    void showTrayBalloon();

    Shell* parent = nullptr;  // non-owning: the shell holds its tips
    std::string text;
    std::string message;
    int x = 0, y = 0;
    bool autoHide = true;
    bool hasLocation = false;
};

}  // namespace kit::widgets
