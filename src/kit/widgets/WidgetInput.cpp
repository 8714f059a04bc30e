// Key, mouse, focus and paint messages, shared by every widget.
//
// Key translation spans several messages: WM_KEYDOWN records the key in the
// display's key record, and a character key is reported from the WM_CHAR
// that TranslateMessage makes of it, so that every key press gives exactly
// one KeyDown with both its key code and its character. Keys that give no
// character (arrows, function keys, Ctrl with a key the layout does not map)
// are reported from WM_KEYDOWN itself.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "kit/KIT.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Keys.h"
#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/MouseButtons.h"
#include "kit/widgets/Widget.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kit::internal::win32::UniqueRegion;
using kit::internal::win32::WindowDC;
namespace keys = kit::internal::win32::keys;

namespace {

bool keyDown(int vk) { return GetKeyState(vk) < 0; }

int lowerChar(int ch) {
    return static_cast<int>(
               reinterpret_cast<uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(ch & 0xFFFF))))) &
           0xFFFF;
}

using internal::win32::keys::isModifierOrLock;

void resetKeyRecord(Display* d) {
    d->lastKey = 0;
    d->lastChar = 0;
    d->lastKeyDead = d->lastCharNul = d->lastKeyVirtual = false;
}

int buttonMask(int button) {
    switch (button) {
    case mouse::LEFT: return KIT::BUTTON1;
    case mouse::MIDDLE: return KIT::BUTTON2;
    case mouse::RIGHT: return KIT::BUTTON3;
    case mouse::BACK: return KIT::BUTTON4;
    case mouse::FORWARD: return KIT::BUTTON5;
    default: return 0;
    }
}

constexpr UINT kPeekInput = PM_NOYIELD | PM_QS_INPUT | PM_QS_POSTMESSAGE;

}  // namespace

// ---- Event builders -------------------------------------------------------------------------

bool Widget::setInputState(Event* event, EventType type) {
    // One read of the thread's key states for all of them: under Wine each
    // GetKeyState is a round trip to the window server, six or eight per event.
    BYTE keyboard[256] = {};
    if (!GetKeyboardState(keyboard)) std::fill(std::begin(keyboard), std::end(keyboard), BYTE{0});
    const auto down = [&keyboard](int vk) { return (keyboard[vk] & 0x80) != 0; };
    if (down(VK_MENU)) event->stateMask |= KIT::ALT;
    if (down(VK_SHIFT)) event->stateMask |= KIT::SHIFT;
    if (down(VK_CONTROL)) event->stateMask |= KIT::CTRL;
    if (down(VK_LBUTTON)) event->stateMask |= KIT::BUTTON1;
    if (down(VK_MBUTTON)) event->stateMask |= KIT::BUTTON2;
    if (down(VK_RBUTTON)) event->stateMask |= KIT::BUTTON3;
    // The extra buttons read as down on some systems that have none, so
    // they count only once one was really pressed.
    if (display && display->extraButtonsSeen) {
        if (down(VK_XBUTTON1)) event->stateMask |= KIT::BUTTON4;
        if (down(VK_XBUTTON2)) event->stateMask |= KIT::BUTTON5;
    }
    // The mask tells the state before the event.
    switch (type) {
    case KIT::MouseDown:
    case KIT::MouseDoubleClick: event->stateMask &= ~buttonMask(event->button); break;
    case KIT::MouseUp: event->stateMask |= buttonMask(event->button); break;
    case KIT::KeyDown:
    case KIT::Traverse:
        if (event->keyCode == KIT::ALT || event->keyCode == KIT::SHIFT || event->keyCode == KIT::CTRL)
            event->stateMask &= ~event->keyCode;
        break;
    case KIT::KeyUp:
        if (event->keyCode == KIT::ALT || event->keyCode == KIT::SHIFT || event->keyCode == KIT::CTRL)
            event->stateMask |= event->keyCode;
        break;
    default: break;
    }
    return true;
}

