// The control that holds other controls.
//
// Children are found through the native window tree, topmost first; the
// composite does not hold them (the display's control table does). A
// composite keeps an optional explicit tab order, hands the arrangement of
// its children to an optional Layout, defers layouts on request, and batches
// the moves of its children during its own resize into one deferred
// window-positioning pass.
//
// Layout requests travel as state bits (LAYOUT_REQUESTED, SIZES_CHANGED,
// CHILD_LAYOUT_REQUESTED), so several requests lead to one layout run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/widgets/Layout.h"
#include "kit/widgets/Scrollable.h"

namespace kit::graphics {
class GCData;
}

namespace kit::widgets {

class Layout;

class Composite : public Scrollable {
public:
    static Ref<Composite> create(Composite* parent, int style);

    virtual std::vector<Ref<Control>> getChildren();
    virtual int getChildrenCount();
    virtual Ref<Layout> getLayout();
    virtual void setLayout(Ref<Layout> layout);
    virtual std::vector<Ref<Control>> getTabList();
    virtual void setTabList(const std::vector<Control*>* tabList);
    virtual int getBackgroundMode();
    virtual void setBackgroundMode(int mode);
    virtual bool getLayoutDeferred();
    virtual bool isLayoutDeferred();
    virtual void setLayoutDeferred(bool defer);
    virtual void layout() { layoutChanged(true); }
    virtual void layoutChanged(bool changed);
    virtual void layoutAll(bool changed, bool all);
    virtual void layoutControls(const std::vector<Control*>* controls);
    virtual void changed(const std::vector<Control*>* controls);
    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    bool setFocus() override;
    bool trySetFocus() override;
    bool setTabGroupFocus() override;
    virtual void updateUIState();
    std::vector<Control*> computeTabList() override;
    std::vector<Menu*> findMenus(Control* control) override;
    bool translateMnemonicEvent(Event* event, Control* control) override;
    bool translateTraversal(MSG* msg) override;

    // Background, font and shell changes reach the children too.
    void updateBackgroundColor() override;
    void updateBackgroundImage() override;
    void updateBackgroundMode() override;
    void updateFont(graphics::Font* oldFont, graphics::Font* newFont) override;
    bool redrawChildren() override;
    void fixChildren(Shell* newShell, Shell* oldShell, Decorations* newDecorations, Decorations* oldDecorations,
                     const std::vector<Menu*>& menus) override;
    // Prints the composite's window, children included, into the context
    // with the window's (x, y) at the context's origin.
    using Control::drawBackground;
    virtual void drawBackground(graphics::GC* gc, int x, int y, int width, int height);

    // ---- Internal protocol -------------------------------------------------------
    virtual std::vector<Control*> getChildrenInternal();
    // The children, each held for the length of a walk that may dispose some.
    std::vector<Ref<Control>> heldChildren();
    virtual std::vector<Control*> getTabListInternal();
    virtual void fixTabList(Control* control);
    // A child is leaving: forget it and apply pending moves.
    virtual void removeControl(Control* control);
    virtual bool hooksKeys() const;
    virtual Composite* findDeferredControl();
    virtual graphics::Point minimumSize(int wHint, int hHint, bool changed);
    // false starts collecting child moves, true applies them.
    virtual void setResizeChildren(bool resize);
    // Whether child moves are being collected now.
    bool hasDeferredPositions() const { return deferredPositions != nullptr; }
    virtual void resizeChildren();
    virtual bool resizeChildrenDeferred(bool defer, std::vector<WINDOWPOS>* positions);
    virtual void resizeEmbeddedHandle(HWND embedded, int width, int height);

    void markLayout(bool changed, bool all) override;
    void updateLayout(bool resize, bool all) override;
    void sendResizeEvent() override;

    Result onSize(WPARAM wParam, LPARAM lParam) override;

protected:
    Composite() = default;
    Composite(Composite* parent, int style) : Scrollable(parent, style) {}

    void checkSubclass(std::source_location = std::source_location::current()) override {}
    void createHandle() override;
    int widgetStyle() override;
    void checkBuffered() override;
    void checkComposited() override;
    void setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) override;
    void releaseChildren(bool destroy) override;
    void releaseParent() override;
    void releaseWidget() override;
    // The children's part of setFocus and trySetFocus: a radio button that
    // takes the focus, else the first child that `take` gives it to. The
    // children are held and only the live ones asked: the focus events of
    // one may dispose another.
    bool childTakesFocus(bool (Control::*take)());

    Ref<Layout> layout_;
    // Child moves collected while this composite resizes; null when no
    // collection runs. An entry with a null hwnd is free.
    std::unique_ptr<std::vector<WINDOWPOS>> deferredPositions;
    // Explicit tab order; null means the order follows the children.
    std::unique_ptr<std::vector<WeakRef<Control>>> tabList;
    int layoutCount = 0;
    int backgroundMode = 0;

    // ---- Painting and container messages ----------------------------------------------------
public:
    Result onPaint(WPARAM wParam, LPARAM lParam) override;
    Result onPrintClient(WPARAM wParam, LPARAM lParam) override;
    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onGetFont(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onNcHitTest(WPARAM wParam, LPARAM lParam) override;
    Result onParentNotify(WPARAM wParam, LPARAM lParam) override;
    Result onSetFont(WPARAM wParam, LPARAM lParam) override;
    Result onSysColorChange(WPARAM wParam, LPARAM lParam) override;
    Result onSysCommand(WPARAM wParam, LPARAM lParam) override;
    Result onUpdateUIState(WPARAM wParam, LPARAM lParam) override;
    Result wmNCPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    Result wmNotify(WPARAM wParam, LPARAM lParam) override;
    // The text of a tool tip asking for it; false when the tip is not a
    // control's.
    virtual bool toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text);

protected:
    // The colours, font and keyboard cues a Paint event's context starts with.
    Ref<graphics::GCData> paintData();
    void paintBuffered();
    void paintWithContext();

    friend class Control;
};

}  // namespace kit::widgets
