/*
 * Implements the base control of a Win32 widget toolkit: it creates a native child window,
 * registers it with the display and installs the toolkit window procedure. On top of that window
 * it provides bounds, visibility, enablement, z-order, focus, pop-up menus, window shape and
 * disposal. createWidget runs a fixed order of setup steps once the handle exists, and
 * releaseWidget, releaseHandle and destroyWidget take them down again. Native messages reach
 * windowProc, which dispatches each one to a handler; an empty Result leaves the message to
 * callWindowProc. Child notifications are forwarded through the display's handle-to-control map to
 * the child's wm*Child methods. State shared across calls lives on the display (focusEvent,
 * focusControl), the shell (activeMenu) and the parent (deferredPositions).
 */
#include "kit/widgets/Control.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/accessibility/Accessible.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Messages.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/utf.h"
#include "kit/kithelper/utils.h"
#include "kit/widgets/Ancestors.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Menu.h"
#include "kit/graphics/Region.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using kit::internal::win32::OS;
using kit::internal::win32::UniqueRegion;
namespace messages = kit::internal::win32::messages;

namespace {

// Both helpers read the style bits stored on the window itself, so later checks see what the
// system actually applied rather than the toolkit's style field.
LONG_PTR windowStyle(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }
LONG_PTR windowExStyle(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_EXSTYLE); }

// Whether `menu` is `from` or one of the menus it cascades from; a disposed
// menu ends the chain.
bool onMenuChain(Menu* from, const Menu* menu) {
    // Walks upward through getParentMenu, starting at from itself; a null from returns false at
    // once. Example: with C cascading from B and B from A, onMenuChain(C, A) visits C, B, A and
    // returns true, while onMenuChain(A, C) visits only A and returns false.
    for (Menu* m = from; m; m = m->isDisposed() ? nullptr : m->getParentMenu()) {
        if (m == menu) return true;
    }
    return false;
}
}  // namespace

Control::Control() = default;
Control::~Control() = default;

// Widget receives the raw parent and style first; the control then keeps its own counted reference
// to the parent composite.
Control::Control(Composite* parent, int style) : Widget(parent, style) { this->parent = Ref<Composite>(parent); }

// ---- Creation ------------------------------------------------------------------------

void Control::createWidget() {
    // Order matters here. Colours are cleared so that the defaults apply. checkMirrored and
    // checkBorder read window styles, so they need the handle from createHandle. setDefaultFont
    // sends WM_SETFONT after subclass, so that message already passes through the toolkit
    // procedure. refreshBackground runs last because it depends on INHERITS_BACKGROUND, which
    // checkBackground decides.
    state |= DRAG_DETECT_ON;
    foreground = background = std::nullopt;
    checkOrientation(parent.get());
    createHandle();
    checkBackground();
    checkBuffered();
    checkComposited();
    registerControl();
    subclass();
    setDefaultFont();
    checkMirrored();
    checkBorder();
    if (state & INHERITS_BACKGROUND) refreshBackground();
}

void Control::createHandle() {
    HWND hwndParent = widgetParent();
    std::wstring cls = windowClass();
    // Position and size are left to CW_USEDEFAULT, and setBounds places the window later. The
    // class, both style words and the creation parameter come from overridable methods, so a
    // subclass can create a different native class through this same path.
    handle = CreateWindowExW(static_cast<DWORD>(widgetExtStyle()), cls.c_str(), nullptr,
                             static_cast<DWORD>(widgetStyle()), CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, hwndParent, nullptr,
                             GetModuleHandleW(nullptr), createParam());
    // A window that cannot be created is reported as ERROR_NO_MORE_HANDLES.
    if (!handle) error(KIT::ERROR_NO_MORE_HANDLES);
    if (windowStyle(handle) & WS_CHILD) {
        // A child's id is its own handle, so notifications name the control.
        SetWindowLongPtrW(handle, GWLP_ID, reinterpret_cast<LONG_PTR>(handle));
    }
    // In a double-byte locale the new child is associated with its parent's input method context,
    // so composition goes on across the two windows. Each function pointer is tested because any
    // of them may be null. The context is released right after association, which balances
    // ImmGetContext.
    if (OS::IsDBLocale && hwndParent && OS::ImmGetContext && OS::ImmAssociateContext && OS::ImmReleaseContext) {
        HIMC context = OS::ImmGetContext(hwndParent);
        OS::ImmAssociateContext(handle, context);
        OS::ImmReleaseContext(hwndParent, context);
    }
}

// Every base control starts as a visible child. WS_CLIPSIBLINGS keeps overlapping siblings from
// painting into each other.
int Control::widgetStyle() { return WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS; }

// KIT::BORDER maps to the sunken client edge. The layout bits are only set from version 4.10 on.
// WS_EX_NOINHERITLAYOUT keeps a mirrored layout from passing on to this window's children, and
// WS_EX_LAYOUTRTL mirrors the window when RIGHT_TO_LEFT is requested.
int Control::widgetExtStyle() {
    int bits = 0;
    if (style & KIT::BORDER) bits |= WS_EX_CLIENTEDGE;
    if (OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
        bits |= WS_EX_NOINHERITLAYOUT;
        if (style & KIT::RIGHT_TO_LEFT) bits |= WS_EX_LAYOUTRTL;
    }
    return bits;
}

// Without a parent composite the window is created with no parent window.
HWND Control::widgetParent() { return parent ? parent->handle : nullptr; }

// Adds the handle-to-control entry that getControl lookups depend on. deregister removes it, and
// skips the call when the display is already gone.
void Control::registerControl() { display->addControl(handle, this); }

void Control::deregister() {
    if (display) display->removeControl(handle);
}

// Installs the display's window procedure unless the native class already uses it, in which case
// nothing changes. unsubclass puts windowClassProc back under the same test.
void Control::subclass() {
    WNDPROC proc = windowClassProc();
    WNDPROC toolkit = display->getWindowProc();
    if (proc == toolkit) return;
    SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(toolkit));
}