bool Widget::setKeyState(Event* event, EventType type, WPARAM, LPARAM lParam) {
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
    Display* d = display;
    // Ctrl+Backspace and Ctrl+Enter come as DEL and LF: report BS and CR.
    if (d->lastChar == keys::CHAR_DELETE && d->lastKey == VK_BACK) d->lastChar = VK_BACK;
    if (d->lastChar == keys::CHAR_LINE_FEED && d->lastKey == VK_RETURN) d->lastChar = VK_RETURN;
    if (d->lastKey == VK_RETURN && d->lastChar == VK_RETURN && keys::has(lParam, keys::EXTENDED))
        d->lastKey = KIT::KEYPAD_CR;
    if (d->lastKeyVirtual) {
        if (d->lastKey == VK_DELETE) d->lastChar = keys::CHAR_DELETE;
        if (d->lastKey == VK_CANCEL) d->lastChar = 0;
        event->keyCode = Display::translateKey(d->lastKey);
    } else {
        event->keyCode = d->lastKey;
    }
    if (d->lastChar != 0 || d->lastCharNul)
        event->character = static_cast<char16_t>(Display::mbcsToWcsChar(d->lastChar & 0xFFFF));
    if (event->keyCode == 0 && event->character == 0 && !d->lastCharNul) return false;
    return setInputState(event, type);
}

bool Widget::sendKeyEvent(EventType type, int msg, WPARAM wParam, LPARAM lParam) {
    auto event = make<Event>();
    if (!setKeyState(event.get(), type, wParam, lParam)) return true;
    return sendKeyEventRecord(type, msg, wParam, lParam, event.get());
}

bool Widget::sendKeyEventRecord(EventType type, int, WPARAM, LPARAM, Event* event) {
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
    const auto alive = keepAlive(this);  // key listeners may dispose the widget
    sendEventRecord(type, Ref<Event>(event));
    if (isDisposed()) return false;
    return event->doit;
}

bool Widget::sendMouseEvent(EventType type, int button, HWND hwnd, int msg, WPARAM wParam, LPARAM lParam) {
    int count = display->getClickCount(type, button, hwnd, lParam);
    return sendMouseEventDetailed(type, button, count, 0, false, hwnd, msg, wParam, lParam);
}

bool Widget::sendMouseEventDetailed(EventType type, int button, int count, int detail, bool send, HWND hwnd, int,
                                    WPARAM, LPARAM lParam) {
    if (!hooks(type) && !filters(type)) return true;
    auto event = make<Event>();
    event->button = button;
    event->detail = detail;
    event->count = count;
    event->x = OS::getSignedLowWord(lParam);
    event->y = OS::getSignedHighWord(lParam);
    setInputState(event.get(), type);
    mapEvent(hwnd, event.get());
    if (send) {
        const auto alive = keepAlive(this);  // mouse listeners may dispose the widget
        sendEventRecord(type, event);
        if (isDisposed()) return false;
    } else {
        postEventRecord(type, event);
    }
    return event->doit;
}

Ref<graphics::GC> Widget::createGC(Ref<graphics::GCData>) { return nullptr; }

// ---- Keys -----------------------------------------------------------------------------------------

Result Widget::wmKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Display* d = display;
    // Holding a modifier or lock key repeats nothing.
    if (isModifierOrLock(wParam) && keys::has(lParam, keys::REPEAT)) return std::nullopt;
    resetKeyRecord(d);
    UINT mapKey = (wParam >= '0' && wParam <= '9') ? static_cast<UINT>(wParam)
                                                   : MapVirtualKeyW(static_cast<UINT>(wParam), MAPVK_VK_TO_CHAR);
    if (keys::isDeadKey(mapKey)) return std::nullopt;
    // The letter that follows a dead key reports the composed character.
    MSG peek{};
    if (PeekMessageW(&peek, hwnd, WM_DEADCHAR, WM_DEADCHAR, PM_NOREMOVE | kPeekInput)) {
        d->lastKeyDead = true;
        d->lastKeyVirtual = mapKey == 0;
        d->lastKey = d->lastKeyVirtual ? static_cast<int>(wParam) : static_cast<int>(mapKey);
        return std::nullopt;
    }
    // The peek may have run sent messages.
    if (isDisposed()) return OS::ONE;
    const int key = static_cast<int>(wParam);
    d->lastKeyVirtual = mapKey == 0 || d->numpadKey(key) != 0;
    if (d->lastKeyVirtual) {
        d->lastKey = key;
        if (key == VK_DELETE) d->lastChar = keys::CHAR_DELETE;
        if (key >= VK_NUMPAD0 && key <= VK_DIVIDE) {
            // With Num Lock on, the WM_CHAR that follows reports the key.
            if (d->asciiKey(d->lastKey) != 0) return std::nullopt;
            d->lastChar = d->numpadKey(d->lastKey);
        }
    } else {
        d->lastKey = lowerChar(static_cast<int>(mapKey));
        if (key == VK_CANCEL) d->lastKeyVirtual = true;
        int ascii = d->asciiKey(key);
        if (ascii != 0 && (ascii == ' ' || ascii != key || key == VK_CANCEL)) return std::nullopt;
        // Plain and shifted characters come with WM_CHAR.
        if (!keyDown(VK_CONTROL)) return std::nullopt;
        if (keyDown(VK_SHIFT)) {
            d->lastChar = d->shiftedKey(key);
            if (d->lastChar == 0) d->lastChar = static_cast<int>(mapKey);
        } else {
            d->lastChar = lowerChar(static_cast<int>(mapKey));
        }
        if (d->lastChar == '@') return std::nullopt;
        d->lastChar = d->controlKey(d->lastChar);
    }
    if (!sendKeyEvent(KIT::KeyDown, WM_KEYDOWN, wParam, lParam)) return OS::ONE;
    return std::nullopt;
}

