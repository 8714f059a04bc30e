/*
 * Runs a sash's drag and key moves. A press records where in the sash it landed and the sash's
 * position in the parent. Each move that changes the clamped position sends a Selection with
 * detail DRAG, and the release sends a last one without it. lastX/lastY carry the accepted
 * position from the press through the moves to the release. A non-SMOOTH sash shows the drag as an
 * inverted band over the parent and erases it by drawing it again at the same place, so every draw
 * must be paired. A SMOOTH sash draws no band and sets its own bounds instead.
 */
#include "kit/widgets/Sash.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using internal::win32::OS;
using namespace controls;

namespace {
// The preferred length and thickness of a sash.
constexpr int LENGTH = 64, THICKNESS = 3;
// Arrow keys move a sash this far, or one pixel with Ctrl.
constexpr int KEY_STEP = 9;
constexpr DWORD PATINVERT_ROP = 0x5A0049;
constexpr int DETAIL_DRAG = KIT::DRAG;

// GetKeyState returns a negative value, with its high bit set, while the key is held.
bool isDown(int key) { return GetKeyState(key) < 0; }

RECT windowRect(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return rect;
}
}  // namespace

Sash::Sash(Composite* owner, int bits) : Control(owner, checkStyle(bits)) {}

Ref<Sash> Sash::create(Composite* owner, int bits) {
    Ref<Sash> sash(new Sash(owner, bits));
    sash->createWidget();
    return sash;
}

int Sash::checkStyle(int style) { return checkBits(style, KIT::HORIZONTAL, KIT::VERTICAL, 0, 0, 0, 0); }

std::wstring Sash::windowClass() {
    // A disposed sash has no display to take the class from, so it raises ERROR_WIDGET_DISPOSED
    // rather than read through null.
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    return display->windowClass;
}
WNDPROC Sash::windowClassProc() { return Display::getWindowProc(); }

LRESULT Sash::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A message that arrives while no handle is set gets 0 instead of the default processing.
    if (!handle) return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Sash::createHandle() {
    Control::createHandle();
    state |= SHOWS_THEME_BACKGROUND;
}

void Sash::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void Sash::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

Point Sash::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    const int border = getBorderWidth();
    // LENGTH lies along the sash and THICKNESS across it: with no hints a horizontal sash is 64 by
    // 3 and a vertical one 3 by 64. A hint replaces only its own axis, and the border is added
    // last.
    int width = LENGTH, height = THICKNESS;
    if (style & KIT::VERTICAL) std::swap(width, height);
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    return withBorder(width, height, border);
}

void Sash::drawBand(int x, int y, int width, int height) {
    // A SMOOTH sash shows its position by moving itself, so no band is drawn.
    if (style & KIT::SMOOTH) return;
    static const WORD checker[] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};  // 50 % checker
    HWND parentHandle = parent->getHandle();
    // An 8×8 one-bit bitmap made into a pattern brush. The handle wrappers release the bitmap,
    // brush and DC on every return path.
    internal::win32::UniqueBitmap pattern(CreateBitmap(8, 8, 1, 1, checker));
    internal::win32::UniqueBrush brush(CreatePatternBrush(pattern.get()));
    auto dc = internal::win32::WindowDC::adopt(parentHandle, GetDCEx(parentHandle, nullptr, DCX_CACHE));
    // If the DC or the brush could not be had, the band is skipped.
    if (!dc || !brush) return;
    internal::win32::Selection selected(dc.get(), brush.get());
    // The operation inverts through the pattern, so painting the same rectangle again restores the
    // pixels. Callers rely on this to erase the previous band.
    PatBlt(dc.get(), x, y, width, height, PATINVERT_ROP);
}

bool Sash::sendSelection(Event* event) {
    // Listeners may move the proposal or refuse it through x, y and doit, and they may dispose the
    // sash. Callers read the event afterwards.
    sendEventRecord(KIT::Selection, Ref<Event>(event));
    // When this is false, callers stop touching the sash and its fields.
    return !isDisposed();
}

