// Display: the system tray and the notifications of its icons.
#include "kit/KIT.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Tray.h"
#include "kit/widgets/TrayItem.h"

namespace kit::widgets {

// Made on the first request and shared after that: later calls get the same tray until forgetTray
// drops it.
Ref<Tray> Display::getSystemTray() {
    checkDevice();
    if (!tray_) tray_ = Tray::create(this, KIT::NONE);
    return tray_;
}

void Display::forgetTray(Tray* tray) {
    // Only the tray this display holds is forgotten; any other pointer, null included, leaves it
    // held.
    if (tray_.get() == tray) tray_ = nullptr;
}

// wParam carries the tray item's id; before any tray exists, or for an id no item has, the answer
// is 0.
LRESULT Display::trayMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (tray_) {
        if (TrayItem* item = tray_->findItemById(static_cast<int>(wParam)))
            return item->messageProc(hwnd, msg, wParam, lParam);
    }
    return 0;
}

void Display::recreateTrayItems() {
    if (!tray_) return;
    // Disposed items are skipped; does nothing before the tray exists.
    for (const Ref<TrayItem>& item : tray_->getItems())
        if (!item->isDisposed()) item->recreate();
}

}  // namespace kit::widgets
