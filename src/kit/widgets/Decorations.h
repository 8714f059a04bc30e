// The base of top-level windows: a title, window icons, the control that gets
// the focus back when the window is activated again, minimized and maximized
// state, and Move/Resize events only when the position or client size really
// changed.
//
// Shell is the only concrete subclass; creation, the window class and most
// placement rules are its own.
//
// The window owns its menus (the menu bar, pop-ups and drop-downs) and
// disposes them with itself; the accelerators of the items under its menu
// bar form a native accelerator table, rebuilt on first use after any change.
// The default button is clicked by Return anywhere in the window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/widgets/Canvas.h"

namespace kit::widgets {

class Button;

class Decorations : public Canvas {
public:
    [[nodiscard]] static int checkStyle(int style);

    virtual std::string getText();
    virtual void setText(std::string_view text);
    virtual Ref<graphics::Image> getImage();
    virtual void setImage(Ref<graphics::Image> image);
    virtual std::vector<Ref<graphics::Image>> getImages();
    virtual void setImages(const std::vector<Ref<graphics::Image>>* images);
    virtual Menu* getMenuBar();
    // Error 5 for a disposed menu, 33 for one that is not a BAR, 32 for a
    // menu of another window; null removes the bar.
    virtual void setMenuBar(Menu* menu);
    // Null clears it; a disposed button raises error 5, one of another
    // window error 32.
    virtual void setDefaultButton(Button* button);
    // The button that shows the default look now: a focused push button, or
    // else the one the application chose.
    virtual Button* getDefaultButton();
    // Gives `button` the default look (the current one loses it); null gives
    // it back to the application's choice. With `save` the new current button
    // becomes the application's choice. Buttons that are not push buttons
    // are ignored.
    virtual void setDefaultButtonInternal(Button* button, bool save);
    virtual bool getMaximized();
    virtual void setMaximized(bool maximized);
    virtual bool getMinimized();
    virtual void setMinimized(bool minimized);

    virtual void bringToTop();
    // Sends Close; disposes the window unless a listener vetoed.
    virtual void closeWidget();
    virtual void saveFocus();
    virtual bool restoreFocus();
    virtual void setSavedFocus(Control* control);
    // A control moves to another top-level window: forget it here.
    virtual void fixDecorations(Decorations* newDecorations, Control* control, const std::vector<Menu*>& menus);

    std::string getNameText() const override;
    void dispose() override;

    graphics::Rectangle getBounds() override;
    graphics::Point getLocation() override;
    graphics::Point getSize() override;
    graphics::Rectangle getClientArea() override;
    graphics::Rectangle computeTrim(int x, int y, int width, int height) override;
    void setVisible(bool visible) override;
    Decorations* menuShell() override { return this; }
    bool isReparentable() override {
        checkWidget();
        return false;
    }
    bool isTabGroup() override { return true; }
    bool isTabItem() override { return false; }
    Control* computeTabGroup() override { return this; }
    Control* computeTabRoot() override { return this; }

    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Answers the private queries for the accelerator count and table
    // (messages::QUERY_ACCELERATOR_*), building the table first when it is stale.
    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onActivate(WPARAM wParam, LPARAM lParam) override;
    Result onClose(WPARAM wParam, LPARAM lParam) override;
    Result onKillFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSetFocus(WPARAM wParam, LPARAM lParam) override;
    Result onMove(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onQueryOpen(WPARAM wParam, LPARAM lParam) override;
    Result onNcActivate(WPARAM wParam, LPARAM lParam) override;
    Result onSysCommand(WPARAM wParam, LPARAM lParam) override;
    Result onWindowPosChanging(WPARAM wParam, LPARAM lParam) override;

    // ---- Menus and accelerators ------------------------------------------------------
    virtual void addMenu(Menu* menu);
    virtual void removeMenu(Menu* menu);
    // The live menu of this window over `hMenu`, or null.
    virtual Menu* findMenu(HMENU hMenu);
    virtual void createAccelerators();
    virtual void destroyAccelerators();
    virtual bool translateMenuAccelerator(MSG* msg);
    virtual bool translateMDIAccelerator(MSG* msg);
    bool translateAccelerator(MSG* msg) override;
    // Inspection: the table (nullptr when empty, -1 when stale) and its size.
    HACCEL accelerators() const { return accelTable; }
    int acceleratorCount() const { return accelCount; }

protected:
    Decorations();
    ~Decorations() override;

    void createWidget() override;
    void createHandle() override;
    int widgetStyle() override;
    int widgetExtStyle() override;
    void checkBorder() override {}
    // Return clicks the default button when it is visible and enabled.
    bool traverseReturn() override;
    // A top-level window is no item of a group: arrows move nothing.
    bool traverseItem(bool) override {
        checkWidget();
        return false;
    }
    void checkOpened() override;
    // Applications may not derive from top-level windows.
    void checkSubclass(std::source_location where = std::source_location::current()) override;
    void setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) override;
    void releaseChildren(bool destroy) override;
    void releaseWidget() override;

    virtual void setMaximizedInternal(bool maximized);
    virtual void setMinimizedInternal(bool minimized);
    virtual void setImagesInternal(graphics::Image* image, const std::vector<Ref<graphics::Image>>* images);
    virtual void setPlacement(int x, int y, int width, int height, UINT flags);
    virtual void setSystemMenu();
    // Gives the focus to the next (or previous) window of the same parent
    // that takes it, in z-order, wrapping around; false when none does. A
    // framed child window steps to its siblings this way (Ctrl+F6, the
    // system menu's next window); a shell has no such siblings.
    virtual bool traverseDecorations(bool next);
    virtual void setParentWindow() {}
    void destroyIcons();

public:
    // Negative when data1 suits an icon of `width` and `depth` better: the
    // width closest to the wanted one, then alpha over mask over a
    // transparent pixel, then the deeper image not deeper than wanted.
    static int compareImages(const graphics::ImageData* data1, const graphics::ImageData* data2, int width, int height,
                             int depth);
    // Orders images and their data together, best first.
    static void sortImages(std::vector<Ref<graphics::Image>>& images, std::vector<Ref<graphics::ImageData>>& datas,
                           int width, int height, int depth);

protected:
    Ref<Menu> menuBar;
    // Weak: a disposed button simply stops being the default.
    WeakRef<Button> defaultButton;  // shows the default look now
    WeakRef<Button> saveDefault;  // chosen by the application
    std::vector<Ref<Menu>> menus;  // every live menu of the window, null slots reused
    // Stale until rebuilt on first use.
    static inline HACCEL const STALE_ACCELERATORS = reinterpret_cast<HACCEL>(static_cast<intptr_t>(-1));
    HACCEL accelTable = STALE_ACCELERATORS;
    int accelCount = 0;
    Ref<graphics::Image> image;
    std::vector<Ref<graphics::Image>> images;
    // Icons made from bitmap images for the window; owned.
    // Icons made from bitmap images, owned: disposed when replaced.
    Ref<graphics::Image> smallIcon;
    Ref<graphics::Image> largeIcon;
    WeakRef<Control> savedFocus;
    // Set while Shell::open shows and activates the window: an activation
    // then gives the keyboard to the first control itself.
    bool opening = false;
    int showCommand = SW_SHOWNOACTIVATE;
    bool moved = false;
    bool resized = false;
    bool opened = false;
    int oldX = CW_USEDEFAULT;
    int oldY = CW_USEDEFAULT;
    int oldWidth = CW_USEDEFAULT;
    int oldHeight = CW_USEDEFAULT;
};

}  // namespace kit::widgets