Result Widget::wmChar(HWND, WPARAM wParam, LPARAM lParam) {
    Display* d = display;
    d->lastChar = static_cast<int>(wParam);
    d->lastCharNul = wParam == 0;
    if (!sendKeyEvent(KIT::KeyDown, WM_CHAR, wParam, lParam)) return OS::ONE;
    return std::nullopt;
}

Result Widget::wmKeyUp(HWND, WPARAM wParam, LPARAM lParam) {
    Display* d = display;
    if (!hooks(KIT::KeyUp) && !filters(KIT::KeyUp)) {
        resetKeyRecord(d);
        return std::nullopt;
    }
    UINT mapKey = MapVirtualKeyW(static_cast<UINT>(wParam), MAPVK_VK_TO_CHAR);
    if (keys::isDeadKey(mapKey)) return std::nullopt;
    if (d->lastKeyDead) return std::nullopt;
    const int key = static_cast<int>(wParam);
    d->lastKeyVirtual = mapKey == 0 || d->numpadKey(key) != 0;
    if (d->lastKeyVirtual) {
        d->lastKey = key;
    } else {
        if (key == VK_CANCEL) d->lastKeyVirtual = true;
        // A key whose press was not seen here reports no release.
        if (d->lastKey == 0) {
            d->lastChar = 0;
            d->lastKeyDead = d->lastCharNul = false;
            return std::nullopt;
        }
    }
    Result result;
    if (!sendKeyEvent(KIT::KeyUp, WM_KEYUP, wParam, lParam)) result = OS::ONE;
    resetKeyRecord(d);
    return result;
}

Result Widget::wmSysKeyUp(HWND hwnd, WPARAM wParam, LPARAM lParam) { return wmKeyUp(hwnd, wParam, lParam); }

Result Widget::wmSysKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Display* d = display;
    if (wParam != VK_F10 && !keys::has(lParam, keys::ALT_DOWN)) return std::nullopt;
    if (wParam == VK_F4) {
        // Alt+F4 closes a window that has a system menu: leave it to Windows.
        HWND top = hwnd;
        for (HWND parent; !GetWindow(top, GW_OWNER) && (parent = GetParent(top));) top = parent;
        if (GetWindowLongPtrW(top, GWL_STYLE) & WS_SYSMENU) return std::nullopt;
    }
    if (isModifierOrLock(wParam) && keys::has(lParam, keys::REPEAT)) return std::nullopt;
    resetKeyRecord(d);
    UINT mapKey = MapVirtualKeyW(static_cast<UINT>(wParam), MAPVK_VK_TO_CHAR);
    const int key = static_cast<int>(wParam);
    d->lastKeyVirtual = mapKey == 0 || d->numpadKey(key) != 0;
    if (d->lastKeyVirtual) {
        d->lastKey = key;
        if (key == VK_DELETE) d->lastChar = keys::CHAR_DELETE;
        if (key >= VK_NUMPAD0 && key <= VK_DIVIDE) {
            switch (key) {
            case VK_MULTIPLY:
            case VK_ADD:
            case VK_SUBTRACT:
            case VK_DECIMAL:
            case VK_DIVIDE: return std::nullopt;  // a WM_SYSCHAR follows
            default: d->lastChar = d->numpadKey(d->lastKey);
            }
        }
    } else {
        d->lastKey = lowerChar(static_cast<int>(mapKey));
        if (OS::IsWinNT) return std::nullopt;  // WM_SYSCHAR reports it
        if (key != VK_RETURN) return std::nullopt;
        d->lastChar = VK_RETURN;
    }
    if (!sendKeyEvent(KIT::KeyDown, WM_SYSKEYDOWN, wParam, lParam)) return OS::ONE;
    return std::nullopt;
}

