/*
 * Builds three layers of controls. ControlSuperClass routes window messages between a system class
 * procedure and Control's handling, and runs user painting after the system class has painted.
 * ScrollableControl keeps a scroll position and extent in fields, moves the window's contents with
 * ScrollWindow and mirrors them in the scroll bars. It also rescales whole control trees when the
 * measured font base changes. ContainerControl finds and sets the focused control inside itself.
 */
#include "forms/control/ContainerControl.h"

#include <algorithm>
#include <cmath>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"

namespace forms::control {

// ----- superclassed controls -----

void ControlSuperClass::wndProc(base::Message& m) {
    switch (m.msg) {
    case WM_PAINT: {
        // The update rectangle is read while the window is still invalid. User painting then draws
        // over the system's result, clipped to that rectangle.
        RECT r{};
        GetUpdateRect(m.hWnd, &r, FALSE);
        callClassProc(m);  // the system class paints and validates
        kit::internal::win32::WindowDC windowDc(m.hWnd);
        HDC dc = windowDc.get();
        prepareUserPainting(dc, r);
        PaintEventArgs e(kit::make<drawing::CommonGraphics>(m.hWnd, dc, drawing::Ownership::Borrowed),
                         Bounds::fromRECT(r));
        onPaint(e);
        return;
    }
    case WM_PRINTCLIENT: {
        callClassProc(m);
        // The user painting of WM_PAINT, on the caller's context: its state
        // goes back as it was once the handlers are done.
        auto dc = reinterpret_cast<HDC>(m.wParam);
        const kit::internal::win32::SavedDC saved(dc);
        // There is no update region here, so the whole client area is painted.
        const RECT r{0, 0, clientSize().width, clientSize().height};
        prepareUserPainting(dc, r);
        PaintEventArgs e(kit::make<drawing::Graphics>(dc, drawing::Ownership::Borrowed), Bounds::fromRECT(r));
        onPaint(e);
        return;
    }
    case WM_PRINT: Control::defWndProc(m); return;
    case WM_ERASEBKGND:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    // Erase and keyboard messages skip the class procedure here. Keyboard messages are passed to
    // it from defWndProc, and erasing from onPaintBackground.
    case WM_SYSCHAR: Control::wndProc(m); return;
    case WM_NCACTIVATE:
    case WM_NCCALCSIZE:
    case WM_NCCREATE:
    case WM_NCPAINT: callClassProc(m); return;
    default:
        callClassProc(m);
        Control::wndProc(m);
        return;
    }
}

void ControlSuperClass::prepareUserPainting(HDC dc, const RECT& r) const {
    {
        // SelectClipRgn copies the region: ours goes at the end of this block.
        kit::internal::win32::UniqueRegion clip(CreateRectRgnIndirect(&r));
        SelectClipRgn(dc, clip.get());
    }
    SetBkColor(dc, backColor().toRgb());
    SetTextColor(dc, foreColor().toRgb());
}

void ControlSuperClass::defWndProc(base::Message& m) {
    switch (m.msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: callClassProc(m); break;
    default: break;  // the system class has already seen it
    }
}

// Sends a WM_ERASEBKGND built here, carrying the event's device context, to the system class so it
// draws its own background.
void ControlSuperClass::onPaintBackground(PaintEventArgs& e) {
    base::Message m;
    m.hWnd = handle();
    m.msg = WM_ERASEBKGND;
    m.wParam = reinterpret_cast<WPARAM>(e.graphics->handle());
    callClassProc(m);
}

// ----- scrollable controls -----

Bounds ScrollableControl::displayRectangle() const {
    // The client area less the dock padding, widened to the scroll extent and shifted by the
    // scroll position. E.g. client 200 by 100, padding 10 on every side, extent 300 by 100 and
    // position (50, 0) give x -40, y 10, width 280 and height 80.
    Size client = clientSize();
    Bounds r{0, 0, client.width, client.height};
    r.x += dockPadding.left;
    r.width -= dockPadding.left + dockPadding.right;
    r.y += dockPadding.top;
    r.height -= dockPadding.top + dockPadding.bottom;
    if (scrollSize_.width > client.width) r.width += scrollSize_.width - client.width;
    if (scrollSize_.height > client.height) r.height += scrollSize_.height - client.height;
    r.x -= scrollPosition_.x;
    r.y -= scrollPosition_.y;
    return r;
}

namespace {
bool hasScrollBars(uint32_t style) { return (style & (WS_VSCROLL | WS_HSCROLL)) != 0; }
}  // namespace

void ScrollableControl::updateScrollBars(bool redrawBars) {
    if (!hasScrollBars(style()) || !handle()) return;
    Size client = clientSize();
    auto set = [&](int bar, int extent, int page, int pos) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        int max = std::max(extent, page);
        // The range runs to the larger of extent and page, less one. Extent 300 with client 200
        // gives nMax 299 and page 200, so positions reach 100.
        si.nMax = max == 0 ? 0 : max - 1;
        si.nPage = static_cast<UINT>(page);
        si.nPos = pos;
        SetScrollInfo(handle(), bar, &si, redrawBars);
    };
    set(SB_VERT, scrollSize_.height, client.height, scrollPosition_.y);
    set(SB_HORZ, scrollSize_.width, client.width, scrollPosition_.x);
}

