// The display's share of input: the key table, character lookups through the
// keyboard layout, click counting, synthetic input, the cursor, the modal
// dialog, and coordinate mapping and monitors.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/internal/win32/Keys.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Monitor.h"
#include "kit/widgets/MouseButtons.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using kit::internal::win32::OS;
using kithelper::NativeGuard;

namespace {

// Searched from the first row: a virtual key in several rows translates by
// its first row, and a toolkit code untranslates by its first row.
constexpr int kKeyTable[][2] = {
    {VK_MENU, KIT::ALT},
    {VK_SHIFT, KIT::SHIFT},
    {VK_CONTROL, KIT::CTRL},
    {VK_UP, KIT::ARROW_UP},
    {VK_DOWN, KIT::ARROW_DOWN},
    {VK_LEFT, KIT::ARROW_LEFT},
    {VK_RIGHT, KIT::ARROW_RIGHT},
    {VK_PRIOR, KIT::PAGE_UP},
    {VK_NEXT, KIT::PAGE_DOWN},
    {VK_HOME, KIT::HOME},
    {VK_END, KIT::END},
    {VK_INSERT, KIT::INSERT},
    {VK_BACK, KIT::BS},
    {VK_RETURN, KIT::CR},
    {VK_DELETE, KIT::DEL},
    {VK_ESCAPE, KIT::ESC},
    {VK_RETURN, KIT::LF},
    {VK_TAB, KIT::TAB},
    {VK_F1, KIT::F1},
    {VK_F2, KIT::F2},
    {VK_F3, KIT::F3},
    {VK_F4, KIT::F4},
    {VK_F5, KIT::F5},
    {VK_F6, KIT::F6},
    {VK_F7, KIT::F7},
    {VK_F8, KIT::F8},
    {VK_F9, KIT::F9},
    {VK_F10, KIT::F10},
    {VK_F11, KIT::F11},
    {VK_F12, KIT::F12},
    {VK_F13, KIT::F13},
    {VK_F14, KIT::F14},
    {VK_F15, KIT::F15},
    {VK_MULTIPLY, KIT::KEYPAD_MULTIPLY},
    {VK_ADD, KIT::KEYPAD_ADD},
    {VK_RETURN, KIT::KEYPAD_CR},
    {VK_SUBTRACT, KIT::KEYPAD_SUBTRACT},
    {VK_DECIMAL, KIT::KEYPAD_DECIMAL},
    {VK_DIVIDE, KIT::KEYPAD_DIVIDE},
    {VK_NUMPAD0, KIT::KEYPAD_0},
    {VK_NUMPAD1, KIT::KEYPAD_1},
    {VK_NUMPAD2, KIT::KEYPAD_2},
    {VK_NUMPAD3, KIT::KEYPAD_3},
    {VK_NUMPAD4, KIT::KEYPAD_4},
    {VK_NUMPAD5, KIT::KEYPAD_5},
    {VK_NUMPAD6, KIT::KEYPAD_6},
    {VK_NUMPAD7, KIT::KEYPAD_7},
    {VK_NUMPAD8, KIT::KEYPAD_8},
    {VK_NUMPAD9, KIT::KEYPAD_9},
    {VK_CAPITAL, KIT::CAPS_LOCK},
    {VK_NUMLOCK, KIT::NUM_LOCK},
    {VK_SCROLL, KIT::SCROLL_LOCK},
    {VK_PAUSE, KIT::PAUSE},
    {VK_CANCEL, KIT::BREAK},
    {VK_SNAPSHOT, KIT::PRINT_SCREEN},
};
// Any row added to or removed from the table must be counted here too.
static_assert(std::size(kKeyTable) == 55);

// One character through the keyboard layout; 0 unless exactly one comes out.
int toUnicode(int key, const BYTE* keyboard) {
    // The key is passed as both virtual key and scan code. ToUnicode returns a negative count for
    // a dead key and a count above 1 for several characters; both cases give 0.
    wchar_t out[1] = {};
    int n = ToUnicode(static_cast<UINT>(key), static_cast<UINT>(key), keyboard, out, 1, 0);
    return n == 1 ? out[0] : 0;
}

}  // namespace

// ---- Keys and characters ------------------------------------------------------------------

