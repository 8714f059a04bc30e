// The three classes between Control and the concrete controls: superclassed
// system controls, scrollable controls, and containers (forms derive from it).
#pragma once

#include "forms/control/Control.h"
#include "forms/drawing/Graphics.h"

namespace forms::control {

// A control whose window class is a copy of a system class: the system's own
// procedure does its work first, the library's events follow it.
class ControlSuperClass : public Control {
public:
    // Hands a message to the system class's own window procedure.
    virtual void callClassProc(base::Message& m) = 0;
    void wndProc(base::Message& m) override;
    void defWndProc(base::Message& m) override;
    void onPaintBackground(PaintEventArgs& e) override;

private:
    // What the paint handlers draw with: clipped to r, in the control's colours.
    void prepareUserPainting(HDC dc, const RECT& r) const;
};

class ScrollableControl : public Control {
public:
    // A flag kept for subclasses; nothing in the library reads it.
    virtual void setScrollStateFlag(bool on) { setBit(CBits::ScrollState, on); }
    virtual bool scrollStateFlag() const { return has(CBits::ScrollState); }

    struct DockPaddingEdges {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    DockPaddingEdges dockPadding;

    Bounds displayRectangle() const override;
    Size autoScaleBaseSize() const { return autoScaleBaseSize_; }
    Size scrollSize() const { return scrollSize_; }
    void setScrollSize(Size s) { scrollSize_ = s; }
    POINT scrollPosition() const { return scrollPosition_; }

    // Scales the control tree from the current base size to newBase.
    void scaleTo(Size newBase);
    // A size made for the base size (5, 13) scaled to the base size b; a
    // subclass may scale by its own rule.
    virtual Size scaleSize(Size a, Size b) const;

    void onResize(event::EventArgs& e) override;
    void onControlAdded(ControlEventArgs& e) override;
    void onMouseWheel(event::MouseEventArgs& e) override;
    void onVisibleChanged(event::EventArgs& e) override;
    void onHandleCreated(event::EventArgs& e) override;
    void wndProc(base::Message& m) override;

    // The font's average character width and height, the unit of auto-scaling,
    // measured on w's device context (the screen's for no window) in `ink`.
    static Size measureScaleSize(HWND w, const drawing::Font* font, Color ink);

protected:
    void clampScroll();
    void updateScrollBars(bool redrawBars);

private:
    static void scaleControl(Control& c, Size old, Size newBase, bool root);
    void onScroll(base::Message& m, int bar);

    Size autoScaleBaseSize_{5, 13};  // the size the library's layouts were made for
    Size scrollSize_{};
    POINT scrollPosition_{};
};

// A control that keeps track of its focused descendant.
class IContainerControl {
public:
    // The focused descendant, or null.
    virtual Control* activeControl() = 0;
    // Throws "Unable to activate control" when c cannot take the focus.
    virtual void setActiveControl(Control* c) = 0;
    // Focuses c when it is selectable, visible and enabled; false otherwise.
    virtual bool activate(Control* c) = 0;

protected:
    ~IContainerControl() = default;
};

class ContainerControl : public ScrollableControl, public IContainerControl {
public:
    ContainerControl() { setStyleBit(ControlStyles::ContainerControl, true); }

    Control* activeControl() override;
    void setActiveControl(Control* c) override;
    bool activate(Control* c) override;
};

}  // namespace forms::control
