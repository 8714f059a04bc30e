// The remaining public services of a control: typed listeners, programmatic
// drag detection, the tool-tip text, coordinates, the monitor, printing,
// mouse capture, the clipboard text and a few helpers for subclasses.
#include <cwchar>

#include "kit/KIT.h"
#include "kit/events/ControlListener.h"
#include "kit/events/DragDetectListener.h"
#include "kit/events/FocusListener.h"
#include "kit/events/HelpListener.h"
#include "kit/internal/win32/Messages.h"
#include "kit/widgets/Ancestors.h"
#include "kit/events/KeyListener.h"
#include "kit/events/MenuDetectListener.h"
#include "kit/events/MouseEvent.h"
#include "kit/events/MouseListener.h"
#include "kit/events/MouseMoveListener.h"
#include "kit/events/MouseTrackListener.h"
#include "kit/events/MouseWheelListener.h"
#include "kit/events/PaintListener.h"
#include "kit/events/TraverseListener.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Monitor.h"
#include "kit/widgets/MouseButtons.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using graphics::Point;
using kit::internal::win32::GlobalLockGuard;
using kit::internal::win32::OpenClipboardGuard;
using kit::internal::win32::OS;

// ---- Typed listeners -------------------------------------------------------------------------
//
// Each interface's add and remove hook or unhook one registration per type.

#define QL_TYPED_LISTENER(Name, ...)                                                                \
    void Control::add##Name(events::Name* listener) { addTypedListeners(listener, {__VA_ARGS__}); } \
    void Control::remove##Name(events::Name* listener) { removeTypedListeners(listener, {__VA_ARGS__}); }

void Control::addControlListener(events::ControlListener* listener) {
    addTypedListeners(listener, {KIT::Resize, KIT::Move});
}
void Control::removeControlListener(events::ControlListener* listener) {
    removeTypedListeners(listener, {KIT::Move, KIT::Resize});
}
// Each line below expands into an add and a remove method for the listener interface named first,
// hooked under every event type listed after it. MouseListener, for example, gets MouseDown,
// MouseUp and MouseDoubleClick.
QL_TYPED_LISTENER(DragDetectListener, KIT::DragDetect)
QL_TYPED_LISTENER(FocusListener, KIT::FocusIn, KIT::FocusOut)
QL_TYPED_LISTENER(HelpListener, KIT::Help)
QL_TYPED_LISTENER(KeyListener, KIT::KeyUp, KIT::KeyDown)
QL_TYPED_LISTENER(MenuDetectListener, KIT::MenuDetect)
QL_TYPED_LISTENER(MouseListener, KIT::MouseDown, KIT::MouseUp, KIT::MouseDoubleClick)
QL_TYPED_LISTENER(MouseTrackListener, KIT::MouseEnter, KIT::MouseExit, KIT::MouseHover)
QL_TYPED_LISTENER(MouseMoveListener, KIT::MouseMove)
QL_TYPED_LISTENER(MouseWheelListener, KIT::MouseWheel)
QL_TYPED_LISTENER(PaintListener, KIT::Paint)
QL_TYPED_LISTENER(TraverseListener, KIT::Traverse)
#undef QL_TYPED_LISTENER

// ---- Drag detection ----------------------------------------------------------------------------

bool Control::getDragDetect() {
    checkWidget();
    // The flag is a bit in state, and only setDragDetect changes it.
    return (state & DRAG_DETECT_ON) != 0;
}

void Control::setDragDetect(bool dragDetect) {
    checkWidget();
    if (dragDetect)
        state |= DRAG_DETECT_ON;
    else
        state &= ~DRAG_DETECT_ON;
    // enableDrag is called on every set, even when the bit already had the requested value.
    enableDrag(dragDetect);
}

bool Control::dragDetectEvent(Event* event) {
    checkWidget();
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
    // Both public entry points only unpack the event's button, click count, modifier mask and
    // position for dragDetectAt. They do not change the event itself.
    return dragDetectAt(event->button, event->count, event->stateMask, event->x, event->y);
}

bool Control::dragDetectMouseEvent(events::MouseEvent* event) {
    checkWidget();
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
    return dragDetectAt(event->button, event->count, event->stateMask, event->x, event->y);
}