Result Widget::wmSysChar(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Display* d = display;
    d->lastChar = static_cast<int>(wParam);
    d->lastCharNul = wParam == 0;
    if (!hooks(KIT::KeyDown) && !filters(KIT::KeyDown)) return std::nullopt;
    // The menu bar sees the key first; one that does not know it answers
    // WM_MENUCHAR, whose handler clears the flag.
    const bool saved = d->menuMnemonicHit;
    d->menuMnemonicHit = true;
    const auto alive = keepAlive(this);  // the menu bar's mnemonics and key listeners may dispose it
    LRESULT result = callWindowProc(hwnd, WM_SYSCHAR, wParam, lParam);
    bool consumed = false;
    if (!d->menuMnemonicHit) {
        consumed = !sendKeyEvent(KIT::KeyDown, WM_SYSCHAR, wParam, lParam);
    } else {
        consumed = true;
    }
    d->menuMnemonicHit = saved;
    return consumed ? OS::ONE : resultOf(result);
}

Result Widget::wmIMEChar(HWND, WPARAM wParam, LPARAM lParam) {
    Display* d = display;
    d->lastKey = 0;
    d->lastChar = static_cast<int>(wParam);
    d->lastKeyDead = d->lastCharNul = d->lastKeyVirtual = false;
    // The default processing never runs, so Windows does not turn the
    // character into WM_CHAR messages as well.
    if (!sendKeyEvent(KIT::KeyDown, WM_IME_CHAR, wParam, lParam)) return OS::ONE;
    sendKeyEvent(KIT::KeyUp, WM_IME_CHAR, wParam, lParam);
    d->lastKey = d->lastChar = 0;
    return OS::ONE;
}

// ---- Mouse buttons ------------------------------------------------------------------------------------

void Widget::captureAfterDown(HWND hwnd) {
    if (display && !display->captureChanged && !isDisposed() && GetCapture() != hwnd) SetCapture(hwnd);
}

Result Widget::buttonDown(int button, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // MouseDown listeners may dispose the widget
    display->captureChanged = false;
    Result result = sendMouseEvent(KIT::MouseDown, button, hwnd, static_cast<int>(msg), wParam, lParam)
                        ? resultOf(callWindowProc(hwnd, msg, wParam, lParam))
                        : OS::ZERO;
    captureAfterDown(hwnd);
    return result;
}

Result Widget::buttonDoubleClick(int button, HWND hwnd, UINT downMsg, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // mouse listeners may dispose the widget
    display->captureChanged = false;
    sendMouseEvent(KIT::MouseDown, button, hwnd, static_cast<int>(downMsg), wParam, lParam);
    Result result = sendMouseEvent(KIT::MouseDoubleClick, button, hwnd, static_cast<int>(msg), wParam, lParam)
                        ? resultOf(callWindowProc(hwnd, msg, wParam, lParam))
                        : OS::ZERO;
    captureAfterDown(hwnd);
    return result;
}

Result Widget::buttonUp(int button, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // MouseUp listeners may dispose the widget
    Display* d = display;
    Result result;
    if (sendMouseEvent(KIT::MouseUp, button, hwnd, static_cast<int>(msg), wParam, lParam)) {
        result = resultOf(callWindowProc(hwnd, msg, wParam, lParam));
    } else {
        // Windows still turns the right button's release into WM_CONTEXTMENU.
        if (msg == WM_RBUTTONUP) DefWindowProcW(hwnd, msg, wParam, lParam);
        result = OS::ZERO;
    }
    WPARAM buttons = MK_LBUTTON | MK_MBUTTON | MK_RBUTTON;
    if (d && d->extraButtonsSeen) buttons |= MK_XBUTTON1 | MK_XBUTTON2;
    if ((wParam & buttons) == 0 && GetCapture() == hwnd) ReleaseCapture();
    return result;
}