void ScrollableControl::clampScroll() {
    if (!hasScrollBars(style())) return;
    Size client = clientSize();
    // Pulls the position back so the page ends no later than the extent and not below zero,
    // returning how far it moved. Extent 300, page 200, position 150: d 50, position 100. Extent
    // 100, page 200, position 30: d 30, position 0.
    auto clamp = [](int extent, int page, LONG& pos) {
        int d = 0;
        if (extent - page < pos) {
            d = page + pos - extent;
            pos -= d;
            if (pos < 0) {
                d += pos;
                pos = 0;
            }
        }
        return d;
    };
    int dy = clamp(scrollSize_.height, client.height, scrollPosition_.y);
    int dx = clamp(scrollSize_.width, client.width, scrollPosition_.x);
    if (handle()) {
        // A positive d moves the contents right or down, matching the smaller position. The bars
        // are refreshed even when nothing moved.
        if (dx || dy) ScrollWindow(handle(), dx, dy, nullptr, nullptr);
        updateScrollBars(true);
    }
}

void ScrollableControl::onResize(event::EventArgs& e) {
    Control::onResize(e);
    // A larger client area can leave the position past the end, so every resize clamps it.
    clampScroll();
}

// A control added to a shown, auto-scaled tree is brought to its font's size.
void ScrollableControl::onControlAdded(ControlEventArgs& e) {
    Control::onControlAdded(e);
    if (!handle()) return;
    auto* added = dynamic_cast<ScrollableControl*>(e.control);
    // Only a tree with a window is measured. An added auto-scaling scrollable control is scaled to
    // its own font; otherwise an auto-scaling container rescales itself and all its children.
    if (added && added->has(CBits::AutoScale)) {
        added->scaleTo(measureScaleSize(added->handle(), added->font(), added->foreColor()));
    } else if (has(CBits::AutoScale)) {
        scaleTo(measureScaleSize(handle(), font(), foreColor()));
    }
}

void ScrollableControl::onVisibleChanged(event::EventArgs& e) {
    if (visible()) updateScrollBars(false);
    Control::onVisibleChanged(e);
}

void ScrollableControl::onHandleCreated(event::EventArgs& e) {
    // A new window starts unscrolled, so the position is reset before the handle-created handlers
    // run.
    scrollPosition_ = {0, 0};
    Control::onHandleCreated(e);
    if (hasScrollBars(style())) {
        updateScrollBars(false);
        updateFrame();
    }
}

void ScrollableControl::wndProc(base::Message& m) {
    if (m.msg == WM_VSCROLL)
        onScroll(m, SB_VERT);
    else if (m.msg == WM_HSCROLL)
        onScroll(m, SB_HORZ);
    else
        Control::wndProc(m);
}

void ScrollableControl::onScroll(base::Message& m, int bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    // If the bar can't be read, the message only gets the default handling.
    if (!GetScrollInfo(m.hWnd, bar, &si)) {
        Control::wndProc(m);
        return;
    }
    bool vertical = bar == SB_VERT;
    LONG& pos = vertical ? scrollPosition_.y : scrollPosition_.x;
    int line = vertical ? autoScaleBaseSize_.height : autoScaleBaseSize_.width;
    int page = vertical ? clientSize().height : clientSize().width;
    int extent = vertical ? scrollSize_.height : scrollSize_.width;
    // The last position is the extent less the page. Line steps use the base font size on that
    // axis and page steps the client size, each cut to the distance left. E.g. position 10 with a
    // line of 13 scrolls up by 10.
    int max = extent - static_cast<int>(si.nPage);
    int delta = 0;
    WORD code = LOWORD(m.wParam);
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (pos <= 0) return;  // at the start: no default processing either
        delta = -std::min<int>(code == SB_LINEUP ? line : page, pos);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (pos >= max) return;
        delta = std::min<int>(code == SB_LINEDOWN ? line : page, max - pos);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: delta = si.nTrackPos - pos; break;
    case SB_TOP: delta = -pos; break;
    case SB_BOTTOM: delta = max - pos; break;
    default: break;
    }
    pos += delta;
    SetScrollPos(m.hWnd, bar, pos, TRUE);
    if (vertical)
        ScrollWindow(m.hWnd, 0, -delta, nullptr, nullptr);
    else
        ScrollWindow(m.hWnd, -delta, 0, nullptr, nullptr);
    Control::wndProc(m);
}

