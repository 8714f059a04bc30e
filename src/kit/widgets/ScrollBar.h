// One of the two standard scroll bars of a Scrollable's window.
//
// A scroll bar is a widget without a window: it wraps the SB_HORZ or SB_VERT
// bar of its parent's window. Range, position and page live in the native bar
// only; the increments and what the application asked for (DISABLED, HIDDEN)
// live here.
#pragma once

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/widgets/Widget.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class Scrollable;

class ScrollBar : public Widget {
public:
    static Ref<ScrollBar> create(Scrollable* parent, int style);

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    virtual graphics::Rectangle getBounds();
    virtual graphics::Point getSize();
    virtual bool getEnabled();
    virtual bool isEnabled();
    virtual void setEnabled(bool enabled);
    virtual bool getVisible();
    virtual bool isVisible();
    virtual void setVisible(bool visible);
    virtual int getIncrement();
    virtual int getPageIncrement();
    virtual int getMaximum();
    virtual int getMinimum();
    virtual int getSelection();
    virtual int getThumb();
    virtual Scrollable* getParent();
    virtual void setIncrement(int value);
    virtual void setPageIncrement(int value);
    virtual void setMaximum(int value);
    virtual void setMinimum(int value);
    virtual void setSelection(int value);
    virtual void setThumb(int value);
    virtual void setValues(int selection, int minimum, int maximum, int thumb, int increment, int pageIncrement);

    // The scroll message of the parent's window, as a Selection event.
    virtual Result wmScrollChild(WPARAM wParam, LPARAM lParam);

    int scrollBarType() const;
    HWND hwndScrollBar() const;
    // The fields of `mask` as the system holds them now.
    SCROLLINFO readScrollInfo(UINT mask) const;

    // While one is held, writes still reach the system at once (the getters
    // read them there) but do not draw the bar; when the last one ends, a bar
    // written meanwhile is drawn once, and only when its look changed (its
    // place, arrows or thumb). Drawing a bar is a synchronous trip to the
    // display: a widget that sets range and position in one step (a key
    // that widens the text and scrolls to the caret) pays it once, not once
    // per value, and a long text widened by a character, whose thumb stays
    // where it was, not at all. A null bar is allowed and defers nothing.
    class DeferredDraw {
    public:
        explicit DeferredDraw(ScrollBar* bar);
        ~DeferredDraw();
        DeferredDraw(const DeferredDraw&) = delete;
        DeferredDraw& operator=(const DeferredDraw&) = delete;

    private:
        Ref<ScrollBar> bar_;  // kept alive until the owed draw is made
    };

protected:
    ScrollBar(Scrollable* parent, int style);
    [[nodiscard]] static int checkStyle(int style);

    virtual void createWidget();
    // Every write of range, page and position; keeps hidden bars hidden and
    // disabled bars disabled.
    virtual bool setScrollInfo(HWND hwnd, int type, SCROLLINFO* info, bool redraw);

    void destroyWidget() override;
    void releaseHandle() override;
    void releaseParent() override;

    Scrollable* parent = nullptr;  // non-owning: the parent holds its bars
    int increment = 1;
    int pageIncrement = 10;
    int drawDeferrals = 0;  // DeferredDraw scopes open on this bar
    bool drawOwed = false;  // a write was made without its draw while deferred
    SCROLLBARINFO drawnLook{};  // the bar's geometry and states as the first open scope found them

private:
    // What the bar's pixels follow: its rectangle, arrows, thumb and states.
    SCROLLBARINFO readLook() const;
};

}  // namespace kit::widgets