int Display::translateKey(int key) {
    // Example: VK_RETURN translates to KIT::CR, while KIT::CR, KIT::LF and KIT::KEYPAD_CR all
    // untranslate to VK_RETURN. A key found in no row gives 0.
    for (const auto& row : kKeyTable)
        if (row[0] == key) return row[1];
    return 0;
}

int Display::untranslateKey(int key) {
    for (const auto& row : kKeyTable)
        if (row[1] == key) return row[0];
    return 0;
}

int Display::asciiKey(int key) {
    // `keyboard_` is shared by `asciiKey` and `shiftedKey`, so it is cleared before each use. A
    // failed GetKeyboardState gives 0.
    std::fill(std::begin(keyboard_), std::end(keyboard_), BYTE{0});
    if (!GetKeyboardState(keyboard_)) return 0;
    return toUnicode(key, keyboard_);
}

int Display::shiftedKey(int key) {
    std::fill(std::begin(keyboard_), std::end(keyboard_), BYTE{0});
    // Only Shift is down in this state (the high bit marks a pressed key), whatever the real
    // keyboard shows.
    keyboard_[VK_SHIFT] = 0x80;
    return toUnicode(key, keyboard_);
}

int Display::controlKey(int key) {
    // CharUpperW, given a value below 0x10000 in place of a pointer, upper-cases that one
    // character and returns it in the low word.
    auto upper = static_cast<int>(reinterpret_cast<uintptr_t>(
                     CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(key & 0xFFFF))))) &
                 0xFFFF;
    namespace keys = internal::win32::keys;
    // Example: 'a' upper-cases to 'A', which lies between '@' and '_' and so loses the
    // control-character bit. Characters outside that range come back unchanged.
    if (upper >= '@' && upper <= '_') return upper & ~keys::CONTROL_CHAR_BIT;
    return key;
}

int Display::numpadKey(int key) {
    // Example: VK_NUMPAD7 gives '7'. A key that is not on the keypad gives 0.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return '0' + (key - VK_NUMPAD0);
    switch (key) {
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: return 0;
    }
}