void ScrollableControl::onMouseWheel(event::MouseEventArgs& e) {
    UINT lines = 0;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;  // the system's usual setting
    // Scrolls by the base height times the system's wheel lines, cut to the room left. E.g. height
    // 13 and 3 lines give 39, but with 20 left to the end it moves 20. A negative delta scrolls
    // down.
    unsigned step = static_cast<unsigned>(autoScaleBaseSize_.height) * lines;
    int max = scrollSize_.height - clientSize().height;
    int amount = 0;
    if (e.delta < 0) {
        if (scrollPosition_.y < max) {
            auto room = static_cast<unsigned>(max - scrollPosition_.y);
            amount = static_cast<int>(step < room ? step : room);
            scrollPosition_.y += amount;
            if (handle()) ScrollWindow(handle(), 0, -amount, nullptr, nullptr);
        }
    } else if (scrollPosition_.y > 0) {
        auto room = static_cast<unsigned>(scrollPosition_.y);
        amount = static_cast<int>(step < room ? step : room);
        scrollPosition_.y -= amount;
        if (handle()) ScrollWindow(handle(), 0, amount, nullptr, nullptr);
    }
    if (amount && handle()) SetScrollPos(handle(), SB_VERT, scrollPosition_.y, TRUE);
    Control::onMouseWheel(e);
}

Size ScrollableControl::scaleSize(Size a, Size b) const {
    // Scales a by b against the base of 5 by 13 and truncates. E.g. a 75 by 23 with b 6 by 15
    // gives 90 by 26.
    return {static_cast<int>(std::trunc(a.width / 5.0 * b.width)),
            static_cast<int>(std::trunc(a.height / 13.0 * b.height))};
}

void ScrollableControl::scaleTo(Size newBase) {
    scaleControl(*this, autoScaleBaseSize_, newBase, true);
    autoScaleBaseSize_ = newBase;
}

void ScrollableControl::scaleControl(Control& c, Size old, Size newBase, bool root) {
    if (old.width == 0 || old.height == 0) return;  // nothing to scale from
    c.suspendLayout();
    Bounds b = c.bounds();
    // Each value is scaled by newBase over old and truncated. E.g. old 5 by 13 and new 6 by 15
    // turn x 10 into 12 and width 75 into 90.
    auto sx = [&](int v) { return static_cast<int>(std::trunc(static_cast<double>(v) / old.width * newBase.width)); };
    auto sy = [&](int v) { return static_cast<int>(std::trunc(static_cast<double>(v) / old.height * newBase.height)); };
    // Only the root's size is given; children get position and size.
    if (root)
        c.setBoundsCore(0, 0, sx(b.width), sy(b.height), BoundsSpecified::Size);
    else
        c.setBoundsCore(sx(b.x), sy(b.y), sx(b.width), sy(b.height), BoundsSpecified::All);
    // Auto-scaling scrollable children scale from their own base and take the new one. Scrollable
    // children without auto-scaling are skipped with their subtrees, and other children follow the
    // parent's old base.
    for (auto& child : c.controls().items()) {
        if (auto* s = dynamic_cast<ScrollableControl*>(child.get())) {
            if (!s->has(CBits::AutoScale)) continue;
            scaleControl(*s, s->autoScaleBaseSize_, newBase, false);
            s->autoScaleBaseSize_ = newBase;
        } else {
            scaleControl(*child, old, newBase, false);
        }
    }
    c.resumeLayout(false);
}

Size ScrollableControl::measureScaleSize(HWND w, const drawing::Font* font, Color ink) {
    drawing::CommonGraphics g(w, GetDC(w), drawing::Ownership::Owned);
    // The device context belongs to the graphics object. Without one the base falls back to 5 by
    // 13, the base scaleSize divides by.
    if (!g.handle()) return {5, 13};
    SetTextColor(g.handle(), ink.toRgb());
    return g.getScaleSize(font);
}

// ----- containers -----

Control* ContainerControl::activeControl() {
    Control* c = controlOfWindowOrAncestor(GetFocus());
    // The focused window's control is returned only when this container is that control or one of
    // its ancestors.
    for (Control* p = c; p; p = p->parent())
        if (p == this) return c;
    return nullptr;
}

bool ContainerControl::activate(Control* c) {
    if (!c || !c->handle() || !c->getStyleBit(ControlStyles::Selectable)) return false;
    if (!IsWindowVisible(c->handle()) || !IsWindowEnabled(c->handle())) return false;
    c->select(/*directed=*/false, /*forward=*/false);
    return true;
}

void ContainerControl::setActiveControl(Control* c) {
    if (!activate(c)) throw base::FormsException("Unable to activate control");
}

}  // namespace forms::control