Result Widget::wmLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // drag detection and MouseDown listeners may dispose it
    Display* d = display;
    int x = OS::getSignedLowWord(lParam), y = OS::getSignedHighWord(lParam);
    int count = d->getClickCount(KIT::MouseDown, 1, hwnd, lParam);
    bool dragging = false, mouseDown = true, detected = false;
    bool detect = false, consume = false;
    if (count == 1 && (state & DRAG_DETECT_ON) && hooks(KIT::DragDetect)) {
        detected = true;
        // A modal loop: it returns once the pointer moved far enough or the
        // button came up.
        dragging = dragDetect(hwnd, x, y, true, &detect, &consume);
        if (isDisposed()) return OS::ZERO;
        mouseDown = keyDown(VK_LBUTTON);
    }
    d->captureChanged = false;
    bool ok =
        sendMouseEventDetailed(KIT::MouseDown, mouse::LEFT, count, 0, false, hwnd, WM_LBUTTONDOWN, wParam, lParam);
    Result result = ok && !consume ? resultOf(callWindowProc(hwnd, WM_LBUTTONDOWN, wParam, lParam)) : OS::ZERO;
    if (mouseDown) captureAfterDown(hwnd);
    if (dragging) {
        sendDragEvent(mouse::LEFT, x, y);
    } else if (detected && detect && !keyDown(VK_ESCAPE)) {
        // The detection loop swallowed the release: deliver it.
        SendMessageW(hwnd, WM_LBUTTONUP, wParam, lParam);
    }
    return result;
}

Result Widget::wmLButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonUp(mouse::LEFT, hwnd, WM_LBUTTONUP, wParam, lParam);
}
Result Widget::wmLButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonDoubleClick(mouse::LEFT, hwnd, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, wParam, lParam);
}
Result Widget::wmMButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonDown(mouse::MIDDLE, hwnd, WM_MBUTTONDOWN, wParam, lParam);
}
Result Widget::wmMButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonUp(mouse::MIDDLE, hwnd, WM_MBUTTONUP, wParam, lParam);
}
Result Widget::wmMButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonDoubleClick(mouse::MIDDLE, hwnd, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, wParam, lParam);
}
Result Widget::wmRButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonDown(mouse::RIGHT, hwnd, WM_RBUTTONDOWN, wParam, lParam);
}
Result Widget::wmRButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonUp(mouse::RIGHT, hwnd, WM_RBUTTONUP, wParam, lParam);
}
Result Widget::wmRButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return buttonDoubleClick(mouse::RIGHT, hwnd, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, wParam, lParam);
}
Result Widget::wmXButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    display->extraButtonsSeen = true;
    int button = OS::getHighWord(static_cast<intptr_t>(wParam)) == XBUTTON1 ? mouse::BACK : mouse::FORWARD;
    return buttonDown(button, hwnd, WM_XBUTTONDOWN, wParam, lParam);
}
Result Widget::wmXButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    int button = OS::getHighWord(static_cast<intptr_t>(wParam)) == XBUTTON1 ? mouse::BACK : mouse::FORWARD;
    return buttonUp(button, hwnd, WM_XBUTTONUP, wParam, lParam);
}
Result Widget::wmXButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    int button = OS::getHighWord(static_cast<intptr_t>(wParam)) == XBUTTON1 ? mouse::BACK : mouse::FORWARD;
    return buttonDoubleClick(button, hwnd, WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, wParam, lParam);
}

// ---- Pointer movement and the wheel ---------------------------------------------------------------------

