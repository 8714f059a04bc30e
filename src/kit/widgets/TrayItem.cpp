/*
 * Keeps one shell notification icon in step with its item. Creation adds the icon under the next
 * id from the display, with the display's hidden window and MSG_TRAYICON as its callback. The
 * image and tip setters each build a record with iconData and send one NIM_MODIFY carrying only
 * their own flag. Before shell32 5, hiding deletes the icon and showing adds it again, so
 * restoreImage and setToolTipText rebuild what the shell dropped. messageProc turns the shell's
 * notices into events, and releaseWidget deletes the icon.
 */
#include "kit/widgets/TrayItem.h"

#include <shellapi.h>

#include <algorithm>

#include "kit/KIT.h"
#include "kit/events/MenuDetectListener.h"
#include "kit/events/SelectionListener.h"
#include "kit/internal/win32/Utf16.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/ToolTip.h"
#include "kit/widgets/Tray.h"

namespace kit::widgets {

using internal::win32::OS;

namespace {

// Balloon notices of shell32 5 and later (NIN_BALLOON...).
constexpr LPARAM BALLOON_SHOW = 0x402;
constexpr LPARAM BALLOON_HIDE = 0x403;
constexpr LPARAM BALLOON_TIMEOUT = 0x404;
constexpr LPARAM BALLOON_USER_CLICK = 0x405;

}  // namespace

TrayItem::TrayItem(Tray* parent_, int style_) : Item(parent_, style_), parent(parent_) {}

Ref<TrayItem> TrayItem::create(Tray* parent, int style) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (parent->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // createWidget runs before the tray takes the item, so the id that findItemById matches is
    // already set when the item is listed at the end (index getItemCount).
    Ref<TrayItem> item(new TrayItem(parent, style));
    item->createWidget();
    parent->createItem(item.get(), parent->getItemCount());
    return item;
}

// Its base waives the check; this class makes it again.
void TrayItem::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

// A zeroed record for this icon.
static NOTIFYICONDATAW iconData(const TrayItem& item, HWND window) {
    // uID and hWnd together name the icon to the shell, so every call for this item must pass the
    // same window; fields not named in uFlags stay zero.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.uID = static_cast<UINT>(item.id);
    data.hWnd = window;
    return data;
}

void TrayItem::createWidget() {
    // Each call takes the next value of the display's counter, so recreate also gives the icon a
    // new id.
    id = display->nextTrayId++;
    NOTIFYICONDATAW data = iconData(*this, display->hwndMessage);
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = Display::MSG_TRAYICON;
    Shell_NotifyIconW(NIM_ADD, &data);
}

void TrayItem::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}
void TrayItem::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}
void TrayItem::addMenuDetectListener(events::MenuDetectListener* listener) {
    addTypedListeners(listener, {KIT::MenuDetect});
}
void TrayItem::removeMenuDetectListener(events::MenuDetectListener* listener) {
    removeTypedListeners(listener, {KIT::MenuDetect});
}

Tray* TrayItem::getParent() {
    checkWidget();
    return parent;
}
Ref<ToolTip> TrayItem::getToolTip() {
    checkWidget();
    return toolTip;
}
std::string TrayItem::getToolTipText() {
    checkWidget();
    return toolTipText;
}
bool TrayItem::getVisible() {
    checkWidget();
    return visible;
}

void TrayItem::setToolTip(ToolTip* tip) {
    checkWidget();
    // The old tip's back pointer is cleared first, so only the current tip points at this item; a
    // null tip just detaches.
    if (toolTip) toolTip->item = nullptr;
    toolTip = Ref<ToolTip>(tip);
    if (tip) tip->item = this;
}

