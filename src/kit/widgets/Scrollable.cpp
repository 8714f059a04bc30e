/*
 * Gives a control the standard scroll bars of its scrolled window. The H_SCROLL and V_SCROLL style
 * bits become window styles and ScrollBar objects made in createWidget. Scroll and wheel messages
 * either go to the default window procedure or, for TOOLKIT_DRAWN controls, are computed here from
 * the bar's increments using saturating int arithmetic. Either way the bar then sends Selection.
 * The bars hold a pointer back without owning the control, and destroyScrollBar and
 * releaseChildren keep the style bits and the bar fields in step when a bar goes away. On themed
 * systems before 6.0, the non-client paint also fills the corner left between two bars.
 */
#include "kit/widgets/Scrollable.h"

#include <vssym32.h>

#include <cstdlib>

#include "kit/KIT.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::widgets {

using graphics::Rectangle;
using kit::internal::win32::OS;

void Scrollable::createWidget() {
    // The bars are made after the window exists, since createScrollBar writes to it for
    // TOOLKIT_DRAWN controls.
    Control::createWidget();
    if (style & KIT::H_SCROLL) horizontalBar = createScrollBar(KIT::H_SCROLL);
    if (style & KIT::V_SCROLL) verticalBar = createScrollBar(KIT::V_SCROLL);
}

int Scrollable::widgetStyle() {
    // A scrollable always takes the tab stop, and each scroll style adds its window bar.
    int bits = Control::widgetStyle() | WS_TABSTOP;
    if (style & KIT::H_SCROLL) bits |= WS_HSCROLL;
    if (style & KIT::V_SCROLL) bits |= WS_VSCROLL;
    return bits;
}

std::wstring Scrollable::windowClass() {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    return display->windowClass;
}
WNDPROC Scrollable::windowClassProc() {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    return display->getWindowProc();
}

LRESULT Scrollable::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A message that arrives while no handle is set gets 0 instead of the default processing.
    if (!handle) return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

Rectangle Scrollable::computeTrim(int x, int y, int width, int height) {
    checkWidget();
    HWND scrolled = scrolledHandle();
    // The trim is measured around an empty rectangle and added to the one
    // given, so an extent at the end of int stays there.
    RECT rect{0, 0, 0, 0};
    // AdjustWindowRectEx measures the frame for the scrolled window's own styles but leaves out
    // scroll bars, which are added from the system metrics below.
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(scrolled, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(scrolled, GWL_EXSTYLE)));
    if (horizontalBar) rect.bottom += GetSystemMetrics(SM_CYHSCROLL);
    if (verticalBar) rect.right += GetSystemMetrics(SM_CXVSCROLL);
    using kithelper::saturatingAdd;
    // With a frame of 2 on each side and a vertical bar 17 wide, the rect is -2,-2,19,2, so
    // (10,10,100,50) becomes (8,8,121,54). A width of INT_MAX stays INT_MAX.
    return Rectangle(saturatingAdd(x, rect.left), saturatingAdd(y, rect.top),
                     saturatingAdd(width, rect.right - rect.left), saturatingAdd(height, rect.bottom - rect.top));
}

Rectangle Scrollable::getClientArea() {
    checkWidget();
    forceResize();
    HWND scrolled = scrolledHandle();
    RECT rect{};
    GetClientRect(scrolled, &rect);
    int x = rect.left, y = rect.top;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // When the scrolled window is a different window, the origin is the negated offset of this
    // window's client inside it. A client mapped to (5,3) gives x -5 and y -3.
    if (scrolled != handle) {
        RECT inner{};
        GetClientRect(handle, &inner);
        MapWindowPoints(handle, scrolled, reinterpret_cast<POINT*>(&inner), 2);
        x = -inner.left;
        y = -inner.top;
    }
    return Rectangle(x, y, width, height);
}

ScrollBar* Scrollable::getHorizontalBar() const {
    checkWidget();
    return horizontalBar.get();
}

ScrollBar* Scrollable::getVerticalBar() const {
    checkWidget();
    return verticalBar.get();
}

Ref<ScrollBar> Scrollable::createScrollBar(int type) {
    Ref<ScrollBar> bar = ScrollBar::create(this, type);
    // Toolkit-drawn controls start with maximum 100 and thumb 10, that is page 11.
    if (state & TOOLKIT_DRAWN) {
        bar->setMaximum(100);
        bar->setThumb(10);
    }
    return bar;
}