std::string Display::withCrLf(std::string_view text) {
    // Only the first '\n' is looked at. If it already follows '\r', the text is taken to use CRLF
    // and comes back unchanged.
    size_t i = text.find('\n');
    if (i == std::string_view::npos) return std::string(text);
    if (i > 0 && text[i - 1] == '\r') return std::string(text);
    std::string out;
    // Each '\n' adds exactly one '\r', so the reserved size is exact. Example: "a\nb" becomes
    // "a\r\nb".
    out.reserve(text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// ---- Clicks -----------------------------------------------------------------------------------

int Display::getClickCount(EventType type, int button, HWND hwnd, LPARAM lParam) {
    // A press counts as repeated only in the same window, with the same button, within the
    // double-click time and inside the rectangle around the last press. A MouseUp reports the
    // current count without changing anything.
    switch (type) {
    case KIT::MouseDown: {
        int now = static_cast<int>(GetMessageTime());
        // Message times are unsigned milliseconds that wrap; the distance
        // is taken in the same arithmetic, and half the clock apart (whose
        // negation no int holds) is as far as it gets.
        const int64_t deltaTime =
            std::abs(int64_t{static_cast<int>(static_cast<unsigned>(lastTime_) - static_cast<unsigned>(now))});
        POINT pt{OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam)};
        if (lastClickHwnd_ == hwnd && lastButton_ == button && deltaTime <= int64_t{GetDoubleClickTime()} &&
            PtInRect(&clickRect_, pt)) {
            ++clickCount_;
        } else {
            clickCount_ = 1;
        }
    }
        [[fallthrough]];
    // A double-click leaves the count alone but records the time, button, window and rectangle, as
    // a press does.
    case KIT::MouseDoubleClick: {
        lastButton_ = button;
        lastClickHwnd_ = hwnd;
        lastTime_ = static_cast<int>(GetMessageTime());
        // Example: a double-click width of 4 gives an inset of 2, a rectangle from x - 2 to x + 2;
        // PtInRect excludes the right and bottom edges.
        int xInset = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        int yInset = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        int x = OS::getSignedLowWord(lParam), y = OS::getSignedHighWord(lParam);
        SetRect(&clickRect_, x - xInset, y - yInset, x + xInset, y + yInset);
    }
        [[fallthrough]];
    case KIT::MouseUp: return clickCount_;
    default: return 0;
    }
}

// ---- Synthetic input ------------------------------------------------------------------------------

bool Display::postInputEvent(Event* event) {
    // Posting is serialized on the class monitor, and disposal is checked under it.
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (isDisposed()) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
    if (!event) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    INPUT input{};
    switch (event->type) {
    case KIT::KeyDown:
    case KIT::KeyUp: {
        input.type = INPUT_KEYBOARD;
        // The key code is tried first. Only a key code the table doesn't know falls back to the
        // character.
        int vk = untranslateKey(event->keyCode);
        if (vk == 0) {
            switch (event->character) {
            case KIT::BS: vk = VK_BACK; break;
            case KIT::CR: vk = VK_RETURN; break;
            case KIT::DEL: vk = VK_DELETE; break;
            case KIT::ESC: vk = VK_ESCAPE; break;
            case KIT::TAB: vk = VK_TAB; break;
            case KIT::LF: return false;
            default: {
                // The low byte is the virtual key and the high byte the shift state. The shift
                // state is dropped, so only the key itself is pressed or released.
                SHORT v = VkKeyScanW(static_cast<wchar_t>(event->character));
                if (static_cast<uint16_t>(v) == 0xFFFF) return false;
                vk = v & 0xFF;
            }
            }
        }
        input.ki.wVk = static_cast<WORD>(vk);
        input.ki.dwFlags = event->type == KIT::KeyUp ? KEYEVENTF_KEYUP : 0;
        break;
    }
    case KIT::MouseMove: {
        input.type = INPUT_MOUSE;
        // Absolute mouse coordinates are scaled to 0..65535 across the screen; from version 5.0
        // on, that span is the whole virtual desktop.
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        int x = 0, y = 0, width, height;
        if (OS::WIN32_VERSION >= OS::makeVersion(5, 0)) {
            input.mi.dwFlags |= MOUSEEVENTF_VIRTUALDESK;
            x = GetSystemMetrics(SM_XVIRTUALSCREEN);
            y = GetSystemMetrics(SM_YVIRTUALSCREEN);
            width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
            height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        } else {
            width = GetSystemMetrics(SM_CXSCREEN);
            height = GetSystemMetrics(SM_CYSCREEN);
        }
        // A one-pixel-wide screen has a single position: 0. A point far off
        // the screen goes as far as the record reaches, never wraps.
        const auto absolute = [](int at, int origin, int extent) {
            if (extent <= 1) return 0;
            // A ceiling division by `extent` - 1. Example: on a 1920-wide screen, x = 0 gives 0, x
            // = 1 gives 35 and x = 1919 gives 65535.
            return kithelper::clampToInt(((int64_t{at} - origin) * 65535 + extent - 2) / (extent - 1));
        };
        input.mi.dx = absolute(event->x, x, width);
        input.mi.dy = absolute(event->y, y, height);
        break;
    }
    case KIT::MouseWheel: {
        // Before version 5.0 no wheel input is posted.
        if (OS::WIN32_VERSION < OS::makeVersion(5, 0)) return false;
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        // Notches beyond what the record holds are the most it holds.
        const int64_t delta = int64_t{event->count} * WHEEL_DELTA;
        if (event->detail == KIT::SCROLL_PAGE) {
            input.mi.mouseData = static_cast<DWORD>(kithelper::clampToInt(delta));
        } else if (event->detail == KIT::SCROLL_LINE) {
            UINT lines = 0;
            SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
            // Without scroll lines there is no number of notches that
            // scrolls by lines: nothing is posted.
            if (lines == 0 || lines == WHEEL_PAGESCROLL) return false;
            // Example: a count of 3 with 3 scroll lines gives 360 / 3 = 120, one WHEEL_DELTA.
            input.mi.mouseData = static_cast<DWORD>(kithelper::clampToInt(delta / lines));
        } else {
            return false;
        }
        break;
    }
    case KIT::MouseDown:
    case KIT::MouseUp: {
        input.type = INPUT_MOUSE;
        const bool down = event->type == KIT::MouseDown;
        switch (event->button) {
        case mouse::LEFT: input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP; break;
        case mouse::MIDDLE: input.mi.dwFlags = down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP; break;
        case mouse::RIGHT: input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP; break;
        case mouse::BACK:
        case mouse::FORWARD:
            if (OS::WIN32_VERSION < OS::makeVersion(5, 0)) return false;
            input.mi.dwFlags = down ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP;
            // BACK maps to the first extra button and FORWARD to the second.
            input.mi.mouseData = event->button == mouse::BACK ? XBUTTON1 : XBUTTON2;
            break;
        default: return false;
        }
        break;
    }
    default: return false;
    }
    // SendInput returns the number of events inserted, so 0 means this input was not posted.
    return SendInput(1, &input, sizeof(INPUT)) != 0;
}

// ---- Cursor -------------------------------------------------------------------------------------------

Point Display::getCursorLocation() {
    checkDevice();
    POINT pt{};
    GetCursorPos(&pt);
    return Point(pt.x, pt.y);
}

void Display::setCursorLocationXY(int x, int y) {
    checkDevice();
    SetCursorPos(x, y);
}

void Display::setCursorLocation(const Point* point) {
    checkDevice();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    setCursorLocationXY(point->x, point->y);
}

Control* Display::getCursorControl() {
    checkDevice();
    POINT pt{};
    // When the cursor position can't be read, there is no control to find.
    if (!GetCursorPos(&pt)) return nullptr;
    return findControl(WindowFromPoint(pt));
}

void Display::beep() {
    checkDevice();
    MessageBeep(0);
}

// ---- Modal dialog and themes ------------------------------------------------------------------------------

void Display::setModalDialog(Ref<Object> dialog) {
    modalDialog_ = std::move(dialog);
    // The dialog is stored before the shells are told, so each `updateModal` sees the new value.
    for (const Ref<Shell>& shell : getShells()) shell->updateModal();
}

Ref<Object> Display::getModalDialog() { return modalDialog_; }

Shell* Display::getModalDialogParent() {
    // A dialog object that is not a `ModalDialog`, or none at all, has no parent.
    auto* dialog = dynamic_cast<ModalDialog*>(modalDialog_.get());
    return dialog ? dialog->getParent() : nullptr;
}

void Display::ThemeCloser::operator()(void* theme) const {
    // The theme functions are reached through pointers of the binding, which may be null.
    if (theme && OS::CloseThemeData) OS::CloseThemeData(static_cast<HTHEME>(theme));
}

HTHEME Display::getEditTheme() {
    // The theme is opened on first use and kept. While OpenThemeData is missing or fails, this
    // returns null and tries again on the next call.
    if (!editTheme_ && OS::OpenThemeData) editTheme_.reset(OS::OpenThemeData(hwndMessage, L"EDIT"));
    return static_cast<HTHEME>(editTheme_.get());
}

// ---- Coordinates ----------------------------------------------------------------------------------------------

Point Display::mapXY(Control* from, Control* to, int x, int y) {
    checkDevice();
    if (from && from->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (to && to->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // This covers two null controls, in which case the point stays in screen coordinates.
    if (from == to) return Point(x, y);
    POINT pt{x, y};
    // A null handle stands for screen coordinates.
    MapWindowPoints(from ? from->getHandle() : nullptr, to ? to->getHandle() : nullptr, &pt, 1);
    return Point(pt.x, pt.y);
}

Point Display::mapPoint(Control* from, Control* to, const Point* point) {
    checkDevice();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return mapXY(from, to, point->x, point->y);
}

Rectangle Display::mapBounds(Control* from, Control* to, int x, int y, int width, int height) {
    checkDevice();
    if (from && from->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (to && to->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (from == to) return Rectangle(x, y, width, height);
    // The far corner x + width need not fit an int, so the rectangle is not
    // handed to the system. Between two windows a point moves by an offset,
    // mirrored along x when one of them lays out right to left: the images of
    // two points give both, and the edges are mapped in 64 bits.
    HWND fromHandle = from ? from->getHandle() : nullptr, toHandle = to ? to->getHandle() : nullptr;
    POINT origin{0, 0}, unit{1, 0};
    MapWindowPoints(fromHandle, toHandle, &origin, 1);
    MapWindowPoints(fromHandle, toHandle, &unit, 1);
    // Example: if origin maps to 100 and unit maps to 99, x runs backwards. With x = 10 and width
    // 20, left = 90 and right = 70, which swap to 70 and 90, giving a width of 20.
    const bool mirrored = unit.x < origin.x;
    const int64_t sign = mirrored ? -1 : 1;
    int64_t left = origin.x + sign * x, right = origin.x + sign * (int64_t{x} + width);
    // Mapped as a rectangle, a mirrored one keeps its left edge on the left.
    if (mirrored) std::swap(left, right);
    // The y edge is only offset, and the height carries over unchanged.
    return Rectangle(kithelper::clampToInt(left), kithelper::saturatingAdd(origin.y, y),
                     kithelper::clampToInt(right - left), height);
}

Rectangle Display::mapRectangle(Control* from, Control* to, const Rectangle* rectangle) {
    checkDevice();
    if (!rectangle) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return mapBounds(from, to, rectangle->x, rectangle->y, rectangle->width, rectangle->height);
}

Rectangle Display::getBounds() {
    checkDevice();
    // With one monitor the primary screen's size is the whole display.
    if (GetSystemMetrics(SM_CMONITORS) < 2)
        return Rectangle(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return Rectangle(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

Rectangle Display::getClientArea() {
    checkDevice();
    if (GetSystemMetrics(SM_CMONITORS) < 2) {
        RECT rect{};
        // With one monitor the client area is the work area, which excludes the taskbar.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
        return Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    // With several monitors the client area is the whole virtual screen, work areas included.
    return getBounds();
}

BOOL CALLBACK Display::monitorEnumCallback(HMONITOR hMonitor, HDC hdc, RECT* rect, LPARAM data) {
    // A failure ends the enumeration and is thrown again by getMonitors.
    return NativeGuard::run<BOOL>(FALSE, [&] {
        // `data` is the `Display` that `getMonitors` passes to EnumDisplayMonitors.
        return static_cast<BOOL>(reinterpret_cast<Display*>(data)->monitorEnumProc(hMonitor, hdc, rect));
    });
}

int Display::monitorEnumProc(HMONITOR hMonitor, HDC, RECT*) {
    // The buffer grows by four slots whenever it is full.
    if (monitorCount_ == static_cast<int>(monitors_.size())) monitors_.resize(monitors_.size() + 4);
    monitors_[static_cast<size_t>(monitorCount_++)] = Monitor::fromHandle(hMonitor);
    return TRUE;
}

std::vector<Ref<Monitor>> Display::getMonitors() {
    checkDevice();
    // Before version 4.10 there is only the single primary monitor.
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) return {getPrimaryMonitor()};
    monitors_.assign(4, nullptr);
    monitorCount_ = 0;
    EnumDisplayMonitors(nullptr, nullptr, &monitorEnumCallback, reinterpret_cast<LPARAM>(this));
    // Only the filled slots are copied. The buffer and count are reset before a failure from the
    // callback is thrown again, so the next call starts clean.
    std::vector<Ref<Monitor>> result(monitors_.begin(), monitors_.begin() + monitorCount_);
    monitors_.clear();
    monitorCount_ = 0;
    NativeGuard::rethrowPending();
    return result;
}

Ref<Monitor> Display::getPrimaryMonitor() {
    checkDevice();
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) {
        // This monitor is built from the primary screen's metrics and work area.
        auto monitor = make<Monitor>();
        monitor->width = GetSystemMetrics(SM_CXSCREEN);
        monitor->height = GetSystemMetrics(SM_CYSCREEN);
        RECT rect{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
        monitor->clientX = rect.left;
        monitor->clientY = rect.top;
        monitor->clientWidth = rect.right - rect.left;
        monitor->clientHeight = rect.bottom - rect.top;
        return monitor;
    }
    // Each call enumerates the monitors anew. If none carries the primary flag, the result is
    // null.
    for (const Ref<Monitor>& monitor : getMonitors()) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(monitor->handle, &info);
        if (info.dwFlags & MONITORINFOF_PRIMARY) return monitor;
    }
    return nullptr;
}

}  // namespace kit::widgets
