// A text with embedded links written as <a> markup (see LinkMarkup.h).
// Clicking a link, or Space or Enter on the focused link, sends Selection
// whose text is the link's id (its href, or its text).
//
// With common controls 6 or later the link wraps the native "SysLink" class.
// Before that it draws itself: a text layout shows the display text with the
// links underlined in the link colour, and the link does its own hit testing,
// keyboard focus among the links and accessibility answers. The way is
// chosen when the link is made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/TextLayout.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/LinkMarkup.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class Link : public Control {
public:
    static Ref<Link> create(Composite* parent, int style);

    virtual std::string getText();
    virtual void setText(std::string_view markup);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    std::string getNameText() const override { return markup; }

    // Drawn by the link itself: the rectangles covering link `index`, at
    // most one per layout line; empty for the native link.
    std::vector<graphics::Rectangle> getLinkRectangles(int index);

    std::wstring windowClass() override;
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onGetFont(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onKillFocus(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonUp(WPARAM wParam, LPARAM lParam) override;
    Result onMouseMove(WPARAM wParam, LPARAM lParam) override;
    Result onNcHitTest(WPARAM wParam, LPARAM lParam) override;
    Result onPaint(WPARAM wParam, LPARAM lParam) override;
    Result onPrintClient(WPARAM wParam, LPARAM lParam) override;
    Result onSetFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSetFont(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result wmColorChild(WPARAM wParam, LPARAM lParam) override;
    Result wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) override;

protected:
    Link(Composite* parent, int style);

    void createHandle() override;
    void createWidget() override;
    int widgetStyle() override;
    void enableWidget(bool enabled) override;
    void releaseWidget() override;

private:
    void enableLinks(bool enabled);
    // The links of the self-drawn layout in the link colour, or grayed.
    void styleLinks(bool enabled);
    void drawLinks(graphics::GC* gc, const RECT& rect);
    // The link whose rectangles hold the point, or -1.
    int linkAt(int x, int y);
    void sendSelection(int index);
    void initAccessible();

    // Fixed when the link is made: common controls before version 6.
    const bool selfDrawn;
    std::string markup;
    LinkMarkup parsed;
    HFONT fontHandle = nullptr;
    // The self-drawn link's layout, colours and focused and pressed links.
    Ref<graphics::TextLayout> textLayout;
    Ref<graphics::Color> linkColor;
    Ref<graphics::Color> disabledTextColor;
    int focusedLink = -1;
    int pressedLink = -1;
};

}  // namespace kit::widgets