Result Widget::wmMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // enter and move listeners may dispose the widget
    Display* d = display;
    Result result;
    const int pos = static_cast<int>(GetMessagePos());
    // The same screen point again reports nothing.
    if (pos != d->lastMousePos || d->captureChanged) {
        const bool enter = hooks(KIT::MouseEnter) || filters(KIT::MouseEnter);
        const bool track = (state & WANTS_MOUSE_TRACKING) || enter || hooks(KIT::MouseExit) ||
                           filters(KIT::MouseExit) || hooks(KIT::MouseHover) || filters(KIT::MouseHover);
        if (track) {
            TRACKMOUSEEVENT tme{};
            tme.cbSize = sizeof(tme);
            tme.dwFlags = TME_QUERY;
            tme.hwndTrack = hwnd;
            TrackMouseEvent(&tme);
            // Wine answers the query with the tracking of the window the
            // pointer came from until a call replaces it: that is no tracking
            // of this window.
            if (tme.dwFlags == 0 || tme.hwndTrack != hwnd) {
                tme.cbSize = sizeof(tme);
                tme.dwFlags = TME_LEAVE | TME_HOVER;
                tme.hwndTrack = hwnd;
                tme.dwHoverTime = HOVER_DEFAULT;
                TrackMouseEvent(&tme);
                if (enter) {
                    // The exit of the control the pointer left comes first.
                    MSG msg{};
                    while (PeekMessageW(&msg, nullptr, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE | kPeekInput)) {
                        TranslateMessage(&msg);
                        DispatchMessageW(&msg);
                    }
                    if (isDisposed()) return std::nullopt;
                    sendMouseEvent(KIT::MouseEnter, mouse::NONE, hwnd, WM_MOUSEMOVE, wParam, lParam);
                }
            } else {
                tme.cbSize = sizeof(tme);
                // Leave asked again: Wine replaces the tracking a call names,
                // and hover alone would end the exit's.
                tme.dwFlags = TME_LEAVE | TME_HOVER;
                tme.hwndTrack = hwnd;
                tme.dwHoverTime = HOVER_DEFAULT;
                TrackMouseEvent(&tme);
            }
        }
        if (pos != d->lastMousePos) {
            d->lastMousePos = pos;
            if (!sendMouseEvent(KIT::MouseMove, mouse::NONE, hwnd, WM_MOUSEMOVE, wParam, lParam)) result = OS::ZERO;
        }
    }
    d->captureChanged = false;
    return result;
}

Result Widget::wmMouseHover(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (!sendMouseEvent(KIT::MouseHover, mouse::NONE, hwnd, WM_MOUSEHOVER, wParam, lParam)) return OS::ZERO;
    return std::nullopt;
}

Result Widget::wmMouseLeave(HWND hwnd, WPARAM wParam, LPARAM) {
    if (!hooks(KIT::MouseExit) && !filters(KIT::MouseExit)) return std::nullopt;
    // The message carries no point: take where the pointer was.
    DWORD pos = GetMessagePos();
    POINT pt{OS::getSignedLowWord(static_cast<intptr_t>(pos)), OS::getSignedHighWord(static_cast<intptr_t>(pos))};
    ScreenToClient(hwnd, &pt);
    LPARAM point = OS::makeLParam(pt.x, pt.y);
    if (!sendMouseEvent(KIT::MouseExit, mouse::NONE, hwnd, WM_MOUSELEAVE, wParam, point)) return OS::ZERO;
    return std::nullopt;
}

Result Widget::wmMouseWheel(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Display* d = display;
    // In 64 bits: the lines per notch are a user setting of any size.
    int64_t delta = OS::getWheelDelta(wParam);
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int detail;
    if (lines == WHEEL_PAGESCROLL) {
        detail = KIT::SCROLL_PAGE;
    } else {
        detail = KIT::SCROLL_LINE;
        delta *= lines;
    }
    // Deltas below one notch add up across messages in the same direction.
    if ((delta < 0) == (d->wheelRemainder < 0)) delta += d->wheelRemainder;
    d->wheelRemainder = static_cast<int>(delta % WHEEL_DELTA);
    const int count = kithelper::clampToInt(delta / WHEEL_DELTA);
    if (!hooks(KIT::MouseWheel) && !filters(KIT::MouseWheel)) return std::nullopt;
    POINT pt{OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam)};
    ScreenToClient(hwnd, &pt);
    LPARAM point = OS::makeLParam(pt.x, pt.y);
    if (!sendMouseEventDetailed(KIT::MouseWheel, mouse::NONE, count, detail, true, hwnd, WM_MOUSEWHEEL, wParam, point))
        return OS::ZERO;
    return std::nullopt;
}

Result Widget::wmCaptureChanged(HWND, WPARAM, LPARAM) {
    display->captureChanged = true;
    return std::nullopt;
}

// ---- Focus and context menu ----------------------------------------------------------------------------------