void Control::unsubclass() {
    if (!display || !handle) return;
    WNDPROC proc = windowClassProc();
    if (proc == display->getWindowProc()) return;
    SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

// Gives the new window the display's system font. A font set later on the control itself is not
// sent here.
void Control::setDefaultFont() {
    HFONT font = display->getSystemFontHandle();
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

// Drops KIT::BORDER when the window ends up with no measurable border, so the style bit agrees
// with what getBorderWidth reports.
void Control::checkBorder() {
    if (getBorderWidth() == 0) style &= ~KIT::BORDER;
}

// The base control never keeps DOUBLE_BUFFERED; the bit is always removed.
void Control::checkBuffered() { style &= ~KIT::DOUBLE_BUFFERED; }

// MIRRORED is set only when RIGHT_TO_LEFT was asked for and the window really has WS_EX_LAYOUTRTL.
// Below version 4.10 widgetExtStyle never sets that bit, so such a control is never mirrored.
void Control::checkMirrored() {
    if ((style & KIT::RIGHT_TO_LEFT) && (windowExStyle(handle) & WS_EX_LAYOUTRTL)) style |= KIT::MIRRORED;
}

// Decides whether this control paints its ancestor's background. The flag is cleared first, so the
// result depends only on the current ancestors. The search stops at the first ancestor with a
// non-zero backgroundMode. With INHERIT_DEFAULT, every control on the line from this one up to
// that composite must show the theme background, and any one that does not cancels inheritance.
// Any other mode inherits unconditionally. Example: a label inside a group inside a composite with
// INHERIT_DEFAULT inherits only if both the label and the group have SHOWS_THEME_BACKGROUND.
void Control::checkBackground() {
    Shell* shell = getShell();
    // A shell keeps whatever state it has, since it has no ancestor here to take a background
    // from.
    if (shell == static_cast<Control*>(this)) return;
    state &= ~INHERITS_BACKGROUND;
    Composite* composite = nullptr;  // the nearest ancestor with a background mode
    for (Composite* c : ancestors(this)) {
        if (c->backgroundMode != 0) {
            composite = c;
            break;
        }
        // The test comes after the mode check, so the shell's own mode still counts, but nothing
        // above the shell is searched.
        if (c == static_cast<Control*>(shell)) return;
    }
    if (!composite) return;
    if (composite->backgroundMode == KIT::INHERIT_DEFAULT) {
        for (Control* c : lineage(this)) {
            if (c == composite) break;
            if (!(c->state & SHOWS_THEME_BACKGROUND)) return;
        }
    }
    state |= INHERITS_BACKGROUND;
}

// ---- Drawable ----------------------------------------------------------------------------

HDC Control::internalNewGC(graphics::GCData* data) {
    // Opens a device context for this control, or for data->windowHandle when one is set. It uses
    // BeginPaint when a paint structure is supplied and GetDC otherwise. internalDisposeGC must
    // then be called with the same data so that the matching EndPaint or ReleaseDC is used.
    // Without data only the DC is returned.
    checkWidget();
    HWND hwnd = data && data->windowHandle ? data->windowHandle : handle;
    // The chosen window is written back into data so that internalDisposeGC releases the DC on
    // that same window.
    if (data) data->windowHandle = hwnd;
    HDC hdc = data && data->paintStruct ? BeginPaint(hwnd, data->paintStruct) : GetDC(hwnd);
    if (!hdc) error(KIT::ERROR_NO_MORE_HANDLES);
    if (data) {
        constexpr int mask = KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
        // An explicit LEFT_TO_RIGHT or RIGHT_TO_LEFT in data->style sets the layout. Otherwise the
        // direction is read from the DC: an RTL DC marks the GC as RIGHT_TO_LEFT and MIRRORED.
        // Before version 4.10 every GC is left-to-right.
        if (OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
            if (data->style & mask) {
                data->layout = (data->style & KIT::RIGHT_TO_LEFT) ? LAYOUT_RTL : 0;
            } else if (GetLayout(hdc) & LAYOUT_RTL) {
                data->style |= KIT::RIGHT_TO_LEFT | KIT::MIRRORED;
            } else {
                data->style |= KIT::LEFT_TO_RIGHT;
            }
        } else {
            data->style |= KIT::LEFT_TO_RIGHT;
        }
        data->device = display;
        // Only colours that differ from the context's are recorded: the
        // others are read from the context when the GC starts.
        const int foreground = getForegroundPixel();
        if (foreground != static_cast<int>(GetTextColor(hdc))) data->foreground = graphics::OptionalPixel(foreground);
        // The background comes from the control whose background shows through (an inherited one,
        // for example), and from this control when there is none.
        Control* backgroundControl = findBackgroundControl();
        const int background = (backgroundControl ? backgroundControl : this)->getBackgroundPixel();
        if (background != static_cast<int>(GetBkColor(hdc))) data->background = graphics::OptionalPixel(background);
        // The control's own font takes precedence. Otherwise the font the native window reports
        // through WM_GETFONT is wrapped, and with neither, data->font is left unset.
        if (font) {
            data->font = font;
        } else {
            auto hfont = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
            if (hfont) data->font = graphics::Font::createFromHandle(display, hfont);
        }
        // The window's keyboard-cue state is recorded so that drawing can hide focus rectangles or
        // accelerators as the window does.
        data->uiState = static_cast<int>(SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0));
    }
    return hdc;
}

Ref<graphics::GC> Control::createGC(Ref<graphics::GCData> data) {
    return graphics::GC::createForDrawable(this, std::move(data));
}

void Control::internalDisposeGC(HDC hdc, graphics::GCData* data) {
    checkWidget();
    // The same window choice as internalNewGC, which is why that method stores windowHandle into
    // data.
    HWND hwnd = data && data->windowHandle ? data->windowHandle : handle;
    if (data && data->paintStruct)
        EndPaint(hwnd, data->paintStruct);
    else
        ReleaseDC(hwnd, hdc);
}

// ---- Bounds ----------------------------------------------------------------------------------

Rectangle Control::getBounds() {
    // A move still queued for this control is applied first, so the rectangle is its real one.
    // Bounds are those of the outer window in the parent's client coordinates. For a control with
    // no parent, hwndParent is null, MapWindowPoints maps to screen coordinates, and the rectangle
    // stays in screen coordinates.
    checkWidget();
    forceResize();
    RECT rect{};
    GetWindowRect(topHandle(), &rect);
    HWND hwndParent = parent ? parent->handle : nullptr;
    // The RECT is read as two POINTs, its top-left and bottom-right corners, hence the count of 2.
    MapWindowPoints(nullptr, hwndParent, reinterpret_cast<POINT*>(&rect), 2);
    return Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

Point Control::getLocation() {
    Rectangle r = getBounds();
    return Point(r.x, r.y);
}

// Size does not depend on the coordinate space, so this skips getBounds's mapping but still
// flushes a deferred move first.
Point Control::getSize() {
    checkWidget();
    forceResize();
    RECT rect{};
    GetWindowRect(topHandle(), &rect);
    return Point(rect.right - rect.left, rect.bottom - rect.top);
}

void Control::setBounds(int x, int y, int width, int height) {
    checkWidget();
    // A negative width or height is clamped to 0, so setBounds(10, 10, -5, 20) gives a 0 by 20
    // window at 10,10. SWP_FRAMECHANGED makes the system recompute the non-client area.
    setBoundsFlags(x, y, std::max(0, width), std::max(0, height), SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Control::setBoundsRect(const Rectangle* rect) {
    checkWidget();
    if (!rect) error(KIT::ERROR_ARGUMENT_NULL);
    setBounds(rect->x, rect->y, rect->width, rect->height);
}

void Control::setLocation(int x, int y) {
    checkWidget();
    // The size arguments are ignored because of SWP_NOSIZE; the zeros only fill the slots.
    setBoundsFlags(x, y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOSIZE);
}

void Control::setLocationPoint(const Point* location) {
    checkWidget();
    if (!location) error(KIT::ERROR_ARGUMENT_NULL);
    setLocation(location->x, location->y);
}

void Control::setSize(int width, int height) {
    checkWidget();
    // The position arguments are ignored because of SWP_NOMOVE, and the size is clamped as in
    // setBounds.
    setBoundsFlags(0, 0, std::max(0, width), std::max(0, height),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOMOVE);
}

void Control::setSizePoint(const Point* size) {
    checkWidget();
    if (!size) error(KIT::ERROR_ARGUMENT_NULL);
    setSize(size->x, size->y);
}

void Control::setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) {
    // SWP_NOCOPYBITS makes the system repaint instead of copying the old pixels, which would sit
    // at the wrong offset once a background image or a themed background from an ancestor shows
    // through. A control with its own backgroundImage still allows copying. The theme test only
    // applies to a window without child windows, under comctl32 6 with an active theme.
    if (findImageControl()) {
        if (!backgroundImage) flags |= SWP_NOCOPYBITS;
    } else if (!GetWindow(handle, GW_CHILD) && OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed() &&
               findThemeControl()) {
        flags |= SWP_NOCOPYBITS;
    }
    // When the parent is collecting positions, the move is recorded in its deferredPositions list
    // instead of being made now, and is applied later as a batch or by forceResize.
    if (defer && parent) {
        // Any move already queued for this control is applied first, so the control never has two
        // entries in the list.
        forceResize();
        if (parent->deferredPositions) {
            auto& list = *parent->deferredPositions;
            // A slot with a null hwnd is free, and forceResize clears the slots it applies. When
            // no slot is free the list grows by four zeroed entries and the first new one is used.
            // For example, a full list of 4 grows to 8 and this move goes in at index 4.
            auto empty = std::find_if(list.begin(), list.end(), [](const WINDOWPOS& p) { return !p.hwnd; });
            if (empty == list.end()) {
                list.resize(list.size() + 4, WINDOWPOS{});
                empty = list.end() - 4;
            }
            WINDOWPOS pos{};
            pos.hwnd = topHandle();
            pos.x = x;
            pos.y = y;
            pos.cx = width;
            pos.cy = height;
            pos.flags = flags;
            *empty = pos;
            return;
        }
    }
    // Used when not deferring, or when the parent has no list to collect into.
    setWindowPos(topHandle(), nullptr, x, y, width, height, flags);
}

void Control::forceResize() {
    // Applies this control's queued WINDOWPOS, if any, and empties its slot so that setBoundsDefer
    // can reuse it. Entries of other controls stay queued.
    if (!parent || !parent->deferredPositions) return;
    // Moves are collected under the outer window, which is the handle only
    // for a control of one window.
    const HWND moved = topHandle();
    for (WINDOWPOS& pos : *parent->deferredPositions) {
        if (pos.hwnd && pos.hwnd == moved) {
            WINDOWPOS apply = pos;
            // The slot is cleared before SetWindowPos runs, so a move made by listeners during
            // that call does not find the old entry again.
            pos = WINDOWPOS{};
            SetWindowPos(apply.hwnd, nullptr, apply.x, apply.y, apply.cx, apply.cy, apply.flags);
            rethrowPending();
            return;
        }
    }
}

// An unspecified dimension defaults to 64, and the border is added on both sides. Example: DEFAULT
// by 20 with a 2-pixel edge gives 68 by 24. The third argument is not used here.
Point Control::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    int width = wHint != KIT::DEFAULT ? wHint : 64;
    int height = hHint != KIT::DEFAULT ? hHint : 64;
    return withBorder(width, height, getBorderWidth());
}

Point Control::withBorder(int width, int height, int border) {
    // The border is added twice per dimension with saturating addition, so a hint near INT_MAX
    // stops at the limit instead of wrapping to a negative size.
    return Point(kithelper::saturatingAdd(width, border, border), kithelper::saturatingAdd(height, border, border));
}

void Control::packChanged(bool changed) {
    checkWidget();
    // Resizes to the preferred size; the location does not change.
    Point size = computeSize(KIT::DEFAULT, KIT::DEFAULT, changed);
    setSizePoint(&size);
}

int Control::getBorderWidth() {
    checkWidget();
    // Measures the styles of the border window: a client edge counts SM_CXEDGE, a static edge or
    // plain WS_BORDER counts SM_CXBORDER, and anything else is 0. The horizontal metric is used
    // for every side.
    HWND border = borderHandle();
    if (windowExStyle(border) & WS_EX_CLIENTEDGE) return GetSystemMetrics(SM_CXEDGE);
    if ((windowExStyle(border) & WS_EX_STATICEDGE) || (windowStyle(border) & WS_BORDER))
        return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

Ref<Object> Control::getLayoutData() const {
    checkWidget();
    return layoutData;
}

void Control::setLayoutData(Ref<Object> data) {
    checkWidget();
    layoutData = std::move(data);
}

void Control::sendMoveEvent() { sendEventType(KIT::Move); }
void Control::sendResizeEvent() { sendEventType(KIT::Resize); }

// ---- Visibility and redraw ---------------------------------------------------------------------

bool Control::getVisible() {
    checkWidget();
    // While redraw is suspended (drawCount above 0), setVisible only changes HIDDEN, so that flag
    // holds the answer rather than the window's own style.
    if (drawCount != 0) return !(state & HIDDEN);
    return (windowStyle(handle) & WS_VISIBLE) != 0;
}

bool Control::isVisible() {
    checkWidget();
    // The system's answer covers the window and all its ancestors. If it says no, the control's
    // own flag and its parent's isVisible decide, which keeps HIDDEN tracking correct while redraw
    // is off.
    if (IsWindowVisible(handle)) return true;
    return getVisible() && parent && parent->isVisible();
}

bool Control::isShowing() {
    checkWidget();
    // Visible is not enough: a zero width or height on this control or any control in its lineage
    // means nothing shows. Each getSize call may apply a deferred move.
    if (!isVisible()) return false;
    for (Control* c : lineage(this)) {
        Point size = c->getSize();
        if (size.x == 0 || size.y == 0) return false;
    }
    return true;
}

void Control::setVisible(bool visible) {
    checkWidget();
    const auto alive = keepAlive(this);  // Show and Hide listeners may dispose the control
    // Nothing is sent when the visibility would not change.
    if (getVisible() == visible) return;
    if (visible) {
        sendEventType(KIT::Show);
        // Show is sent before the window appears, and Hide after it disappears. A listener that
        // disposes the control stops the rest.
        if (isDisposed()) return;
    }
    // Held: the Hide listeners below may dispose the focus control.
    Ref<Control> control;
    bool fixFocusNeeded = false;
    // No focus repair is set up while a focus-out event is running, since forceFocus refuses
    // changes then anyway.
    if (!visible && display->focusEvent != KIT::FocusOut) {
        control = Ref<Control>(display->getFocusControl());
        fixFocusNeeded = isAncestorOf(control.get());
    }
    // With redraw suspended only HIDDEN changes, and setRedraw(true) hides the window when drawing
    // resumes if the flag is still set.
    if (drawCount != 0) {
        state = visible ? state & ~HIDDEN : state | HIDDEN;
    } else {
        showWidget(visible);
        if (isDisposed()) return;
    }
    if (!visible) {
        sendEventType(KIT::Hide);
        if (isDisposed()) return;
    }
    // Focus that sat inside the subtree now hidden is moved by fixFocus to the nearest ancestor
    // that accepts it, or cleared.
    if (fixFocusNeeded) fixFocus(control.get());
}

void Control::showWidget(bool visible) {
    // The outer window and, when the control has a separate inner handle, that handle too are
    // shown or hidden together.
    HWND top = topHandle();
    ShowWindow(top, visible ? SW_SHOW : SW_HIDE);
    if (handle != top) ShowWindow(handle, visible ? SW_SHOW : SW_HIDE);
    rethrowPending();
}

void Control::setRedraw(bool redraw) {
    checkWidget();
    HWND top = topHandle();
    // The window's current visibility is recorded in HIDDEN before the first suspension, so
    // getVisible and the resume step below still know it.
    if (drawCount == 0 && !(windowStyle(handle) & WS_VISIBLE)) state |= HIDDEN;
    if (!redraw) {
        // Calls nest, and only the first false and the matching last true touch the window.
        // Example: false, false, true leaves drawing off with drawCount 1, and the next true turns
        // it back on.
        if (drawCount++ == 0) {
            SendMessageW(top, WM_SETREDRAW, 0, 0);
            if (handle != top) SendMessageW(handle, WM_SETREDRAW, 0, 0);
        }
    } else {
        if (--drawCount == 0) {
            SendMessageW(top, WM_SETREDRAW, 1, 0);
            if (handle != top) SendMessageW(handle, WM_SETREDRAW, 1, 0);
            // A control that was hidden, before or during the suspension, is hidden again now that
            // drawing is back on. Otherwise the whole tree, frame included, is invalidated so that
            // what was skipped gets painted.
            if (state & HIDDEN) {
                state &= ~HIDDEN;
                ShowWindow(top, SW_HIDE);
                if (handle != top) ShowWindow(handle, SW_HIDE);
            } else {
                RedrawWindow(top, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
            }
        }
    }
    rethrowPending();
}

void Control::redraw() {
    checkWidget();
    redrawWindow(false);
}

void Control::redrawWindow(bool all) {
    // A window that is not visible is skipped; nothing is invalidated for it.
    if (!IsWindowVisible(handle)) return;
    UINT flags = RDW_ERASE | RDW_FRAME | RDW_INVALIDATE;
    if (all) flags |= RDW_ALLCHILDREN;
    RedrawWindow(handle, nullptr, nullptr, flags);
}

void Control::redrawArea(int x, int y, int width, int height, bool all) {
    checkWidget();
    // An empty or negative area does nothing.
    if (width <= 0 || height <= 0) return;
    if (!IsWindowVisible(handle)) return;
    // An area reaching past the end of int stops there: the system clips it
    // to the window anyway.
    RECT rect{x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height)};
    UINT flags = RDW_ERASE | RDW_INVALIDATE;
    // The frame (border, scroll bars) is drawn again only for an area that
    // reaches it. Within the client area the frame flag changes nothing here,
    // but Wine then paints the whole frame before the client: a styled text
    // widget redraws a line on every key, and both scroll bars were drawn
    // with it.
    RECT client{};
    GetClientRect(handle, &client);
    // Example: with a 200 by 100 client area, an area at 190,0 of size 20 by 10 has right 210,
    // past 200, so RDW_FRAME is added; the same area at 100,0 stays inside and gets no frame flag.
    if (rect.left < client.left || rect.top < client.top || rect.right > client.right || rect.bottom > client.bottom)
        flags |= RDW_FRAME;
    if (all) flags |= RDW_ALLCHILDREN;
    RedrawWindow(handle, &rect, nullptr, flags);
}

void Control::update() {
    // Paints the pending invalid region of this window now, and only of its children when all is
    // set; nothing new is invalidated.
    checkWidget();
    updateWindow(false);
}

void Control::updateWindow(bool all) {
    UINT flags = RDW_UPDATENOW;
    if (all) flags |= RDW_ALLCHILDREN;
    RedrawWindow(handle, nullptr, nullptr, flags);
    rethrowPending();
}

// ---- Enabled and active ------------------------------------------------------------------------

bool Control::getEnabled() {
    checkWidget();
    // Only this window's own enabled flag is reported. isEnabled also asks every ancestor, so a
    // control inside a disabled composite reports getEnabled true but isEnabled false.
    return IsWindowEnabled(handle) != 0;
}

bool Control::isEnabled() {
    checkWidget();
    return getEnabled() && (!parent || parent->isEnabled());
}

void Control::setEnabled(bool enabled) {
    checkWidget();
    const auto alive = keepAlive(this);  // focus listeners run while the window is disabled
    Ref<Control> control;
    bool fixFocusNeeded = false;
    // If the control being disabled holds focus, the focus is repaired after EnableWindow, unless
    // a listener disposed the control meanwhile.
    if (!enabled && display->focusEvent != KIT::FocusOut) {
        control = Ref<Control>(display->getFocusControl());
        fixFocusNeeded = isAncestorOf(control.get());
    }
    enableWidget(enabled);
    if (fixFocusNeeded && !isDisposed()) fixFocus(control.get());
}

void Control::enableWidget(bool enabled) {
    EnableWindow(handle, enabled);
    rethrowPending();
}

bool Control::isActive() {
    // Whether modal state lets input reach this control. A live modal dialog parent that is
    // another shell blocks it. Modal shells are then scanned from the newest: an application or
    // system modal one blocks unless it is this control or one of its ancestors, and a primary
    // modal one blocks when its parent is this control's shell. Null entries are skipped. When
    // nothing blocks, the answer is whether the shell is enabled.
    Shell* shell = getShell();
    if (Shell* dialogParent = display->getModalDialogParent())
        if (!dialogParent->isDisposed() && dialogParent != shell) return false;
    for (auto it = display->modalShells.rbegin(); it != display->modalShells.rend(); ++it) {
        Shell* modal = *it;
        if (!modal) continue;
        int bits = KIT::APPLICATION_MODAL | KIT::SYSTEM_MODAL;
        if (modal->style & bits) {
            // Inside the newest application or system modal shell, older modal shells are no
            // longer considered.
            if (modal == static_cast<Control*>(this) || hasAncestor(this, modal)) break;
            return false;
        }
        if (modal->style & KIT::PRIMARY_MODAL) {
            if (modal->parent.get() == static_cast<Control*>(shell)) return false;
        }
    }
    return shell->getEnabled();
}

// ---- Parent, shell and z-order -----------------------------------------------------------------

Composite* Control::getParent() const {
    checkWidget();
    return parent.get();
}

Shell* Control::getShell() {
    checkWidget();
    // Both the shell and the decorations holding menus are asked of the parent, so the nearest
    // ancestor that answers for itself decides.
    return parent->getShell();
}

Decorations* Control::menuShell() {
    checkWidget();
    return parent->menuShell();
}

bool Control::isReparentable() {
    // Every base control can be moved to a new parent; setParent refuses only when this returns
    // false.
    checkWidget();
    return true;
}

void Control::fixChildren(Shell* newShell, Shell* oldShell, Decorations* newDecorations, Decorations* oldDecorations,
                          const std::vector<Menu*>& menus) {
    // Moves the shell's and decorations' records that refer to this control, and the menus found
    // by findMenus, over to the new owners.
    oldShell->fixShell(newShell, this);
    oldDecorations->fixDecorations(newDecorations, this, menus);
}

bool Control::setParent(Composite* newParent) {
    // Returns true when the control is already under newParent or the move succeeds, and false
    // when it is not reparentable or SetParent fails. A null, disposed or descendant parent is an
    // argument error.
    checkWidget();
    if (!newParent) error(KIT::ERROR_ARGUMENT_NULL);
    if (newParent->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (parent.get() == newParent) return true;
    if (!isReparentable()) return false;
    // Under itself or a descendant the control would be its own ancestor.
    for (Control* c = newParent; c; c = c->parent.get())
        if (c == this) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // releaseParent removes the control from the old composite's list but leaves parent as it is,
    // so the old shell and decorations below are still read through the old parent.
    releaseParent();
    Shell* newShell = newParent->getShell();
    Shell* oldShell = getShell();
    Decorations* newDecorations = newParent->menuShell();
    Decorations* oldDecorations = menuShell();
    if (oldShell != newShell || oldDecorations != newDecorations)
        fixChildren(newShell, oldShell, newDecorations, oldDecorations, oldShell->findMenus(this));
    HWND top = topHandle();
    if (!SetParent(top, newParent->handle)) return false;
    parent = Ref<Composite>(newParent);
    // A reparented control goes to the bottom of its new siblings' z-order.
    SetWindowPos(top, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    rethrowPending();
    return true;
}

void Control::moveAbove(Control* control) {
    checkWidget();
    HWND top = topHandle();
    // A null control means the top of the siblings. Otherwise this window is placed after the
    // window above control, which puts it directly above control, and HWND_TOP is used when
    // control is already topmost. Controls of different parents leave the order unchanged.
    HWND after = HWND_TOP;
    if (control) {
        if (control->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (parent != control->parent) return;
        HWND hwnd = control->topHandle();
        if (!hwnd || hwnd == top) return;
        after = GetWindow(hwnd, GW_HWNDPREV);
        if (!after || after == hwnd) after = HWND_TOP;
    }
    // The window above control is already this one, so the order is already right.
    if (after == top) return;
    SetWindowPos(top, after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    rethrowPending();
}

void Control::moveBelow(Control* control) {
    checkWidget();
    HWND top = topHandle();
    // Placing this window after control's window puts it directly below. A null control sends a
    // non-shell to the bottom.
    HWND after = nullptr;
    if (control) {
        if (control->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (parent != control->parent) return;
        after = control->topHandle();
    } else {
        Shell* shell = dynamic_cast<Shell*>(this);
        if (shell && parent) {
            // Below the lowest window the parent owns, which keeps the shell
            // above its parent; without one there is nothing to go below.
            HWND owner = parent->handle;
            // GW_HWNDPREV walks upward from the owner's window, so the loop finds the nearest
            // window above the owner that it owns.
            HWND hwnd = GetWindow(owner, GW_HWNDPREV);
            while (hwnd && GetWindow(hwnd, GW_OWNER) != owner) hwnd = GetWindow(hwnd, GW_HWNDPREV);
            after = hwnd;
        } else {
            after = HWND_BOTTOM;
        }
    }
    // No target, or a target that is this window itself, leaves the order unchanged.
    if (!after || after == top) return;
    SetWindowPos(top, after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    rethrowPending();
}

// ---- Focus -------------------------------------------------------------------------------------

bool Control::setFocus() {
    checkWidget();
    // A NO_FOCUS control refuses focus. trySetFocus is the same test without checkWidget and is
    // used by fixFocus on ancestors.
    if (style & KIT::NO_FOCUS) return false;
    return forceFocus();
}

bool Control::trySetFocus() {
    if (style & KIT::NO_FOCUS) return false;
    return forceFocus();
}

bool Control::forceFocus() {
    checkWidget();
    // Focus changes are refused while a focus-out event is being sent.
    if (display->focusEvent == KIT::FocusOut) return false;
    const auto alive = keepAlive(this);  // focus listeners may dispose the control
    Decorations* decorations = menuShell();
    // Saved focus is set before the checks, so a control that cannot take focus now (disabled,
    // hidden or blocked by a modal shell) still gets it when its decorations are activated again.
    // It is cleared while SetFocus runs and set again only if the control survives. The result is
    // whether focus really landed.
    decorations->setSavedFocus(this);
    if (!isEnabled() || !isVisible() || !isActive()) return false;
    if (isFocusControl()) return true;
    decorations->setSavedFocus(nullptr);
    SetFocus(handle);
    rethrowPending();
    if (isDisposed()) return false;
    decorations->setSavedFocus(this);
    return isFocusControl();
}

bool Control::isFocusControl() {
    checkWidget();
    // While a focus event is being sent, the control the display recorded for it answers, since
    // native focus may already be elsewhere. Once that control is disposed, native focus decides.
    if (display->focusEvent != EventType::None) {
        Control* focus = display->focusControl;
        if (focus && !focus->isDisposed()) return focus == this;
    }
    return hasFocus();
}

bool Control::hasFocus() {
    // Climbs from the focused window through its parents. It returns true at this handle and false
    // at the first other registered control, so focus inside a child control does not count for
    // its ancestor. Unregistered native windows in between count as part of this control.
    for (HWND hwnd = GetFocus(); hwnd; hwnd = GetParent(hwnd)) {
        if (hwnd == handle) return true;
        if (display->getControl(hwnd)) return false;
    }
    return false;
}

bool Control::isAncestorOf(Control* control) {
    // The walk stops at a shell, so a control in another shell is never treated as a descendant of
    // this one.
    for (Control* c : lineage(control)) {
        if (c == this) return true;
        if (dynamic_cast<Shell*>(c)) return false;
    }
    return false;
}

void Control::fixFocus(Control* focusControl) {
    // Ancestors up to the shell are tried in turn, and the first that accepts focus ends the
    // repair. If none does, the shell keeps focusControl as its saved focus and native focus is
    // cleared.
    Ref<Shell> shell(getShell());
    // Held and taken first: an ancestor's focus listeners may dispose it,
    // which cuts the chain above it.
    for (const Ref<Composite>& c : heldAncestors(this, shell.get()))
        if (!c->isDisposed() && c->trySetFocus()) return;
    if (shell->isDisposed()) return;
    shell->setSavedFocus(focusControl);
    SetFocus(nullptr);
    rethrowPending();
}

bool Control::sendFocusEvent(EventType type) {
    Display* d = display;
    // The shell is held so that the checks below can run even if a listener disposes it.
    Ref<Shell> shell(getShell());
    const auto alive = keepAlive(this);  // focus listeners may dispose the control
    {
        // Cleared however the listeners end: a focus event left marked as
        // running would refuse every later focus change.
        d->focusEvent = type;
        d->focusControl = this;
        kithelper::OnExit clear([d] {
            d->focusEvent = EventType::None;
            d->focusControl = nullptr;
        });
        sendEventType(type);
    }
    // On focus in, the shell's active control becomes this one, or none if a listener disposed it.
    // On focus out it is cleared only when the shell is no longer the display's active shell. The
    // result is always true.
    if (!shell->isDisposed()) {
        if (type == KIT::FocusIn) {
            shell->setActiveControl(isDisposed() ? nullptr : this);
        } else if (d->getActiveShell() != shell.get()) {
            shell->setActiveControl(nullptr);
        }
    }
    return true;
}

bool Control::setTabItemFocus() {
    // Tab traversal only focuses a control that is showing: visible, with every control in its
    // lineage of non-zero size.
    if (!isShowing()) return false;
    return forceFocus();
}

bool Control::isTabGroup() {
    // A control listed in its parent's tab list is a group, and otherwise WS_TABSTOP decides.
    if (parent) {
        for (Control* c : parent->getTabListInternal())
            if (c == this) return true;
    }
    return (windowStyle(handle) & WS_TABSTOP) != 0;
}

bool Control::isTabItem() {
    // A control that is listed or has WS_TABSTOP is a group, not an item. A control that is static
    // or wants all keys, arrows or tab is excluded as well. Any other control is an item.
    if (parent) {
        for (Control* c : parent->getTabListInternal())
            if (c == this) return false;
    }
    if (windowStyle(handle) & WS_TABSTOP) return false;
    LRESULT code = SendMessageW(handle, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) return false;
    if (code & DLGC_WANTALLKEYS) return false;
    if (code & DLGC_WANTARROWS) return false;
    if (code & DLGC_WANTTAB) return false;
    return true;
}

// ---- Disposal ------------------------------------------------------------------------------------

void Control::releaseParent() {
    if (parent) parent->removeControl(this);
}

Menu* Control::getMenu() const {
    checkWidget();
    return menu.get();
}

void Control::setMenu(Menu* newMenu) {
    // Only a live pop-up menu whose parent is this control's menu shell is accepted; null removes
    // the menu.
    checkWidget();
    if (newMenu) {
        if (newMenu->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if ((newMenu->getStyle() & KIT::POP_UP) == 0) error(KIT::ERROR_MENU_NOT_POP_UP);
        if (newMenu->getParent() != menuShell()) error(KIT::ERROR_WRONG_PARENT);
    }
    menu = Ref<Menu>(newMenu);
}

graphics::Region* Control::getRegion() {
    checkWidget();
    return region.get();
}

void Control::setRegion(graphics::Region* newRegion) {
    // A null region gives the window no shape, because SetWindowRgn receives null. The Region
    // object is kept for getRegion, but the window holds only the copy made here, so later changes
    // to that object do not reach it.
    checkWidget();
    if (newRegion && newRegion->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    UniqueRegion shape;
    if (newRegion) {
        // The window takes ownership of the handle it is given: hand it a copy.
        shape.reset(CreateRectRgn(0, 0, 0, 0));
        // Combining the region with itself copies it into the empty one just created.
        CombineRgn(shape.get(), newRegion->handle, newRegion->handle, RGN_OR);
    }
    // On success the window owns the copy; on failure it is still ours.
    if (SetWindowRgn(handle, shape.get(), TRUE)) (void)shape.release();
    region = Ref<graphics::Region>(newRegion);
}

std::vector<Menu*> Control::findMenus(Control* control) {
    // Returns this control's pop-up menu in a one-element list, unless this is the control passed
    // in, whose own menu is left out. Otherwise the list is empty.
    if (menu && this != control) return {menu.get()};
    return {};
}

void Control::releaseWidget() {
    // Base release comes first. The accessible object, the IME context, the tool tip and the
    // pop-up menu are released while the handle and parent still exist. Only then is the window
    // procedure restored and the handle deregistered.
    Widget::releaseWidget();
    if (accessible) std::exchange(accessible, nullptr)->releaseAccessible();
    if (OS::IsDBLocale && OS::ImmAssociateContext && handle) OS::ImmAssociateContext(handle, nullptr);
    // The shell's tip window would otherwise keep a tool for a dead window.
    if (!toolTipText.empty()) applyToolTipText(getShell(), {});
    toolTipText.clear();
    // The pop-up menu goes with its control.
    if (menu && !menu->isDisposed()) std::exchange(menu, nullptr)->dispose();
    // The remaining references are dropped. menu is nulled again to cover a menu that was already
    // disposed, which the step above leaves in place.
    backgroundImage = nullptr;
    cursor = nullptr;
    menu = nullptr;
    region = nullptr;
    unsubclass();
    deregister();
    layoutData = nullptr;
    font = nullptr;
}

Ref<accessibility::Accessible> Control::getAccessible() {
    checkWidget();
    // Created on the first request and the same object reused after that.
    if (!accessible) accessible = createAccessible();
    return accessible;
}

Ref<accessibility::Accessible> Control::createAccessible() { return accessibility::Accessible::createForControl(this); }

Result Control::onGetObject(WPARAM wParam, LPARAM lParam) {
    // Zero from the accessible object means it gave no answer, so the message goes on to default
    // processing.
    if (!accessible) return std::nullopt;
    LRESULT answer = accessible->answerGetObject(wParam, lParam);
    return answer != 0 ? resultOf(answer) : std::nullopt;
}

void Control::releaseHandle() {
    // The base release runs before the control forgets its handle and parent.
    Widget::releaseHandle();
    handle = nullptr;
    parent = nullptr;
}

void Control::destroyWidget() {
    // The outer window is read before releaseHandle clears the handle, and is destroyed
    // afterwards.
    HWND hwnd = topHandle();
    releaseHandle();
    if (hwnd) DestroyWindow(hwnd);
    rethrowPending();
}

// ---- Message dispatch ------------------------------------------------------------------------------

LRESULT Control::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Whoever paints or measures the window next finds a live font in it.
    if ((msg == WM_PAINT || msg == WM_GETFONT) && hwnd == handle) fallBackFromDisposedFont();
    // Unlisted messages, and any handler returning an empty Result, fall through to
    // callWindowProc, so the native class still processes them.
    Result r;
    switch (msg) {
    case WM_ACTIVATE: r = onActivate(wParam, lParam); break;
    case WM_CAPTURECHANGED: r = onCaptureChanged(wParam, lParam); break;
    case WM_CHANGEUISTATE: r = onChangeUIState(wParam, lParam); break;
    case WM_CHAR: r = onChar(wParam, lParam); break;
    case WM_CLEAR: r = onClear(wParam, lParam); break;
    case WM_CLOSE: r = onClose(wParam, lParam); break;
    case WM_COMMAND: r = onCommand(wParam, lParam); break;
    case WM_CONTEXTMENU: r = onContextMenu(wParam, lParam); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: r = onCtlColor(wParam, lParam); break;
    case WM_CUT: r = onCut(wParam, lParam); break;
    case WM_DESTROY: r = onDestroy(wParam, lParam); break;
    case WM_DRAWITEM: r = onDrawItem(wParam, lParam); break;
    case WM_ENDSESSION: r = onEndSession(wParam, lParam); break;
    case WM_ENTERIDLE: r = onEnterIdle(wParam, lParam); break;
    case WM_ERASEBKGND: r = onEraseBkgnd(wParam, lParam); break;
    case WM_GETDLGCODE: r = onGetDlgCode(wParam, lParam); break;
    case WM_GETFONT: r = onGetFont(wParam, lParam); break;
    case WM_GETOBJECT: r = onGetObject(wParam, lParam); break;
    case WM_GETMINMAXINFO: r = onGetMinMaxInfo(wParam, lParam); break;
    case WM_HOTKEY: r = onHotKey(wParam, lParam); break;
    case WM_HELP: r = onHelp(wParam, lParam); break;
    case WM_HSCROLL: r = onHScroll(wParam, lParam); break;
    case WM_IME_CHAR: r = onImeChar(wParam, lParam); break;
    case WM_IME_COMPOSITION: r = onImeComposition(wParam, lParam); break;
    case WM_IME_STARTCOMPOSITION: r = onImeStartComposition(wParam, lParam); break;
    case WM_IME_ENDCOMPOSITION: r = onImeEndComposition(wParam, lParam); break;
    case WM_INITMENUPOPUP: r = onInitMenuPopup(wParam, lParam); break;
    case WM_INPUTLANGCHANGE: r = onInputLangChange(wParam, lParam); break;
    case WM_KEYDOWN: r = onKeyDown(wParam, lParam); break;
    case WM_KEYUP: r = onKeyUp(wParam, lParam); break;
    case WM_KILLFOCUS: r = onKillFocus(wParam, lParam); break;
    case WM_LBUTTONDBLCLK: r = onLButtonDblClk(wParam, lParam); break;
    case WM_LBUTTONDOWN: r = onLButtonDown(wParam, lParam); break;
    case WM_LBUTTONUP: r = onLButtonUp(wParam, lParam); break;
    case WM_MBUTTONDBLCLK: r = onMButtonDblClk(wParam, lParam); break;
    case WM_MBUTTONDOWN: r = onMButtonDown(wParam, lParam); break;
    case WM_MBUTTONUP: r = onMButtonUp(wParam, lParam); break;
    case WM_MEASUREITEM: r = onMeasureItem(wParam, lParam); break;
    case WM_MENUCHAR: r = onMenuChar(wParam, lParam); break;
    case WM_MENUSELECT: r = onMenuSelect(wParam, lParam); break;
    case WM_MOUSEACTIVATE: r = onMouseActivate(wParam, lParam); break;
    case WM_MOUSEHOVER: r = onMouseHover(wParam, lParam); break;
    case WM_MOUSELEAVE: r = onMouseLeave(wParam, lParam); break;
    case WM_MOUSEMOVE: r = onMouseMove(wParam, lParam); break;
    case WM_MOUSEWHEEL: r = onMouseWheel(wParam, lParam); break;
    case WM_MOVE: r = onMove(wParam, lParam); break;
    case WM_NCACTIVATE: r = onNcActivate(wParam, lParam); break;
    case WM_NCCALCSIZE: r = onNcCalcSize(wParam, lParam); break;
    case WM_NCHITTEST: r = onNcHitTest(wParam, lParam); break;
    case WM_NCLBUTTONDOWN: r = onNcLButtonDown(wParam, lParam); break;
    case WM_NCPAINT: r = onNcPaint(wParam, lParam); break;
    case WM_NOTIFY: r = onNotify(wParam, lParam); break;
    case WM_PAINT: r = onPaint(wParam, lParam); break;
    case WM_PALETTECHANGED: r = onPaletteChanged(wParam, lParam); break;
    case WM_PARENTNOTIFY: r = onParentNotify(wParam, lParam); break;
    case WM_PASTE: r = onPaste(wParam, lParam); break;
    case WM_PRINT: r = onPrint(wParam, lParam); break;
    case WM_PRINTCLIENT: r = onPrintClient(wParam, lParam); break;
    case WM_QUERYENDSESSION: r = onQueryEndSession(wParam, lParam); break;
    case WM_QUERYNEWPALETTE: r = onQueryNewPalette(wParam, lParam); break;
    case WM_QUERYOPEN: r = onQueryOpen(wParam, lParam); break;
    case WM_RBUTTONDBLCLK: r = onRButtonDblClk(wParam, lParam); break;
    case WM_RBUTTONDOWN: r = onRButtonDown(wParam, lParam); break;
    case WM_RBUTTONUP: r = onRButtonUp(wParam, lParam); break;
    case WM_SETCURSOR: r = onSetCursor(wParam, lParam); break;
    case WM_SETFOCUS: r = onSetFocus(wParam, lParam); break;
    case WM_SETTINGCHANGE: r = onSettingChange(wParam, lParam); break;
    case WM_SETFONT: r = onSetFont(wParam, lParam); break;
    case WM_SETREDRAW: r = onSetRedraw(wParam, lParam); break;
    case WM_SHOWWINDOW: r = onShowWindow(wParam, lParam); break;
    case WM_SIZE: r = onSize(wParam, lParam); break;
    case WM_SYSCHAR: r = onSysChar(wParam, lParam); break;
    case WM_SYSCOLORCHANGE: r = onSysColorChange(wParam, lParam); break;
    case WM_SYSCOMMAND: r = onSysCommand(wParam, lParam); break;
    case WM_SYSKEYDOWN: r = onSysKeyDown(wParam, lParam); break;
    case WM_SYSKEYUP: r = onSysKeyUp(wParam, lParam); break;
    case WM_TIMER: r = onTimer(wParam, lParam); break;
    case WM_UNDO: r = onUndo(wParam, lParam); break;
    case WM_UPDATEUISTATE: r = onUpdateUIState(wParam, lParam); break;
    case WM_VSCROLL: r = onVScroll(wParam, lParam); break;
    case WM_WINDOWPOSCHANGED: r = onWindowPosChanged(wParam, lParam); break;
    case WM_WINDOWPOSCHANGING: r = onWindowPosChanging(wParam, lParam); break;
    case WM_XBUTTONDBLCLK: r = onXButtonDblClk(wParam, lParam); break;
    case WM_XBUTTONDOWN: r = onXButtonDown(wParam, lParam); break;
    case WM_XBUTTONUP: r = onXButtonUp(wParam, lParam); break;
    default: break;
    }
    if (r) return *r;
    return callWindowProc(hwnd, msg, wParam, lParam);
}

// Handlers that leave the message to default processing; subclasses
// override several of them.
#define QL_NULL_HANDLER(name) \
    Result Control::name(WPARAM, LPARAM) { return std::nullopt; }
QL_NULL_HANDLER(onActivate)
QL_NULL_HANDLER(onClear)
QL_NULL_HANDLER(onClose)
QL_NULL_HANDLER(onCut)
QL_NULL_HANDLER(onDestroy)
QL_NULL_HANDLER(onEndSession)
QL_NULL_HANDLER(onEnterIdle)
QL_NULL_HANDLER(onGetDlgCode)
QL_NULL_HANDLER(onGetFont)
QL_NULL_HANDLER(onGetMinMaxInfo)
QL_NULL_HANDLER(onHotKey)
QL_NULL_HANDLER(onImeComposition)
QL_NULL_HANDLER(onImeStartComposition)
QL_NULL_HANDLER(onImeEndComposition)
QL_NULL_HANDLER(onInputLangChange)
QL_NULL_HANDLER(onMouseActivate)
QL_NULL_HANDLER(onNcActivate)
QL_NULL_HANDLER(onNcCalcSize)
QL_NULL_HANDLER(onNcLButtonDown)
QL_NULL_HANDLER(onPaletteChanged)
QL_NULL_HANDLER(onParentNotify)
QL_NULL_HANDLER(onPaste)
QL_NULL_HANDLER(onPrintClient)
QL_NULL_HANDLER(onQueryEndSession)
QL_NULL_HANDLER(onQueryNewPalette)
QL_NULL_HANDLER(onQueryOpen)
QL_NULL_HANDLER(onSettingChange)
QL_NULL_HANDLER(onSetFont)
QL_NULL_HANDLER(onSetRedraw)
QL_NULL_HANDLER(onShowWindow)
QL_NULL_HANDLER(onSysColorChange)
QL_NULL_HANDLER(onTimer)
QL_NULL_HANDLER(onUndo)
QL_NULL_HANDLER(onUpdateUIState)
#undef QL_NULL_HANDLER

// Key, mouse, focus and paint messages go to the handlers shared by all
// widgets, with the control's own window.
// With comctl32 6 the tip window forgets a control's tool when the mouse
// leaves it: the shell adds it again first.
Result Control::onMouseLeave(WPARAM wParam, LPARAM lParam) {
    if (OS::COMCTL32_MAJOR >= 6) {
        if (Shell* shell = getShell()) shell->fixToolTip();
    }
    return wmMouseLeave(handle, wParam, lParam);
}

#define QL_SHARED_HANDLER(name, shared) \
    Result Control::name(WPARAM wParam, LPARAM lParam) { return shared(handle, wParam, lParam); }
QL_SHARED_HANDLER(onCaptureChanged, wmCaptureChanged)
QL_SHARED_HANDLER(onChar, wmChar)
QL_SHARED_HANDLER(onContextMenu, wmContextMenu)
QL_SHARED_HANDLER(onImeChar, wmIMEChar)
QL_SHARED_HANDLER(onKeyDown, wmKeyDown)
QL_SHARED_HANDLER(onKeyUp, wmKeyUp)
QL_SHARED_HANDLER(onKillFocus, wmKillFocus)
QL_SHARED_HANDLER(onLButtonDblClk, wmLButtonDblClk)
QL_SHARED_HANDLER(onLButtonDown, wmLButtonDown)
QL_SHARED_HANDLER(onLButtonUp, wmLButtonUp)
QL_SHARED_HANDLER(onMButtonDblClk, wmMButtonDblClk)
QL_SHARED_HANDLER(onMButtonDown, wmMButtonDown)
QL_SHARED_HANDLER(onMButtonUp, wmMButtonUp)
QL_SHARED_HANDLER(onMouseHover, wmMouseHover)
QL_SHARED_HANDLER(onMouseMove, wmMouseMove)
QL_SHARED_HANDLER(onMouseWheel, wmMouseWheel)
QL_SHARED_HANDLER(onNcPaint, wmNCPaint)
QL_SHARED_HANDLER(onPaint, wmPaint)
QL_SHARED_HANDLER(onPrint, wmPrint)
QL_SHARED_HANDLER(onRButtonDblClk, wmRButtonDblClk)
QL_SHARED_HANDLER(onRButtonDown, wmRButtonDown)
QL_SHARED_HANDLER(onRButtonUp, wmRButtonUp)
QL_SHARED_HANDLER(onSetFocus, wmSetFocus)
QL_SHARED_HANDLER(onSysChar, wmSysChar)
QL_SHARED_HANDLER(onSysKeyDown, wmSysKeyDown)
QL_SHARED_HANDLER(onSysKeyUp, wmSysKeyUp)
QL_SHARED_HANDLER(onXButtonDblClk, wmXButtonDblClk)
QL_SHARED_HANDLER(onXButtonDown, wmXButtonDown)
QL_SHARED_HANDLER(onXButtonUp, wmXButtonUp)
#undef QL_SHARED_HANDLER

Result Control::onChangeUIState(WPARAM, LPARAM) { return (state & SWALLOW_UI_STATE) ? OS::ZERO : std::nullopt; }

Result Control::onCommand(WPARAM wParam, LPARAM lParam) {
    // A zero lParam means no control window sent the command, so it is looked up as a menu item
    // id. Nothing happens while the menu shell is disabled or the item is disabled.
    if (lParam == 0) {
        // A menu command or an accelerator: the item of the command id.
        if (!menuShell()->isEnabled()) return std::nullopt;
        MenuItem* item = display->getMenuItem(LOWORD(wParam));
        if (!item || !item->isEnabled()) return std::nullopt;
        const auto alive = keepAlive(item);  // Selection listeners may dispose the item
        return item->wmCommandChild(wParam, lParam);
    }
    // A command from a child control goes to that child's own handler, which is found by its
    // window.
    Control* control = display->getControl(reinterpret_cast<HWND>(lParam));
    if (!control) return std::nullopt;
    return control->wmCommandChild(wParam, lParam);
}

Result Control::onCtlColor(WPARAM wParam, LPARAM lParam) {
    // The display's palette is selected and realized into the child's DC before the child picks
    // its colours.
    if (display->hPalette) {
        SelectPalette(reinterpret_cast<HDC>(wParam), display->hPalette.get(), FALSE);
        RealizePalette(reinterpret_cast<HDC>(wParam));
    }
    Control* control = display->getControl(reinterpret_cast<HWND>(lParam));
    if (!control) return std::nullopt;
    return control->wmColorChild(wParam, lParam);
}

Result Control::onDrawItem(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* record = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Owner-drawn menu items are found by itemID among the display's menu items, and anything else
    // by the window in hwndItem.
    if (record->CtlType == ODT_MENU) {
        MenuItem* item = display->getMenuItem(static_cast<int>(record->itemID));
        return item ? item->wmDrawChild(wParam, lParam) : std::nullopt;
    }
    Control* control = display->getControl(record->hwndItem);
    if (!control) return std::nullopt;
    return control->wmDrawChild(wParam, lParam);
}

Result Control::onMeasureItem(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* record = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (record->CtlType == ODT_MENU) {
        MenuItem* item = display->getMenuItem(static_cast<int>(record->itemID));
        return item ? item->wmMeasureChild(wParam, lParam) : std::nullopt;
    }
    // This record carries no window, so the child is found by its id. createHandle sets each
    // child's id to its own handle, which lets GetDlgItem return it.
    Control* control = display->getControl(GetDlgItem(handle, static_cast<int>(record->CtlID)));
    if (!control) return std::nullopt;
    return control->wmMeasureChild(wParam, lParam);
}

Result Control::onHelp(WPARAM, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    Decorations* shell = menuShell();
    if (!shell->isEnabled()) return std::nullopt;
    auto* info = reinterpret_cast<HELPINFO*>(lParam);
    // For a menu, help goes to the item if it listens for Help and otherwise to its menu. Menu
    // mode is cancelled first and the event posted after. Help on the control itself is posted
    // only when it listens. OS::ONE marks the message handled, and an empty Result leaves it to
    // default processing.
    if (info->iContextType == HELPINFO_MENUITEM) {
        MenuItem* item = display->getMenuItem(info->iCtrlId);
        if (!item || !item->isEnabled()) return std::nullopt;
        Widget* target = nullptr;
        if (item->hooks(KIT::Help)) {
            target = item;
        } else if (Menu* menu = item->getParent(); menu && menu->hooks(KIT::Help)) {
            target = menu;
        }
        if (!target) return std::nullopt;
        const auto alive = keepAlive(target);  // Help listeners may dispose the target
        SendMessageW(shell->handle, WM_CANCELMODE, 0, 0);
        target->postEvent(KIT::Help);
        return OS::ONE;
    }
    if (hooks(KIT::Help)) {
        postEvent(KIT::Help);
        return OS::ONE;
    }
    return std::nullopt;
}

Result Control::onHScroll(WPARAM wParam, LPARAM lParam) {
    // A scroll bar control names itself in lParam, and the message is passed to that child. When
    // no control is found it goes to default processing. onVScroll uses the same path.
    Control* control = display->getControl(reinterpret_cast<HWND>(lParam));
    if (!control) return std::nullopt;
    return control->wmScrollChild(wParam, lParam);
}

Result Control::onVScroll(WPARAM wParam, LPARAM lParam) { return Control::onHScroll(wParam, lParam); }

bool Control::translateAccelerator(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    // A window without a parent has no top-level window to take keys for it.
    if (!parent) return false;
    // The menu shell decides whether the message is one of its accelerators.
    Decorations* shell = menuShell();
    return shell && shell->translateAccelerator(msg);
}

Result Control::onInitMenuPopup(WPARAM wParam, LPARAM lParam) {
    // Opening a menu by its accelerator key is not a menu being shown.
    if (display->accelKeyHit) return std::nullopt;
    Ref<Shell> shell(getShell());
    // Tracks the shell's active menu chain. For a pop-up that is not the window menu
    // (HIWORD(lParam) is 0), the menu is looked up and updated. The old chain's menus then get
    // Hide up to the first one also on the new chain, and the new menu gets Show unless it was
    // already active. Example: old chain C under B under A, new menu D under B: C gets Hide, B
    // lies on D's chain and stops the walk, and D gets Show.
    Menu* oldMenu = shell->activeMenu;
    // Held: a Hide listener of the old chain may dispose the new menu, and
    // the window's list is what kept it alive.
    Ref<Menu> newHeld;
    Menu* newMenu = nullptr;
    if (HIWORD(lParam) == 0) {
        newHeld = Ref<Menu>(menuShell()->findMenu(reinterpret_cast<HMENU>(wParam)));
        newMenu = newHeld.get();
        if (newMenu) newMenu->update();
    }
    // Hide the menus of the old chain that are not on the new one.
    Menu* menu = oldMenu;
    while (menu && menu != newMenu) {
        if (onMenuChain(newMenu, menu)) break;
        const auto alive = keepAlive(menu);  // Hide listeners may dispose the menu
        menu->sendEventType(KIT::Hide);
        if (menu->isDisposed()) break;
        menu = menu->getParentMenu();
    }
    // A menu disposed by a Hide listener never becomes the active one.
    if (newMenu && newMenu->isDisposed()) newMenu = nullptr;
    shell->activeMenu = newMenu;
    if (newMenu && newMenu != oldMenu) {
        const auto alive = keepAlive(newMenu);  // Show listeners may dispose the menu
        newMenu->sendEventType(KIT::Show);
    }
    return std::nullopt;
}

Result Control::onMenuSelect(WPARAM wParam, LPARAM lParam) {
    // There are two cases. A closed menu with a null handle hides the whole active chain and
    // clears it. A highlighted item outside the system menu is armed. For a cascade entry the item
    // is found through its sub-menu. For a plain item whose menu is on the active chain, the menus
    // below that menu get Hide and it becomes active. Example: chain C under B under A and an item
    // of B highlighted: C gets Hide and B becomes active.
    const int code = HIWORD(wParam);
    Ref<Shell> shell(getShell());
    if (code == messages::MENU_CLOSED && lParam == 0) {
        // The menu closed: hide the whole chain.
        Menu* menu = shell->activeMenu;
        while (menu) {
            display->menuMnemonicHit = true;
            const auto alive = keepAlive(menu);  // Hide listeners may dispose the menu
            menu->sendEventType(KIT::Hide);
            if (menu->isDisposed()) break;
            menu = menu->getParentMenu();
        }
        shell->activeMenu = nullptr;
        return std::nullopt;
    }
    if ((code & MF_SYSMENU) || !(code & MF_HILITE)) return std::nullopt;
    // Held: a Hide listener below may dispose the item or the new menu.
    Ref<MenuItem> item;
    if (code & MF_POPUP) {
        // A cascade: its sub-menu's toolkit menu knows the item.
        MENUITEMINFOW info{};
        info.cbSize = static_cast<UINT>(OS::getMenuItemInfoSize());
        info.fMask = MIIM_SUBMENU;
        // TRUE means by position: for an entry that opens a sub-menu, LOWORD(wParam) is the item's
        // index rather than an id.
        if (GetMenuItemInfoW(reinterpret_cast<HMENU>(lParam), LOWORD(wParam), TRUE, &info)) {
            if (Menu* subMenu = menuShell()->findMenu(info.hSubMenu)) item = Ref<MenuItem>(subMenu->getParentItem());
        }
    } else {
        Ref<Menu> newHeld(menuShell()->findMenu(reinterpret_cast<HMENU>(lParam)));
        Menu* newMenu = newHeld.get();
        item = Ref<MenuItem>(display->getMenuItem(LOWORD(wParam)));
        Menu* active = shell->activeMenu;
        if (newMenu && onMenuChain(active, newMenu)) {
            Menu* menu = active;
            while (menu && menu != newMenu) {
                const auto alive = keepAlive(menu);  // Hide listeners may dispose the menu
                menu->sendEventType(KIT::Hide);
                if (menu->isDisposed()) break;
                menu = menu->getParentMenu();
            }
            if (!shell->isDisposed()) shell->activeMenu = newMenu->isDisposed() ? nullptr : newMenu;
        }
    }
    if (item && !item->isDisposed()) item->sendEventType(KIT::Arm);
    return std::nullopt;
}

Result Control::onMenuChar(WPARAM wParam, LPARAM) {
    int type = OS::getHighWord(static_cast<intptr_t>(wParam));
    // A key with no matching mnemonic in the menu bar (type 0) or the system menu closes the menu.
    // For other menus default handling goes on.
    if (type == 0 || type == MF_SYSMENU) {
        display->menuMnemonicHit = false;
        return resultOf(OS::makeLResult(0, MNC_CLOSE));
    }
    return std::nullopt;
}

Result Control::onMove(WPARAM, LPARAM) {
    // MOVE_PENDING records that a move happened. The Move event is sent unless HOLD_MOVE is set,
    // and a shell never repaints children for an image here.
    state |= MOVE_PENDING;
    // A tiled image or a themed background shifts with the window: the
    // children must paint it again at their new place.
    const bool imageShows = findImageControl() && !dynamic_cast<Shell*>(this);
    const bool themeShows = (state & SHOWS_THEME_BACKGROUND) && OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed &&
                            OS::IsAppThemed() && IsWindowVisible(handle) && findThemeControl();
    if (imageShows || themeShows) redrawChildren();
    if (!(state & HOLD_MOVE)) sendEventType(KIT::Move);
    return std::nullopt;
}

Result Control::onSize(WPARAM, LPARAM) {
    // RESIZE_PENDING records the resize, and Resize is sent unless HOLD_RESIZE is set.
    state |= RESIZE_PENDING;
    if (!(state & HOLD_RESIZE)) sendEventType(KIT::Resize);
    return std::nullopt;
}

Result Control::onNcHitTest(WPARAM, LPARAM) {
    if (!IsWindowEnabled(handle)) return std::nullopt;
    // An enabled control blocked by a modal shell answers HTTRANSPARENT, so the mouse goes to the
    // window beneath it. A disabled window is left to default processing.
    if (!isActive()) return resultOf(HTTRANSPARENT);
    return std::nullopt;
}

Result Control::onNotify(WPARAM wParam, LPARAM lParam) { return wmNotify(wParam, lParam); }

Result Control::wmNotify(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // The notification goes to the child named in the header's hwndFrom, together with the decoded
    // header.
    Control* control = display->getControl(hdr->hwndFrom);
    if (!control) return std::nullopt;
    return control->wmNotifyChild(hdr, wParam, lParam);
}

namespace {

// Whether an item of the menu bar has a text without a mnemonic whose first
// character is the key, either case (whole characters: "Übersicht" starts
// with U+00DC, not with its lead byte).
bool menuBarTakesFirstLetter(Menu* bar, int key) {
    using kithelper::utils::toLowerCaseChar;
    // Only the low 16 bits of the converted key are used, and the result is lowered like the first
    // code point of each item text.
    const uint32_t typed = toLowerCaseChar(static_cast<uint32_t>(Display::mbcsToWcsChar(key) & 0xFFFF));
    for (const Ref<MenuItem>& item : bar->getItems()) {
        const std::string text = item->getText();
        if (text.empty() || Control::findMnemonic(text) != 0) continue;
        if (toLowerCaseChar(kithelper::utf::decodeUtf8(text, 0).cp) == typed) return true;
    }
    return false;
}

}  // namespace

Result Control::onSysCommand(WPARAM wParam, LPARAM lParam) {
    // A command the application added to the system menu is routed to its item and always
    // consumed. For standard commands: close is refused when the shell has no system menu, and the
    // key-menu path keeps keys for controls that listen for KeyDown or KeyUp. Key-menu and scroll
    // commands are refused while the shell is disabled or blocked by a modal shell. Minimize saves
    // focus first.
    Decorations* shell = menuShell();
    if (messages::isApplicationSysCommand(wParam)) {
        // An item the application added to the system menu; the command is
        // consumed either way.
        if (shell->isEnabled()) {
            if (MenuItem* item = display->getMenuItem(LOWORD(wParam))) {
                const auto alive = keepAlive(item);  // Selection listeners may dispose the item
                item->wmCommandChild(wParam, lParam);
            }
        }
        return OS::ZERO;
    }
    switch (messages::sysCommand(wParam)) {
    case SC_CLOSE:
        if (!(windowStyle(shell->handle) & WS_SYSMENU)) return OS::ZERO;
        return std::nullopt;
    case SC_KEYMENU:
        if (lParam == 0) {
            // F10: with a menu bar it opens the bar as usual.
            Control* focus = shell->getMenuBar() ? nullptr : display->getFocusControlInternal();
            if (focus && (focus->hooks(KIT::KeyDown) || focus->hooks(KIT::KeyUp))) {
                display->menuMnemonicHit = false;
                return OS::ZERO;
            }
        } else if ((hooks(KIT::KeyDown) || hooks(KIT::KeyUp)) && lParam != ' ') {
            Menu* bar = shell->getMenuBar();
            if (!bar) {
                // Without a menu bar Windows has nothing to open by the key.
                display->menuMnemonicHit = false;
            } else if (menuBarTakesFirstLetter(bar, static_cast<int>(lParam))) {
                // Windows would open a bar item without a mnemonic by its
                // first letter: the key goes to the application instead.
                display->menuMnemonicHit = false;
                return OS::ZERO;
            }
        }
        [[fallthrough]];
    case SC_HSCROLL:
    case SC_VSCROLL:
        // The key-menu case falls through to here, so it passes the same enabled and active test
        // as the scroll commands.
        if (!shell->isEnabled() || !shell->isActive()) return OS::ZERO;
        return std::nullopt;
    case SC_MINIMIZE: shell->saveFocus(); return std::nullopt;
    default: return std::nullopt;
    }
}

int& Control::windowPosNesting() {
    // The depth is counted per thread. OnExit keeps it balanced however callWindowProc returns,
    // including when it re-enters through nested position changes.
    thread_local int nesting = 0;
    return nesting;
}

Result Control::onWindowPosChanged(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    ++windowPosNesting();
    kithelper::OnExit nesting([] { --windowPosNesting(); });
    LRESULT code = callWindowProc(handle, WM_WINDOWPOSCHANGED, wParam, lParam);
    return resultOf(code);
}

Result Control::onWindowPosChanging(WPARAM, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    // This only acts while redraw is suspended on a non-shell child. It invalidates, in the parent
    // and its children, the part of the old rectangle that the new one does not cover. Example:
    // moving a 100 by 50 child from 0,0 to 30,0 invalidates the strip from x 0 to 30, y 0 to 50.
    if (drawCount == 0 || dynamic_cast<Shell*>(this) || !parent) return std::nullopt;
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if ((pos->flags & SWP_NOMOVE) && (pos->flags & SWP_NOSIZE)) return std::nullopt;
    RECT rect{};
    GetWindowRect(topHandle(), &rect);
    // A current rectangle that is empty leaves nothing to uncover.
    if (IsRectEmpty(&rect)) return std::nullopt;
    HWND hwndParent = parent->handle;
    MapWindowPoints(nullptr, hwndParent, reinterpret_cast<POINT*>(&rect), 2);
    // A coordinate that the move leaves unchanged is taken from the current rectangle, which has
    // been mapped into the parent's client space like pos.
    int x = (pos->flags & SWP_NOMOVE) ? rect.left : pos->x;
    int y = (pos->flags & SWP_NOMOVE) ? rect.top : pos->y;
    int cx = (pos->flags & SWP_NOSIZE) ? rect.right - rect.left : pos->cx;
    int cy = (pos->flags & SWP_NOSIZE) ? rect.bottom - rect.top : pos->cy;
    UniqueRegion oldRgn(CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
    UniqueRegion newRgn(CreateRectRgn(x, y, x + cx, y + cy));
    CombineRgn(oldRgn.get(), oldRgn.get(), newRgn.get(), RGN_DIFF);
    RedrawWindow(hwndParent, nullptr, oldRgn.get(), RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    return std::nullopt;
}

}  // namespace kit::widgets