POINT Sash::propose(POINT point, int width, int height) {
    RECT client{};
    GetClientRect(parent->getHandle(), &client);
    // Starts from the last accepted position, so only the axis across the sash changes. For a
    // vertical sash with client.right 300, width 3 and startX 1: point.x 150 gives 149, 500 gives
    // 297 and -20 gives 0. A parent only 2 wide gives -1.
    POINT proposed{lastX, lastY};
    // The far edge is applied last, so it wins when the parent is narrower than the sash.
    if (style & KIT::VERTICAL)
        proposed.x = std::min(std::max(point.x - startX, 0L), client.right - width);
    else
        proposed.y = std::min(std::max(point.y - startY, 0L), client.bottom - height);
    return proposed;
}

// ---- Mouse ------------------------------------------------------------------------------------------------

Result Sash::onLButtonDown(WPARAM wParam, LPARAM lParam) {
    // The shared handler consumes a press only when a control's own drag
    // detection takes it, which a sash has none of (MouseDown is posted and
    // cannot refuse it): only a disposed sash stops here.
    Result r = Control::onLButtonDown(wParam, lParam);
    // Listeners of the shared handler may have disposed the sash, so its handle and parent must
    // not be used.
    if (isDisposed()) return r;
    POINT point{};
    OS::unpackPoint(point, lParam);
    // The point is in screen coordinates, so subtracting the window rect gives the press offset
    // inside the sash. propose later subtracts that offset so the grab point stays under the
    // pointer.
    ClientToScreen(handle, &point);
    RECT rect = windowRect(handle);
    startX = point.x - rect.left;
    startY = point.y - rect.top;
    // Maps both corners of the window rect into the parent's client coordinates, the space of the
    // events and of setBounds.
    MapWindowPoints(nullptr, parent->getHandle(), reinterpret_cast<POINT*>(&rect), 2);
    lastX = rect.left;
    lastY = rect.top;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    auto event = make<Event>();
    event->x = lastX;
    event->y = lastY;
    event->width = width;
    event->height = height;
    // DRAG marks an interim proposal. The Selection sent by onLButtonUp carries no detail.
    if (!(style & KIT::SMOOTH)) event->detail = DETAIL_DRAG;
    // A disposed sash answers ZERO, and nothing further touches it.
    if (!sendSelection(event.get())) return OS::ZERO;
    // A listener that clears doit refuses the drag: no band is drawn and dragging stays false, so
    // later moves and the release are ignored.
    if (!event->doit) return r;
    dragging = true;
    // Listeners may have moved the start position; the band starts where they put it.
    lastX = event->x;
    lastY = event->y;
    // bringToTop may run code that disposes the sash, hence the check after it.
    menuShell()->bringToTop();
    if (isDisposed()) return OS::ZERO;
    // Pending paints of the parent would wipe the band.
    RedrawWindow(parent->getHandle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // This first band is the one that the next move or the release erases.
    drawBand(event->x, event->y, width, height);
    if (style & KIT::SMOOTH) setBounds(event->x, event->y, width, height);
    return r;
}

Result Sash::onMouseMove(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onMouseMove(wParam, lParam);
    // A move is ignored when the shared handler consumed it, or unless a drag began and the left
    // button is still down.
    if (r || isDisposed() || !dragging || !(wParam & MK_LBUTTON)) return r;
    POINT point{};
    OS::unpackPoint(point, lParam);
    // Parent coordinates, the same as lastX/lastY and the client rect that propose clamps against.
    MapWindowPoints(handle, parent->getHandle(), &point, 1);
    RECT rect = windowRect(handle);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    POINT proposed = propose(point, width, height);
    // An unchanged proposal sends nothing and leaves the band where it is.
    if (proposed.x == lastX && proposed.y == lastY) return r;
    // The old band is erased before listeners run, so whatever they paint is not inverted by a
    // stale band.
    drawBand(lastX, lastY, width, height);
    auto event = make<Event>();
    event->x = proposed.x;
    event->y = proposed.y;
    event->width = width;
    event->height = height;
    if (!(style & KIT::SMOOTH)) event->detail = DETAIL_DRAG;
    if (!sendSelection(event.get())) return OS::ZERO;
    // A refused proposal keeps the last accepted position, and the band is redrawn there.
    if (event->doit) {
        lastX = event->x;
        lastY = event->y;
    }
    // Flushes the parent's pending paints first, since a later paint would cover or break the
    // inverted band.
    RedrawWindow(parent->getHandle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    drawBand(lastX, lastY, width, height);
    if (style & KIT::SMOOTH) setBounds(lastX, lastY, width, height);
    return r;
}

Result Sash::onLButtonUp(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onLButtonUp(wParam, lParam);
    // A release without an accepted press is only passed to the base.
    if (isDisposed() || !dragging) return r;
    dragging = false;
    RECT rect = windowRect(handle);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Erases the last band before the final Selection, which carries no DRAG detail.
    drawBand(lastX, lastY, width, height);
    auto event = make<Event>();
    event->x = lastX;
    event->y = lastY;
    event->width = width;
    event->height = height;
    if (!sendSelection(event.get())) return r;
    // Only a SMOOTH sash moves itself here; other sashes are left to their listeners.
    if (event->doit && (style & KIT::SMOOTH)) setBounds(event->x, event->y, width, height);
    return r;
}

Result Sash::onSetCursor(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onSetCursor(wParam, lParam);
    // Only the client area gets the resize cursor. Other hit tests keep what the base chose.
    if (r || LOWORD(lParam) != HTCLIENT) return r;
    // A horizontal sash moves up and down, so it takes the north-south arrows.
    SetCursor(LoadCursorW(nullptr, (style & KIT::HORIZONTAL) ? IDC_SIZENS : IDC_SIZEWE));
    // ONE tells the system the cursor is set, so it skips its default.
    return OS::ONE;
}

// ---- Keyboard -------------------------------------------------------------------------------------------

Result Sash::onKeyDown(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onKeyDown(wParam, lParam);
    if (r || isDisposed()) return r;
    const bool vertical = (style & KIT::VERTICAL) != 0;
    int dx = 0, dy = 0;
    // Ctrl moves one pixel per key; otherwise a key moves KEY_STEP (9).
    const int step = isDown(VK_CONTROL) ? 1 : KEY_STEP;
    switch (wParam) {
    // Only the arrows across the sash move it: left and right for a vertical sash, up and down for
    // a horizontal one. Other arrows leave both deltas 0 and return at the next check.
    case VK_LEFT: dx = vertical ? -step : 0; break;
    case VK_RIGHT: dx = vertical ? step : 0; break;
    case VK_UP: dy = vertical ? 0 : -step; break;
    case VK_DOWN: dy = vertical ? 0 : step; break;
    default: return r;
    }
    // Keys are ignored during a mouse drag, which owns the band.
    if (isDown(VK_LBUTTON) || (dx == 0 && dy == 0)) return r;
    // The delta is taken as a point inside the sash, mapped to the parent and clamped by propose
    // the same way as a pointer.
    POINT point{dx, dy};
    MapWindowPoints(handle, parent->getHandle(), &point, 1);
    RECT rect = windowRect(handle);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    POINT proposed = propose(point, width, height);
    if (proposed.x == lastX && proposed.y == lastY) return r;
    // The pointer is moved to follow the keyed position, centred along the sash's length.
    POINT pointer = point;
    ClientToScreen(parent->getHandle(), &pointer);
    if (vertical)
        pointer.y += height / 2;
    else
        pointer.x += width / 2;
    SetCursorPos(pointer.x, pointer.y);
    auto event = make<Event>();
    event->x = proposed.x;
    event->y = proposed.y;
    event->width = width;
    event->height = height;
    // Unlike a drag, no band is drawn and no DRAG detail is set: each key sends a final Selection.
    if (!sendSelection(event.get())) return OS::ZERO;
    if (event->doit && (style & KIT::SMOOTH)) setBounds(event->x, event->y, width, height);
    return r;
}

// ---- Other messages -------------------------------------------------------------------------------------

Result Sash::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Control::onEraseBkgnd(wParam, lParam);
    // Paints the background itself and returns ONE so the system does not erase over it.
    drawBackground(reinterpret_cast<HDC>(wParam));
    return OS::ONE;
}

Result Sash::onGetDlgCode(WPARAM, LPARAM) { return resultOf(DLGC_STATIC); }

}  // namespace kit::widgets