Result Widget::wmSetFocus(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // FocusIn listeners may dispose the widget
    LRESULT code = callWindowProc(hwnd, WM_SETFOCUS, wParam, lParam);
    sendFocusEvent(KIT::FocusIn);
    if (isDisposed() || code == 0) return OS::ZERO;
    return resultOf(code);
}

Result Widget::wmKillFocus(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // FocusOut listeners may dispose the widget
    display->wheelRemainder = 0;
    LRESULT code = callWindowProc(hwnd, WM_KILLFOCUS, wParam, lParam);
    sendFocusEvent(KIT::FocusOut);
    if (isDisposed() || code == 0) return OS::ZERO;
    return resultOf(code);
}

Result Widget::wmContextMenu(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (reinterpret_cast<HWND>(wParam) != hwnd) return std::nullopt;
    int x, y;
    if (lParam == -1) {
        // The keyboard asked (Shift+F10 or the menu key).
        DWORD pos = GetMessagePos();
        x = OS::getSignedLowWord(static_cast<intptr_t>(pos));
        y = OS::getSignedHighWord(static_cast<intptr_t>(pos));
    } else {
        x = OS::getSignedLowWord(lParam);
        y = OS::getSignedHighWord(lParam);
        POINT pt{x, y};
        ScreenToClient(hwnd, &pt);
        RECT rect{};
        GetClientRect(hwnd, &rect);
        // The frame keeps its own menu.
        if (!PtInRect(&rect, pt)) return std::nullopt;
    }
    return showMenu(x, y) ? OS::ZERO : std::nullopt;
}

// ---- Painting ---------------------------------------------------------------------------------------------------

Result Widget::wmPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (!hooks(KIT::Paint) && !filters(KIT::Paint)) return std::nullopt;
    const auto alive = keepAlive(this);  // Paint listeners may dispose the widget
    // Taken before the native painting validates the window.
    UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
    GetUpdateRgn(hwnd, rgn.get(), FALSE);
    LRESULT result = callWindowProc(hwnd, WM_PAINT, wParam, lParam);
    if (isDisposed()) return resultOf(result);
    auto data = make<graphics::GCData>();
    data->windowHandle = hwnd;
    Ref<graphics::GC> gc = createGC(data);
    if (gc) {
        HideCaret(hwnd);
        RECT rect{};
        GetRgnBox(rgn.get(), &rect);
        int width = rect.right - rect.left, height = rect.bottom - rect.top;
        if (width != 0 && height != 0) {
            // Listeners cannot draw outside the update region, even with
            // clipping of their own.
            SelectClipRgn(gc->handle, rgn.get());
            SetMetaRgn(gc->handle);
            auto event = make<Event>();
            event->gc = gc.get();
            event->x = rect.left;
            event->y = rect.top;
            event->width = width;
            event->height = height;
            sendEventRecord(KIT::Paint, event);
            event->gc = nullptr;
        }
        if (!isDisposed()) {
            gc->dispose();
        } else {
            // A listener disposed the widget: the context can no longer hand
            // its device context back through the widget, so do it here.
            HDC hdc = gc->handle;
            try {
                gc->dispose();
            } catch (const kithelper::Exception&) {
                const WindowDC orphan = WindowDC::adopt(hwnd, hdc);  // released as this block ends
            }
        }
        ShowCaret(hwnd);
    }
    return resultOf(result);
}

Result Widget::wmPrint(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (!(lParam & PRF_NONCLIENT)) return std::nullopt;
    if (OS::COMCTL32_MAJOR < 6 || !OS::IsAppThemed || !OS::IsAppThemed() || !OS::DrawThemeBackground)
        return std::nullopt;
    if (!(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return std::nullopt;
    LRESULT code = callWindowProc(hwnd, WM_PRINT, wParam, lParam);
    // Repaint the border with the theme of a text field.
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    auto hdc = reinterpret_cast<HDC>(wParam);
    int border = GetSystemMetrics(SM_CXEDGE);
    ExcludeClipRect(hdc, border, border, rect.right - border, rect.bottom - border);
    if (HTHEME theme = display->getEditTheme())
        OS::DrawThemeBackground(theme, hdc, 1 /* EP_EDITTEXT */, 1 /* ETS_NORMAL */, &rect, nullptr);
    return resultOf(code);
}

Result Widget::wmNCPaint(HWND, WPARAM, LPARAM) { return std::nullopt; }

}  // namespace kit::widgets
