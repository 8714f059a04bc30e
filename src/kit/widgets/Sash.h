// A thin divider dragged with the mouse or moved with the arrow keys inside
// its parent. It does not move itself (unless SMOOTH): every proposed
// position goes to its Selection listeners, which may refuse it or change it,
// while an inverted band over the parent shows where a drag would put it.
#pragma once

#include "kit/widgets/Control.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class Sash : public Control {
public:
    static Ref<Sash> create(Composite* parent, int style);
    static int checkStyle(int style);

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;

    std::wstring windowClass() override;
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonUp(WPARAM wParam, LPARAM lParam) override;
    Result onMouseMove(WPARAM wParam, LPARAM lParam) override;
    Result onSetCursor(WPARAM wParam, LPARAM lParam) override;

protected:
    Sash(Composite* parent, int style);

    void createHandle() override;
    // Inverts a checkered band over the parent; drawing it twice removes it.
    virtual void drawBand(int x, int y, int width, int height);

private:
    // Sends Selection for a proposed position; false when the sash died.
    bool sendSelection(Event* event);
    // The proposed position for a pointer at `point` (parent coordinates),
    // kept inside the parent's client area.
    POINT propose(POINT point, int width, int height);

    bool dragging = false;
    int startX = 0, startY = 0;  // press offset inside the sash
    int lastX = 0, lastY = 0;  // last accepted position in the parent
};

}  // namespace kit::widgets
