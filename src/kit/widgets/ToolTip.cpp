/*
 * Shows a tip either through the parent shell's tracking tool-tip window, standard or balloon
 * according to the style, or through the shell notification balloon of a tray item. The setters
 * only store the title, message, location and auto-hide flag. Nothing reaches the window until
 * setVisible(true), which sets the title and icon, caps the width, positions the tip, activates
 * tracking and starts a timer at the window's auto-pop delay. A window tip reads its visibility
 * from the shell's current tip for that window, while a tray balloon keeps its own visible flag.
 */
#include "kit/widgets/ToolTip.h"

#include <shellapi.h>

#include <algorithm>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/internal/win32/Utf16.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/TrayItem.h"

namespace kit::widgets {

using internal::win32::OS;

namespace {

// This timer id is shared by the SetTimer call on show and the KillTimer calls on hide and
// release.
constexpr UINT_PTR TIP_AUTO_HIDE_TIMER = 100;
// Balloon title and message limits: the record's fields less the terminator.
constexpr size_t BALLOON_TITLE_MAX = 63;
constexpr size_t BALLOON_MESSAGE_MAX = 255;

}  // namespace

ToolTip::ToolTip(Shell* parent_, int style_) : Widget(parent_, checkStyle(style_)), parent(parent_) {}

int ToolTip::checkStyle(int style) {
    // One icon at most: error wins over warning, warning over information.
    const int icons = KIT::ICON_ERROR | KIT::ICON_INFORMATION | KIT::ICON_WARNING;
    // For example, ICON_WARNING|ICON_INFORMATION keeps only ICON_WARNING. The last branch gives
    // either ICON_INFORMATION or 0.
    const int icon = style & KIT::ICON_ERROR     ? KIT::ICON_ERROR
                     : style & KIT::ICON_WARNING ? KIT::ICON_WARNING
                                                 : style & KIT::ICON_INFORMATION;
    return (style & ~icons) | icon;
}

Ref<ToolTip> ToolTip::create(Shell* parent, int style) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // A disposed shell is rejected before the tip is built and handed to it.
    if (parent->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Ref<ToolTip> tip(new ToolTip(parent, style));
    parent->createToolTip(tip.get());
    return tip;
}

void ToolTip::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void ToolTip::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

bool ToolTip::getAutoHide() {
    checkWidget();
    return autoHide;
}
void ToolTip::setAutoHide(bool value) {
    checkWidget();
    autoHide = value;
}
std::string ToolTip::getMessage() {
    checkWidget();
    return message;
}
void ToolTip::setMessage(std::string_view value) {
    checkWidget();
    message = std::string(value);
}
std::string ToolTip::getText() {
    checkWidget();
    return text;
}
void ToolTip::setText(std::string_view value) {
    checkWidget();
    text = std::string(value);
}
Shell* ToolTip::getParent() {
    checkWidget();
    return parent;
}

void ToolTip::setLocationXY(int x_, int y_) {
    checkWidget();
    x = x_;
    y = y_;
    hasLocation = true;
}

void ToolTip::setLocation(const graphics::Point* location) {
    checkWidget();
    if (!location) error(KIT::ERROR_ARGUMENT_NULL);
    setLocationXY(location->x, location->y);
}

HWND ToolTip::hwndToolTip() {
    if (!parent) return nullptr;
    return (style & KIT::BALLOON) ? parent->balloonTipHandle() : parent->toolTipHandle();
}

bool ToolTip::getVisible() {
    checkWidget();
    // A tray tip answers from its own flag. A window tip is visible only while the shell holds it
    // as the current tip of its window.
    if (item) return visible;
    return parent && parent->getCurrentToolTipOf(hwndToolTip()) == this;
}

bool ToolTip::isVisible() {
    checkWidget();
    // A tray tip also needs its tray item to be visible.
    if (item) return getVisible() && item->getVisible();
    return getVisible();
}

void ToolTip::setVisible(bool show) {
    checkWidget();
    if (show == getVisible()) return;
    if (item) {
        if (show && OS::SHELL32_MAJOR >= 5) showTrayBalloon();
        // The system hides a balloon; the tray item reports it.
        return;
    }
    HWND window = hwndToolTip();
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent->getHandle();
    ti.uId = static_cast<UINT_PTR>(id);
    if (!show) {
        // To hide, the window forgets its tracked tip, tracking is turned off, the tip is popped
        // and the auto-hide timer is stopped.
        parent->setTrackedToolTip(window, -1);
        SendMessageW(window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(window, TTM_POP, 0, 0);
        KillTimer(window, TIP_AUTO_HIDE_TIMER);
        return;
    }
    const int icon = (style & KIT::ICON_ERROR)         ? TTI_ERROR
                     : (style & KIT::ICON_WARNING)     ? TTI_WARNING
                     : (style & KIT::ICON_INFORMATION) ? TTI_INFO
                                                       : TTI_NONE;
    Shell* shell = parent->getShell();
    // Empty text clears the title, and the icon goes with it.
    if (!text.empty())
        shell->setToolTipTitle(window, &text, icon);
    else
        shell->setToolTipTitle(window, nullptr, 0);
    // At most a quarter of the work area wide.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(parent->getHandle(), MONITOR_DEFAULTTONEAREST), &info);
    // For example, a work area 1920 pixels wide caps the tip at 480.
    SendMessageW(window, TTM_SETMAXTIPWIDTH, 0, (info.rcWork.right - info.rcWork.left) / 4);
    POINT pt{x, y};
    POINT cursor{};
    const bool haveCursor = GetCursorPos(&cursor) != 0;
    // Without an explicit location the cursor position is used. If the cursor cannot be read, the
    // stored x and y are used.
    if (!hasLocation && haveCursor) pt = cursor;
    SendMessageW(window, TTM_TRACKPOSITION, 0, OS::makeLParam(pt.x, pt.y));
    RECT client{};
    GetClientRect(parent->getHandle(), &client);
    // Both corners of the client rectangle are mapped to screen coordinates.
    MapWindowPoints(parent->getHandle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (haveCursor && !PtInRect(&client, cursor)) {
        // The tip shows only for a cursor over the shell: move it there while activating.
        HCURSOR old = SetCursor(nullptr);
        SetCursorPos(client.left, client.top);
        SendMessageW(window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        SetCursorPos(cursor.x, cursor.y);
        SetCursor(old);
    } else {
        SendMessageW(window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    }
    parent->setTrackedToolTip(window, id);
    // The auto-pop delay is in milliseconds, which SetTimer also expects.
    const int delay = static_cast<int>(SendMessageW(window, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
    SetTimer(window, TIP_AUTO_HIDE_TIMER, static_cast<UINT>(delay), nullptr);
}

void ToolTip::showTrayBalloon() {
    // Zero-initialising the record means the copied text, at most 63 and 255 units long, always
    // ends with a terminator.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    const std::wstring title = OS::toWide(text);
    const std::wstring body = OS::toWide(message);
    // Cut to the fields, never between the halves of a surrogate pair.
    using internal::win32::utf16::fittingLength;
    std::copy_n(title.begin(), fittingLength<wchar_t>(title, BALLOON_TITLE_MAX), data.szInfoTitle);
    std::copy_n(body.begin(), fittingLength<wchar_t>(body, BALLOON_MESSAGE_MAX), data.szInfo);
    // The icon is named by the tray item's id and the display's message window.
    data.uID = static_cast<UINT>(item->id);
    data.hWnd = display->hwndMessage;
    data.uFlags = NIF_INFO;
    // The later tests overwrite the earlier ones, so the error icon wins.
    if (style & KIT::ICON_INFORMATION) data.dwInfoFlags = NIIF_INFO;
    if (style & KIT::ICON_WARNING) data.dwInfoFlags = NIIF_WARNING;
    if (style & KIT::ICON_ERROR) data.dwInfoFlags = NIIF_ERROR;
    // Show is sent before the balloon, and a listener that disposes the tip stops the call.
    sendEventType(KIT::Show);
    if (isDisposed()) return;
    // The flag records whether the shell accepted the change.
    visible = Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

void ToolTip::destroyWidget() {
    // After the shell drops the tip, releaseHandle clears the parent, the tray item and the id.
    if (parent) parent->destroyToolTip(this);
    releaseHandle();
}

void ToolTip::releaseHandle() {
    Widget::releaseHandle();
    parent = nullptr;
    item = nullptr;
    id = -1;
}

void ToolTip::releaseWidget() {
    Widget::releaseWidget();
    // Only a window tip that auto-hides and is still the shell's current tip is deactivated, in
    // the same steps as hiding it.
    if (!item && autoHide && parent && parent->getHandle() && parent->getCurrentToolTip() == this) {
        HWND window = hwndToolTip();
        {
            parent->setTrackedToolTip(window, -1);
            TOOLINFOW ti{};
            ti.cbSize = sizeof ti;
            ti.hwnd = parent->getHandle();
            ti.uId = static_cast<UINT_PTR>(id);
            SendMessageW(window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
            SendMessageW(window, TTM_POP, 0, 0);
            KillTimer(window, TIP_AUTO_HIDE_TIMER);
        }
    }
    // The tip detaches from the tray item only if the item still points back at it.
    if (item && item->getToolTipInternal() == this) item->forgetToolTip();
    item = nullptr;
    text.clear();
    message.clear();
}

}  // namespace kit::widgets