void Scrollable::destroyScrollBar(int type) {
    HWND scrolled = scrolledHandle();
    // Both the style field and the window's style bits lose the bar, so widgetStyle no longer adds
    // it.
    LONG_PTR bits = GetWindowLongPtrW(scrolled, GWL_STYLE);
    if (type & KIT::H_SCROLL) {
        style &= ~KIT::H_SCROLL;
        bits &= ~static_cast<LONG_PTR>(WS_HSCROLL);
    }
    if (type & KIT::V_SCROLL) {
        style &= ~KIT::V_SCROLL;
        bits &= ~static_cast<LONG_PTR>(WS_VSCROLL);
    }
    SetWindowLongPtrW(scrolled, GWL_STYLE, bits);
}

void Scrollable::releaseChildren(bool destroy) {
    // The local Ref keeps the bar alive through release until the field drops it.
    if (Ref<ScrollBar> bar = horizontalBar) {
        bar->release(false);
        horizontalBar = nullptr;
    }
    if (Ref<ScrollBar> bar = verticalBar) {
        bar->release(false);
        verticalBar = nullptr;
    }
    Control::releaseChildren(destroy);
}

Result Scrollable::onHScroll(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onHScroll(wParam, lParam);
    if (r) return r;
    // lParam 0 means the window's standard bar. A message from a bar control other than this
    // window is left alone.
    if (horizontalBar && (lParam == 0 || reinterpret_cast<HWND>(lParam) == handle))
        return wmScroll(horizontalBar.get(), (state & TOOLKIT_DRAWN) != 0, handle, WM_HSCROLL, wParam, lParam);
    return std::nullopt;
}

Result Scrollable::onVScroll(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onVScroll(wParam, lParam);
    if (r) return r;
    if (verticalBar && (lParam == 0 || reinterpret_cast<HWND>(lParam) == handle))
        return wmScroll(verticalBar.get(), (state & TOOLKIT_DRAWN) != 0, handle, WM_VSCROLL, wParam, lParam);
    return std::nullopt;
}

Result Scrollable::wmScroll(ScrollBar* bar, bool update, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Result r;
    const auto alive = keepAlive(bar);  // Selection listeners may dispose the scroll bar
    if (update) {
        // Steps may be up to INT_MAX: the position stops at the end of int
        // (the platform then clamps it to the range).
        using kithelper::saturatingAdd;
        using kithelper::saturatingSub;
        int type = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_POS | SIF_TRACKPOS;
        // Range, position and thumb-drag position are read in one call; only the position is
        // written back.
        GetScrollInfo(hwnd, type, &info);
        info.fMask = SIF_POS;
        int code = OS::getLowWord(static_cast<intptr_t>(wParam));
        switch (code) {
        // The end of a scroll sets nothing and sends no Selection.
        case SB_ENDSCROLL: return std::nullopt;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: info.nPos = info.nTrackPos; break;
        case SB_TOP: info.nPos = info.nMin; break;
        case SB_BOTTOM: info.nPos = info.nMax; break;
        // Steps down are not clamped here; SetScrollInfo clamps them to the range. Steps up stop
        // at nMin: nPos 5 with increment 10 gives nMin rather than -5.
        case SB_LINEDOWN: info.nPos = saturatingAdd(info.nPos, bar->getIncrement()); break;
        case SB_LINEUP: info.nPos = std::max(info.nMin, saturatingSub(info.nPos, bar->getIncrement())); break;
        case SB_PAGEDOWN: info.nPos = saturatingAdd(info.nPos, bar->getPageIncrement()); break;
        case SB_PAGEUP: info.nPos = std::max(info.nMin, saturatingSub(info.nPos, bar->getPageIncrement())); break;
        default: break;
        }
        // The bar is redrawn at its new position before listeners hear of it.
        SetScrollInfo(hwnd, type, &info, TRUE);
    } else {
        // A non-toolkit control lets the default procedure scroll and answer.
        LRESULT code = callWindowProc(hwnd, msg, wParam, lParam);
        r = resultOf(code);
    }
    // Selection goes out on both paths, and the bar is kept alive by alive.
    bar->wmScrollChild(wParam, lParam);
    return r;
}

