// A control that may carry the two standard window scroll bars.
//
// It translates between the client area (what children and drawing see) and
// the trim (borders plus bars), owns one ScrollBar per requested bar, and
// turns WM_HSCROLL/WM_VSCROLL and the mouse wheel into bar updates and
// Selection events.
#pragma once

#include "kit/widgets/Control.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::widgets {

class Scrollable : public Control {
public:
    virtual graphics::Rectangle computeTrim(int x, int y, int width, int height);
    virtual graphics::Rectangle getClientArea();
    virtual ScrollBar* getHorizontalBar() const;
    virtual ScrollBar* getVerticalBar() const;
    // The window that carries the bars.
    virtual HWND scrolledHandle() const { return handle; }

    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::wstring windowClass() override;
    WNDPROC windowClassProc() override;

    Result onHScroll(WPARAM wParam, LPARAM lParam) override;
    Result onVScroll(WPARAM wParam, LPARAM lParam) override;
    Result onMouseWheel(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result wmNCPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) override;

protected:
    Scrollable() = default;
    Scrollable(Composite* parent, int style) : Control(parent, style) {}

    void createWidget() override;
    int widgetStyle() override;
    void releaseChildren(bool destroy) override;

    virtual Ref<ScrollBar> createScrollBar(int type);
    virtual void destroyScrollBar(int type);
    virtual Result wmScroll(ScrollBar* bar, bool update, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    Ref<ScrollBar> horizontalBar;
    Ref<ScrollBar> verticalBar;

    friend class ScrollBar;
};

}  // namespace kit::widgets