bool Control::dragDetectAt(int button, int count, int stateMask, int x, int y) {
    // Only a single left-button press can start a drag. A double click (count 2) or a right press
    // returns false without any native detection.
    if (button != mouse::LEFT || count != 1) return false;
    bool dragging = dragDetect(handle, x, y, false, nullptr, nullptr);
    // The control may be disposed by the time dragDetect returns, which is reported as no drag.
    if (isDisposed()) return false;
    // If the left button is still held, the control takes mouse capture back so the rest of the
    // press keeps reaching it.
    if (GetKeyState(VK_LBUTTON) < 0 && GetCapture() != handle) SetCapture(handle);
    if (!dragging) {
        // The detection swallowed the button release: give it back.
        if (GetKeyState(VK_ESCAPE) >= 0) {
            // Escape held means the detection was cancelled, so no release is replayed. Otherwise
            // wParam is rebuilt from the KIT mask: CTRL|BUTTON1, for example, gives
            // MK_CONTROL|MK_LBUTTON. The position is packed into lParam with MAKELPARAM.
            WPARAM wParam = 0;
            if (stateMask & KIT::CTRL) wParam |= MK_CONTROL;
            if (stateMask & KIT::SHIFT) wParam |= MK_SHIFT;
            if (stateMask & KIT::ALT) wParam |= internal::win32::messages::MK_ALT_KEY;
            if (stateMask & KIT::BUTTON1) wParam |= MK_LBUTTON;
            if (stateMask & KIT::BUTTON2) wParam |= MK_MBUTTON;
            if (stateMask & KIT::BUTTON3) wParam |= MK_RBUTTON;
            if (stateMask & KIT::BUTTON4) wParam |= MK_XBUTTON1;
            if (stateMask & KIT::BUTTON5) wParam |= MK_XBUTTON2;
            SendMessageW(handle, WM_LBUTTONUP, wParam, MAKELPARAM(x, y));
            rethrowPending();
        }
        return false;
    }
    // A drag was detected, so the drag event is sent with the original button, mask and position,
    // and its result becomes the return value.
    return sendDragEventWithState(button, stateMask, x, y);
}

// ---- Tool tip ------------------------------------------------------------------------------------

std::string Control::getToolTipText() {
    checkWidget();
    return toolTipText;
}

void Control::setToolTipText(std::string_view text) {
    checkWidget();
    // The text is stored before it is applied, so getToolTipText returns it even when there is no
    // shell or handle yet to show it.
    toolTipText = std::string(text);
    applyToolTipText(getShell(), text);
}

// The shell's tool-tip window registers the control's window and asks for
// the text when it shows (TTN_GETDISPINFO); an empty text removes the tool.
void Control::applyToolTipText(Shell* shell, std::string_view text) {
    if (!shell || !handle) return;
    const std::string value(text);
    // An empty text passes null, which removes the tool. Otherwise the pointer refers to a local
    // copy that exists only for the duration of this call.
    shell->setToolTipText(handle, value.empty() ? nullptr : &value);
}

// ---- Coordinates and monitor ---------------------------------------------------------------------

Point Control::toControl(int x, int y) {
    checkWidget();
    POINT pt{x, y};
    // Converts screen coordinates to this control's client coordinates. toDisplay below does the
    // reverse with ClientToScreen.
    ScreenToClient(handle, &pt);
    return Point(pt.x, pt.y);
}

Point Control::toDisplay(int x, int y) {
    checkWidget();
    POINT pt{x, y};
    ClientToScreen(handle, &pt);
    return Point(pt.x, pt.y);
}

Point Control::toControlPoint(const Point* point) {
    checkWidget();
    if (!point) error(KIT::ERROR_ARGUMENT_NULL);
    return toControl(point->x, point->y);
}

Point Control::toDisplayPoint(const Point* point) {
    checkWidget();
    if (!point) error(KIT::ERROR_ARGUMENT_NULL);
    return toDisplay(point->x, point->y);
}

void Control::mapEvent(HWND hwnd, Event* event) {
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
    // Coordinates already in this control's window need no change. Otherwise the point moves from
    // hwnd's client space into this control's.
    if (hwnd == handle) return;
    POINT pt{event->x, event->y};
    MapWindowPoints(hwnd, handle, &pt, 1);
    event->x = pt.x;
    event->y = pt.y;
}