void TrayItem::setToolTipText(std::string_view value) {
    checkWidget();
    toolTipText = std::string(value);
    NOTIFYICONDATAW data = iconData(*this, display->hwndMessage);
    const std::wstring wide = OS::toWide(toolTipText);
    // The tip field holds 128 characters; older shells show 64.
    const size_t limit = OS::SHELL32_MAJOR < 5 ? 63 : 127;
    // At most limit units are copied, and the last slot of szTip keeps the zero from iconData, so
    // the text stays terminated; for example, 200 characters on shell32 5 become at most 127.
    std::copy_n(wide.begin(), internal::win32::utf16::fittingLength<wchar_t>(wide, limit), data.szTip);
    data.uFlags = NIF_TIP;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayItem::setVisible(bool value) {
    checkWidget();
    // Returning on no change keeps Show and Hide from being sent twice.
    if (visible == value) return;
    if (value) {
        sendEventType(KIT::Show);
        // Show goes out before any state changes, so a listener that disposes the item stops the
        // call with visible untouched.
        if (isDisposed()) return;
    }
    visible = value;
    NOTIFYICONDATAW data = iconData(*this, display->hwndMessage);
    // From shell32 5 on, hiding is a state and the icon stays registered; before that, a re-added
    // icon has lost its image and tip.
    if (OS::SHELL32_MAJOR >= 5) {
        data.uFlags = NIF_STATE;
        data.dwState = value ? 0 : NIS_HIDDEN;
        data.dwStateMask = NIS_HIDDEN;
        Shell_NotifyIconW(NIM_MODIFY, &data);
    } else if (value) {
        data.uFlags = NIF_MESSAGE;
        data.uCallbackMessage = Display::MSG_TRAYICON;
        Shell_NotifyIconW(NIM_ADD, &data);
        restoreImage();
        setToolTipText(toolTipText);
    } else {
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    // Hide is sent only after the icon is already hidden or gone.
    if (!value) sendEventType(KIT::Hide);
}

void TrayItem::setImage(Ref<graphics::Image> value) {
    checkWidget();
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Item::setImage(value);
    // The previous converted icon is disposed on every call, even when the new image is an icon or
    // null.
    if (iconImage) iconImage->dispose();
    iconImage = nullptr;
    HICON icon = nullptr;
    if (value) {
        // An icon image is used as it is and stays the caller's; any other type is converted by
        // Display::createIcon into iconImage, which this item disposes.
        if (value->type == KIT::ICON) {
            icon = static_cast<HICON>(value->handle);
        } else {
            iconImage = Display::createIcon(value.get());
            icon = static_cast<HICON>(iconImage->handle);
        }
    }
    NOTIFYICONDATAW data = iconData(*this, display->hwndMessage);
    data.uFlags = NIF_ICON;
    data.hIcon = icon;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayItem::recreate() {
    checkWidget();
    createWidget();
    if (!visible) {
        // The new icon is added shown: hide it again, without a Hide event,
        // since the item was hidden all along.
        NOTIFYICONDATAW data = iconData(*this, display->hwndMessage);
        if (OS::SHELL32_MAJOR >= 5) {
            data.uFlags = NIF_STATE;
            data.dwState = NIS_HIDDEN;
            data.dwStateMask = NIS_HIDDEN;
            Shell_NotifyIconW(NIM_MODIFY, &data);
        } else {
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
    }
    if (!text.empty()) setText(text);
    restoreImage();
    if (!toolTipText.empty()) setToolTipText(toolTipText);
}

void TrayItem::restoreImage() {
    if (!image) return;
    if (!image->isDisposed()) {
        // Setting the image again converts the bitmap into a new iconImage.
        setImage(image);
    } else if (iconImage) {
        // The application disposed the bitmap it gave: the icon made of it
        // is still this item's.
        NOTIFYICONDATAW data = iconData(*this, display->hwndMessage);
        data.uFlags = NIF_ICON;
        data.hIcon = static_cast<HICON>(iconImage->handle);
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }
}

LRESULT TrayItem::messageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // Selection and MenuDetect listeners may dispose the item
    auto toFront = [&] { SetForegroundWindow(hwnd); };
    // The shell's notice code arrives in lParam, either a mouse message or a balloon notice.
    switch (lParam) {
    case WM_LBUTTONDOWN:
        if (hooks(KIT::Selection)) {
            toFront();
            // Selection is posted, but MenuDetect below is sent while this call waits, so only
            // MenuDetect needs the disposed check afterwards.
            postEvent(KIT::Selection);
        }
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (hooks(KIT::DefaultSelection)) {
            toFront();
            postEvent(KIT::DefaultSelection);
        }
        break;
    case WM_RBUTTONUP:
        if (hooks(KIT::MenuDetect)) {
            toFront();
            sendEventType(KIT::MenuDetect);
            if (isDisposed()) return 0;
        }
        break;
    case BALLOON_SHOW:
        if (toolTip && !toolTip->visible) {
            // The tip is held locally so it outlives a listener that drops it; visible is set
            // before Show so a repeated notice sends no second Show.
            Ref<ToolTip> tip = toolTip;
            tip->visible = true;
            if (tip->hooks(KIT::Show)) {
                toFront();
                tip->sendEventType(KIT::Show);
                if (isDisposed()) return 0;
            }
        }
        break;
    case BALLOON_HIDE:
    case BALLOON_TIMEOUT:
    case BALLOON_USER_CLICK:
        if (toolTip) {
            Ref<ToolTip> tip = toolTip;
            if (tip->visible) {
                tip->visible = false;
                if (tip->hooks(KIT::Hide)) {
                    toFront();
                    tip->sendEventType(KIT::Hide);
                    if (isDisposed()) return 0;
                }
            }
            // A click on the balloon gives Hide and then Selection, but Selection is sent only if
            // the tip survived the Hide listeners.
            if (lParam == BALLOON_USER_CLICK && !tip->isDisposed() && tip->hooks(KIT::Selection)) {
                toFront();
                tip->postEvent(KIT::Selection);
                if (isDisposed()) return 0;
            }
        }
        break;
    default: break;
    }
    // Runs after every notice that reaches this line, handled or not.
    display->wakeThread();
    return 0;
}

void TrayItem::destroyWidget() {
    // The tray forgets the item before its handle is released.
    if (parent) parent->destroyItem(this);
    releaseHandle();
}

void TrayItem::releaseHandle() {
    Item::releaseHandle();
    parent = nullptr;
}

void TrayItem::releaseWidget() {
    // The display is saved before the base release, so the deletion below can still use the window
    // that the icon was added with.
    Display* d = display;
    Item::releaseWidget();
    // The tip's back pointer is cleared so the tip no longer refers to a released item.
    if (toolTip) toolTip->item = nullptr;
    toolTip = nullptr;
    if (iconImage) iconImage->dispose();
    iconImage = nullptr;
    toolTipText.clear();
    if (d) {
        NOTIFYICONDATAW data = iconData(*this, d->hwndMessage);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
}

}  // namespace kit::widgets