namespace {

// The position a wheel turn of `delta` (already times the line count) moves
// `position` to at `step` per notch of WHEEL_DELTA, truncated toward zero,
// stopping at the ends of int (the platform then clamps it to the range).
int wheelPosition(int position, int step, int64_t delta) {
    int64_t move = 0;
    if (__builtin_mul_overflow(int64_t{step}, delta, &move))
        return (step < 0) == (delta < 0) ? INT_MIN : INT_MAX;  // beyond any range either way
    // Position 50 with step 1 and delta 360 moves to 47. Position 50 with step 10 and delta -120
    // moves to 60.
    return kithelper::clampToInt(int64_t{position} - move / WHEEL_DELTA);
}

}  // namespace

Result Scrollable::onMouseWheel(WPARAM wParam, LPARAM lParam) {
    // The leftover of earlier turns, read before the shared handler runs. The pre-6.0 path adds it
    // to this turn when the signs agree.
    int remainder = display->wheelRemainder;
    Result r = Control::onMouseWheel(wParam, lParam);
    if (r) return r;
    if (state & TOOLKIT_DRAWN) {
        // Turns with Ctrl or Shift held are not consumed here.
        if (wParam & (MK_CONTROL | MK_SHIFT)) return std::nullopt;
        bool vertical = verticalBar && verticalBar->getEnabled();
        bool horizontal = horizontalBar && horizontalBar->getEnabled();
        // The vertical bar wins when both bars are enabled. With neither enabled, the turn is not
        // consumed.
        UINT msg = vertical ? WM_VSCROLL : horizontal ? WM_HSCROLL : 0;
        if (msg == 0) return std::nullopt;
        ScrollBar* bar = vertical ? verticalBar.get() : horizontalBar.get();
        int lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // WHEEL_PAGESCROLL as the line count means one page per notch.
        bool pageMode = lines == static_cast<int>(WHEEL_PAGESCROLL);
        // In 64 bits: a notch times the line count times a step of up to
        // INT_MAX leaves int far behind.
        int64_t delta = OS::getWheelDelta(wParam);
        if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) {
            int type = vertical ? SB_VERT : SB_HORZ;
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_POS;
            GetScrollInfo(handle, type, &info);
            // Only vertical line scrolling is multiplied by the line count. Horizontal and page
            // scrolling move one step per notch.
            if (vertical && !pageMode) delta *= lines;
            const int step = pageMode ? bar->getPageIncrement() : bar->getIncrement();
            info.nPos = wheelPosition(info.nPos, step, delta);
            SetScrollInfo(handle, type, &info, TRUE);
            // SB_THUMBPOSITION takes the new position through the window's own scroll handling, so
            // listeners get a Selection.
            SendMessageW(handle, msg, SB_THUMBPOSITION, 0);
        } else {
            int code;
            if (pageMode) {
                // A positive delta is a turn away from the user, which scrolls up.
                code = delta < 0 ? SB_PAGEDOWN : SB_PAGEUP;
            } else {
                code = delta < 0 ? SB_LINEDOWN : SB_LINEUP;
                if (msg == WM_VSCROLL) delta *= lines;
            }
            // Three lines and one notch give 360, which sends three SB_LINEUP messages. A leftover
            // of 40 in the same direction makes 400, still three.
            if ((remainder < 0) == (delta < 0)) delta += remainder;
            // Only whole notches are sent; the rest of delta is dropped here.
            for (int64_t i = 0; i < (delta < 0 ? -delta : delta) / WHEEL_DELTA; ++i) SendMessageW(handle, msg, code, 0);
        }
        return OS::ZERO;
    }
    // For a non-toolkit control, the positions before and after the default handling show which
    // bars moved.
    int hPos = horizontalBar ? horizontalBar->getSelection() : 0;
    int vPos = verticalBar ? verticalBar->getSelection() : 0;
    LRESULT code = callWindowProc(handle, WM_MOUSEWHEEL, wParam, lParam);
    for (auto [bar, old] : {std::pair{horizontalBar.get(), hPos}, std::pair{verticalBar.get(), vPos}}) {
        // A listener of the first bar may dispose the control, so each bar checks for that first.
        if (!bar || isDisposed()) continue;
        int now = bar->getSelection();
        if (now == old) continue;
        auto event = make<Event>();
        // Wheel scrolling of a native bar is reported only by direction, as PAGE_UP or PAGE_DOWN.
        event->detail = now < old ? KIT::PAGE_UP : KIT::PAGE_DOWN;
        bar->sendEventRecord(KIT::Selection, event);
    }
    return Result(code);
}