bool Control::isPointerInside() {
    RECT rect{};
    // If either the client rectangle or the cursor position cannot be read, the pointer is
    // reported as outside.
    if (!GetClientRect(handle, &rect)) return false;
    // The rectangle's two corners are converted to screen coordinates as a pair of POINTs.
    // PtInRect then counts the left and top edges as inside, but not the right and bottom.
    MapWindowPoints(handle, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    POINT pt{};
    if (!GetCursorPos(&pt)) return false;
    return PtInRect(&rect, pt) != 0;
}

Ref<Monitor> Control::getMonitor() {
    checkWidget();
    // Older Windows versions get the display's primary monitor. Newer ones get the monitor nearest
    // the window, even when the window lies on no monitor.
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) return display->getPrimaryMonitor();
    return Monitor::fromHandle(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST));
}

// ---- Printing --------------------------------------------------------------------------------------

bool Control::print(graphics::GC* gc) {
    checkWidget();
    if (!gc) error(KIT::ERROR_ARGUMENT_NULL);
    if (gc->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Before version 5.1 this returns false without drawing. The GC checks above run first, so a
    // null or disposed GC is an error on every version.
    if (OS::WIN32_VERSION < OS::makeVersion(5, 1)) return false;
    HWND top = topHandle();
    const bool hidden = !(GetWindowLongPtrW(top, GWL_STYLE) & WS_VISIBLE);
    // A hidden window does not draw unless drawing is switched on around it.
    if (hidden) DefWindowProcW(top, WM_SETREDRAW, 1, 0);
    printWidget(top, gc);
    // Redraw is switched off again only when it was forced on, so a visible window keeps its
    // redraw state.
    if (hidden) DefWindowProcW(top, WM_SETREDRAW, 0, 0);
    rethrowPending();
    return true;
}

void Control::printWidget(HWND hwnd, graphics::GC* gc) {
    if (!gc) error(KIT::ERROR_ARGUMENT_NULL);
    // PrintWindow is called through an optional function pointer and is skipped when that pointer
    // is empty. Its result is ignored.
    if (OS::PrintWindow) OS::PrintWindow(hwnd, gc->handle, 0);
}

// ---- Capture, clipboard, helpers ---------------------------------------------------------------------

void Control::setCapture(bool capture) {
    checkWidget();
    if (capture) {
        SetCapture(handle);
    } else if (GetCapture() == handle) {
        ReleaseCapture();
    }
}

std::string Control::getClipboardText() {
    OpenClipboardGuard clipboard;
    // Each failure (no clipboard, no Unicode text or a failed lock) gives an empty string.
    if (!clipboard) return "";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return "";
    GlobalLockGuard<const wchar_t> text(data);
    if (!text) return "";
    // Another program put the data there: bound the text by the block's
    // real size, whether or not it ends in a zero.
    const size_t capacity = GlobalSize(data) / sizeof(wchar_t);
    // A 10-byte block holds 5 wchar_t. With no zero among them the length is 5; with a zero at
    // index 3 it is 3.
    const size_t length = wcsnlen(text.get(), capacity);
    return OS::fromWide(text.get(), static_cast<int>(length));
}

std::vector<Ref<Control>> Control::getPath() {
    std::vector<Ref<Control>> path;
    Shell* shell = getShell();
    // Each control that lineage yields before the shell is inserted at the front, which reverses
    // the order the walk produces. The walk stops at the shell, which is left out.
    for (Control* c : lineage(this)) {
        if (c == static_cast<Control*>(shell)) break;
        path.insert(path.begin(), Ref<Control>(c));
    }
    return path;
}

// Shell sort into descending order, with gaps halving from length/2. A pair a gap apart is swapped
// when the earlier value is not larger. Example {1,3,2}: with gap 1, i=1 swaps to {3,1,2}; i=2
// swaps to {3,2,1}, then 3<=2 fails and breaks. Equal values are also swapped.
void Control::sort(std::vector<int>& items) {
    const int length = static_cast<int>(items.size());
    for (int gap = length / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < length; i++) {
            for (int j = i - gap; j >= 0; j -= gap) {
                if (items[j] <= items[j + gap]) {
                    std::swap(items[j], items[j + gap]);
                } else {
                    break;
                }
            }
        }
    }
}

}  // namespace kit::widgets