Result Scrollable::onSize(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // Resize listeners may dispose the scrollable
    // The default procedure runs first, so the bars and client area are settled before
    // Control::onSize.
    LRESULT code = callWindowProc(handle, WM_SIZE, wParam, lParam);
    Control::onSize(wParam, lParam);
    return resultOf(code);
}

// Themed scroll bars of Windows before 6.0 leave the square between the two
// bars unpainted: paint it with the face colour, and the size grip when the
// corner is the resizable window's own.
Result Scrollable::wmNCPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (Result r = Control::wmNCPaint(hwnd, wParam, lParam)) return r;
    // Only with comctl32 6, an active theme and a system older than 6.0. IsAppThemed is a pointer,
    // so it is tested before the call.
    if (OS::COMCTL32_MAJOR < 6 || !OS::IsAppThemed || !OS::IsAppThemed() || OS::WIN32_VERSION >= OS::makeVersion(6, 0))
        return std::nullopt;
    const LONG_PTR bits = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Without bars there is no corner.
    if (!(bits & (WS_HSCROLL | WS_VSCROLL))) return std::nullopt;
    const auto alive = keepAlive(this);  // the default painting may run listeners
    // The default non-client paint draws the bars first, and the corner is painted over it.
    const LRESULT code = callWindowProc(hwnd, WM_NCPAINT, wParam, lParam);
    // If the default painting disposed the control, the corner is left unpainted.
    if (isDisposed()) return resultOf(code);
    RECT window{};
    GetWindowRect(hwnd, &window);
    RECT trim{};
    AdjustWindowRectEx(&trim, static_cast<DWORD>(bits), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    auto barVisible = [hwnd](LONG id) {
        SCROLLBARINFO info{};
        info.cbSize = sizeof(info);
        GetScrollBarInfo(hwnd, id, &info);
        return (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
    };
    RECT corner{};
    // Starts as an empty rect at the inner edge of the right and bottom frame, in window
    // coordinates, and each visible bar widens it. A 300×200 window with frame 2 and both bars 17
    // gives the corner 281,181,298,198.
    corner.right = corner.left = window.right - window.left - trim.right;
    corner.bottom = corner.top = window.bottom - window.top - trim.bottom;
    if (barVisible(OBJID_VSCROLL)) corner.left -= GetSystemMetrics(SM_CXVSCROLL);
    if (barVisible(OBJID_HSCROLL)) corner.top -= GetSystemMetrics(SM_CYHSCROLL);
    // Only both bars together leave a corner.
    if (corner.left == corner.right || corner.top == corner.bottom) return resultOf(code);
    if (const auto owned = internal::win32::WindowDC::adopt(hwnd, GetWindowDC(hwnd))) {
        HDC dc = owned.get();
        // COLOR_BTNFACE + 1 cast to a brush is the Win32 convention for a system colour brush.
        FillRect(dc, &corner, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1)));
        Decorations* shell = menuShell();
        if (shell && (shell->style & KIT::RESIZE)) {
            // The grip is drawn when this is the shell's own scrolled window, or when this
            // window's bottom-right corner matches the shell's client bottom-right in screen
            // coordinates.
            bool grip = hwnd == shell->scrolledHandle();
            if (!grip) {
                RECT client{};
                GetClientRect(shell->scrolledHandle(), &client);
                MapWindowPoints(shell->scrolledHandle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
                grip = client.right == window.right && client.bottom == window.bottom;
            }
            // DrawThemeBackground is a pointer that is tested first; without it no grip is drawn.
            if (grip && OS::DrawThemeBackground)
                OS::DrawThemeBackground(display->getScrollBarTheme(), dc, SBP_SIZEBOX, 0, &corner, nullptr);
        }
    }
    return resultOf(code);
}

}  // namespace kit::widgets
