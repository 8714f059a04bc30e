/*
 * Wraps one native menu handle, which is a menu bar, a pop-up or a drop-down, owned by a
 * Decorations window. Each native entry stores its MenuItem id as both the command id and the item
 * data, and the display maps ids back to MenuItem objects, so item lookups walk native positions.
 * Visual changes go through redraw: bars are queued on the display, and other menus call update at
 * once. A pop-up is shown by queuing it on the display, and setVisibleInternal runs the native
 * tracking loop. On release, releaseHandle clears the handle and cascade fields, destroyWidget
 * unhooks the cascade item and destroys the native menu, and releaseWidget removes the menu from
 * the display lists and its parent.
 */
#include "kit/widgets/Menu.h"

#include <algorithm>
#include <unordered_set>

#include "kit/KIT.h"
#include "kit/events/HelpListener.h"
#include "kit/events/MenuListener.h"
#include "kit/internal/win32/Messages.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using internal::win32::OS;
using kithelper::NativeGuard;

namespace {

// Every MENUITEMINFOW in this file is built here, so cbSize and fMask are set before any Get, Set
// or Insert call reads the struct.
MENUITEMINFOW menuItemInfo(UINT mask) {
    MENUITEMINFOW info{};
    info.cbSize = static_cast<UINT>(OS::getMenuItemInfoSize());
    info.fMask = mask;
    return info;
}

// A native text lives in a zero-filled block of the process heap for the
// duration of one call.
class HeapText {
public:
    explicit HeapText(const std::wstring& text) {
        // One extra character is kept for the terminator. Because the block is zero-filled,
        // copying only the text's characters leaves it terminated. For example, L" " takes 2
        // wchar_t, which is 4 bytes.
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        block_ = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
        // If allocation fails, block_ stays null. createItem checks get() before it inserts
        // anything.
        if (block_) std::copy(text.begin(), text.end(), block_);
    }
    ~HeapText() {
        if (block_) HeapFree(GetProcessHeap(), 0, block_);
    }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
    wchar_t* get() const { return block_; }

private:
    wchar_t* block_ = nullptr;
};

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

int Menu::checkStyle(int style) { return checkBits(style, KIT::POP_UP, KIT::BAR, KIT::DROP_DOWN, 0, 0, 0); }

// The handle may be passed in. createHandle makes one only when it is still null.
Menu::Menu(Decorations* parent, int style, HMENU handle) : Widget(parent, checkStyle(style)) {
    this->parent = parent;
    this->handle = handle;
    // The parent is a window: mirror its orientation unless one is asked for.
    checkOrientation(parent);
}

// A disposed parent is refused as the widget constructor refuses one, before
// its window is asked for.
Control* Menu::checkNullControl(Control* control, std::source_location where) {
    // A null control raises ERROR_ARGUMENT_NULL and a disposed one raises
    // ERROR_ARGUMENT_NOT_VALID, both reported at `where`.
    if (!control) KIT::error(KIT::ERROR_ARGUMENT_NULL, where);
    if (control->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID, where);
    return control;
}

Menu* Menu::checkNullMenu(Menu* menu, std::source_location where) {
    if (!menu) KIT::error(KIT::ERROR_ARGUMENT_NULL, where);
    if (menu->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID, where);
    return menu;
}

// A control's menu is a pop-up on the shell that the control names as its menuShell.
Ref<Menu> Menu::create(Control* parent) { return create(checkNullControl(parent)->menuShell(), KIT::POP_UP); }

Ref<Menu> Menu::create(Decorations* parent, int style) {
    Ref<Menu> menu(new Menu(parent, style, nullptr));
    menu->createWidget();
    return menu;
}

// A submenu is a drop-down that shares the parent menu's Decorations.
Ref<Menu> Menu::create(Menu* parentMenu) { return create(checkNullMenu(parentMenu)->parent, KIT::DROP_DOWN); }

void Menu::createHandle() {
    if (handle) return;
    // BAR gets a menu-bar handle. POP_UP and DROP_DOWN both get a pop-up handle.
    handle = (style & KIT::BAR) ? CreateMenu() : CreatePopupMenu();
    if (!handle) error(KIT::ERROR_NO_MORE_HANDLES);
}

void Menu::createWidget() {
    createHandle();
    // The handle exists before the parent registers the menu.
    parent->addMenu(this);
}

// ---- Items -----------------------------------------------------------------------------------------

int Menu::getNativeItemCount() { return GetMenuItemCount(handle); }

void Menu::createItem(MenuItem* item, int index) {
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    const int count = getNativeItemCount();
    // index may equal count, which appends. With 3 items, the valid indices are 0 to 3.
    if (index < 0 || index > count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // The item is registered with the display before the native insert, and it is unregistered
    // again if the insert fails.
    display->addMenuItem(item);
    // The real text follows with setText; an empty text would make the
    // system draw the item as a separator.
    HeapText placeholder(L" ");
    MENUITEMINFOW info = menuItemInfo(MIIM_ID | MIIM_TYPE | MIIM_DATA);
    // The id goes into both wID and dwItemData. Position-based lookups read dwItemData, and
    // getDefaultItem reads wID by command.
    info.wID = static_cast<UINT>(item->id);
    info.dwItemData = static_cast<ULONG_PTR>(item->id);
    info.fType = static_cast<UINT>(item->widgetStyle());
    OS::setMenuItemText(info, placeholder.get());
    // If the block was not allocated, the && short-circuit skips the insert and the call counts as
    // a failure.
    const bool ok = placeholder.get() && InsertMenuItemW(handle, static_cast<UINT>(index), TRUE, &info);
    if (!ok) {
        display->removeMenuItem(item);
        error(KIT::ERROR_ITEM_NOT_ADDED);
    }
    redraw();
}

void Menu::destroyItem(MenuItem* item) {
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    // The item is found by its command id, not by position, so its current index does not matter.
    if (!DeleteMenu(handle, static_cast<UINT>(item->id), MF_BYCOMMAND)) error(KIT::ERROR_ITEM_NOT_REMOVED);
    redraw();
}

int Menu::getItemCount() {
    checkWidget();
    return getNativeItemCount();
}

MenuItem* Menu::getItem(int index) {
    checkWidget();
    MENUITEMINFOW info = menuItemInfo(MIIM_DATA);
    // A negative index is rejected before the cast to UINT, where -1 would become a very large
    // position. A position past the end makes GetMenuItemInfoW fail, which gives the same error.
    if (index < 0 || !GetMenuItemInfoW(handle, static_cast<UINT>(index), TRUE, &info)) {
        error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    }
    return display->getMenuItem(static_cast<int>(info.dwItemData));
}

std::vector<Ref<MenuItem>> Menu::getItems() {
    checkWidget();
    std::vector<Ref<MenuItem>> items;
    // GetMenuItemCount returns -1 on failure. Clamping to 0 keeps the size_t cast from turning
    // that into a huge reservation.
    items.reserve(static_cast<size_t>(std::max(0, getNativeItemCount())));
    MENUITEMINFOW info = menuItemInfo(MIIM_DATA);
    // The walk stops at the first position GetMenuItemInfoW cannot read, so the count is only a
    // size hint. Ids with no MenuItem on the display are skipped.
    for (UINT index = 0; GetMenuItemInfoW(handle, index, TRUE, &info); ++index) {
        if (MenuItem* item = display->getMenuItem(static_cast<int>(info.dwItemData))) items.emplace_back(item);
    }
    return items;
}

int Menu::indexOf(MenuItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    if (item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // An item of another menu gives -1 without any native search.
    if (item->parent != this) return -1;
    MENUITEMINFOW info = menuItemInfo(MIIM_DATA);
    for (UINT index = 0; GetMenuItemInfoW(handle, index, TRUE, &info); ++index) {
        if (static_cast<int>(info.dwItemData) == item->id) return static_cast<int>(index);
    }
    return -1;
}

MenuItem* Menu::getDefaultItem() {
    checkWidget();
    // With FALSE, the result is a command id, and it is -1 when there is no default.
    // GMDI_USEDISABLED also returns a disabled default.
    const UINT id = GetMenuDefaultItem(handle, FALSE, GMDI_USEDISABLED);
    if (id == static_cast<UINT>(-1)) return nullptr;
    MENUITEMINFOW info = menuItemInfo(MIIM_ID);
    // The item is looked up by command (FALSE), then mapped through wID.
    if (GetMenuItemInfoW(handle, id, FALSE, &info)) return display->getMenuItem(static_cast<int>(info.wID));
    return nullptr;
}

void Menu::setDefaultItem(MenuItem* item) {
    checkWidget();
    // A null item leaves newId at -1, which clears the default. An item belonging to another menu
    // is ignored.
    int newId = -1;
    if (item) {
        if (item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (item->parent != this) return;
        newId = item->id;
    }
    const int oldId = static_cast<int>(GetMenuDefaultItem(handle, FALSE, GMDI_USEDISABLED));
    // The redraw is skipped when nothing changes. For example, clearing when there is no default
    // compares -1 with -1.
    if (newId == oldId) return;
    SetMenuDefaultItem(handle, static_cast<UINT>(newId), FALSE);
    redraw();
}

// ---- State -------------------------------------------------------------------------------------------

bool Menu::getEnabled() {
    checkWidget();
    return (state & DISABLED) == 0;
}

void Menu::setEnabled(bool enabled) {
    checkWidget();
    // Nothing native changes: the window's hit test and the accelerator
    // translation consult the state bit.
    if (enabled) {
        state &= ~DISABLED;
    } else {
        state |= DISABLED;
    }
}

bool Menu::isEnabled() {
    checkWidget();
    Menu* parentMenu = getParentMenu();
    // A top-level menu defers to its window. A submenu recurses up the cascade chain, so an
    // enabled submenu under a disabled menu reports false.
    if (!parentMenu) return getEnabled() && parent->isEnabled();
    return getEnabled() && parentMenu->isEnabled();
}

Decorations* Menu::getParent() {
    checkWidget();
    return parent;
}

MenuItem* Menu::getParentItem() {
    checkWidget();
    return cascade;
}

void Menu::setCascade(MenuItem* item) {
    // Up from the item's menu through the cascades; each menu is looked at
    // once, so a chain made some other way cannot keep the walk going.
    std::unordered_set<Menu*> seen;
    // seen.insert(m).second is false on a revisit, which ends the walk. Finding this menu among
    // the item's menu and its ancestors means the cascade would close a cycle. For example,
    // B.setCascade on an item of B itself raises CANNOT_SET_MENU.
    for (Menu* m = item ? item->parent : nullptr; m && seen.insert(m).second;
         m = m->cascade ? m->cascade->parent : nullptr) {
        if (m == this) KIT::error(KIT::ERROR_CANNOT_SET_MENU);
    }
    cascade = item;
}

Menu* Menu::getParentMenu() {
    checkWidget();
    return cascade ? cascade->getParent() : nullptr;
}

Shell* Menu::getShell() {
    checkWidget();
    return parent->getShell();
}

bool Menu::getVisible() {
    checkWidget();
    // A bar counts as visible only while it is the menu bar of its menu shell.
    if (style & KIT::BAR) return this == parent->menuShell()->getMenuBar();
    if (style & KIT::POP_UP) {
        // A pop-up queued by setVisible(true) counts as visible before it is tracked.
        const auto& popups = display->pendingPopups();
        if (std::find(popups.begin(), popups.end(), this) != popups.end()) return true;
    }
    Shell* shell = getShell();
    // Otherwise this menu is visible only if it is on the parent chain of the shell's active menu.
    Menu* menu = shell->activeMenu;
    while (menu && menu != this) menu = menu->getParentMenu();
    return menu == this;
}

bool Menu::isVisible() {
    checkWidget();
    return getVisible();
}

graphics::Rectangle Menu::getBounds() {
    checkWidget();
    if ((style & KIT::BAR) && parent->getMenuBar() == this) {
        MENUBARINFO info{};
        info.cbSize = sizeof(info);
        // A bar's bounds come from the window's menu bar. If that query fails, the result is an
        // empty rectangle.
        if (GetMenuBarInfo(parent->getHandle(), OBJID_MENU, 0, &info)) {
            return graphics::Rectangle(info.rcBar.left, info.rcBar.top, info.rcBar.right - info.rcBar.left,
                                       info.rcBar.bottom - info.rcBar.top);
        }
        return graphics::Rectangle(0, 0, 0, 0);
    }
    const int count = getNativeItemCount();
    if (count > 0) {
        RECT r1{}, r2{};
        if (GetMenuItemRect(nullptr, handle, 0, &r1) &&
            GetMenuItemRect(nullptr, handle, static_cast<UINT>(count - 1), &r2)) {
            // The rectangle runs from the first item to the last, padded by 2 on each side. For
            // example, r1 at (100,50) and r2 spanning 100 to 180 with bottom 150 give
            // (98,48,84,104). The width comes from the last item only.
            return graphics::Rectangle(r1.left - 2, r1.top - 2, r2.right - r2.left + 4, r2.bottom - r1.top + 4);
        }
    }
    return graphics::Rectangle(0, 0, 0, 0);
}

// ---- Colours -------------------------------------------------------------------------------------------

int Menu::defaultBackground() { return static_cast<int>(GetSysColor(COLOR_MENU)); }
int Menu::defaultForeground() { return static_cast<int>(GetSysColor(COLOR_MENUTEXT)); }

Ref<graphics::Color> Menu::getBackground() {
    checkWidget();
    // An unset colour falls back to the system menu colour, and a Color is made from the pixel on
    // each call.
    return graphics::Color::createFromHandle(display, background.has() ? background.value() : defaultBackground());
}

Ref<graphics::Color> Menu::getForeground() {
    checkWidget();
    return graphics::Color::createFromHandle(display, foreground.has() ? foreground.value() : defaultForeground());
}

void Menu::setBackground(graphics::Color* color) {
    checkWidget();
    graphics::OptionalPixel pixel;
    if (color) {
        if (color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        pixel = graphics::OptionalPixel(color->handle);
    }
    // A null color clears the colour. An unchanged value returns early, so the brush is not
    // rebuilt.
    if (pixel == background) return;
    background = pixel;
    updateBackground();
}

void Menu::setForeground(graphics::Color* color) {
    checkWidget();
    graphics::OptionalPixel pixel;
    if (color) {
        if (color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        pixel = graphics::OptionalPixel(color->handle);
    }
    if (pixel == foreground) return;
    foreground = pixel;
    updateForeground();
}

Ref<graphics::Image> Menu::getBackgroundImage() {
    checkWidget();
    return backgroundImage;
}

void Menu::setBackgroundImage(graphics::Image* image) {
    checkWidget();
    if (image) {
        if (image->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        // Only bitmaps are accepted, because updateBackground turns the handle into a pattern
        // brush as an HBITMAP.
        if (image->type != KIT::BITMAP) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    if (backgroundImage.get() == image) return;
    backgroundImage = Ref<graphics::Image>(image);
    updateBackground();
}

void Menu::updateBackground() {
    // The old brush is released first. An image takes priority over a colour, and with neither,
    // hbrBack is null.
    backgroundBrush.reset();
    if (backgroundImage) {
        backgroundBrush.reset(CreatePatternBrush(static_cast<HBITMAP>(backgroundImage->handle)));
    } else if (background.has()) {
        backgroundBrush.reset(CreateSolidBrush(static_cast<COLORREF>(background.value())));
    }
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_BACKGROUND;
    info.hbrBack = backgroundBrush.get();
    SetMenuInfo(handle, &info);
}

void Menu::updateForeground() {
    // Below 4.10, the colour is stored but nothing native changes.
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) return;
    // Items with a foreground colour are drawn by the toolkit (WM_DRAWITEM),
    // which sets the text colour.
    MENUITEMINFOW info = menuItemInfo(MIIM_BITMAP);
    info.hbmpItem = HBMMENU_CALLBACK;
    const int count = getNativeItemCount();
    // Every position gets the callback bitmap, so every item is drawn by the toolkit.
    for (int i = 0; i < count; ++i) SetMenuItemInfoW(handle, static_cast<UINT>(i), TRUE, &info);
    redraw();
}

// ---- Location and visibility --------------------------------------------------------------------

void Menu::setLocation(int x, int y) {
    checkWidget();
    // Bars and drop-downs have no location of their own, so the call is ignored without an error.
    if (style & (KIT::BAR | KIT::DROP_DOWN)) return;
    this->x = x;
    this->y = y;
    // With hasLocation set, setVisibleInternal opens the menu at x and y instead of at the last
    // message position.
    hasLocation = true;
}

void Menu::setLocationPoint(const graphics::Point* location) {
    checkWidget();
    if (!location) error(KIT::ERROR_ARGUMENT_NULL);
    setLocation(location->x, location->y);
}

void Menu::setVisible(bool visible) {
    checkWidget();
    if (style & (KIT::BAR | KIT::DROP_DOWN)) return;
    if (visible) {
        // Showing only queues the menu on the display. Hiding also removes it from the queue and
        // ends a running menu loop.
        display->addPopup(this);
    } else {
        display->removePopup(this);
        setVisibleInternal(false);
    }
}

void Menu::setVisibleInternal(bool visible) {
    checkWidget();
    if (style & (KIT::BAR | KIT::DROP_DOWN)) return;
    HWND owner = parent->getHandle();
    if (!visible) {
        // WM_CANCELMODE sent to the owner ends a menu loop that is tracking.
        SendMessageW(owner, WM_CANCELMODE, 0, 0);
        return;
    }
    UINT flags = TPM_LEFTBUTTON;
    // A negative key state means the button is down. When the left button is up, the right button
    // can also choose items.
    if (GetKeyState(VK_LBUTTON) >= 0) flags |= TPM_RIGHTBUTTON;
    if (style & KIT::RIGHT_TO_LEFT) flags |= TPM_RIGHTALIGN;
    // A mirrored parent flips the alignment, so right alignment is dropped and set again only for
    // an explicit LEFT_TO_RIGHT.
    if (parent->getStyle() & KIT::MIRRORED) {
        flags &= ~TPM_RIGHTALIGN;
        if (style & KIT::LEFT_TO_RIGHT) flags |= TPM_RIGHTALIGN;
    }
    int nX = x, nY = y;
    if (!hasLocation) {
        const DWORD pos = GetMessagePos();
        // The short cast keeps negative screen coordinates. For example, a LOWORD of 0xFFF6
        // becomes -10.
        nX = static_cast<short>(LOWORD(pos));
        nY = static_cast<short>(HIWORD(pos));
    }
    // TrackPopupMenu runs the menu's modal loop; callbacks inside it park
    // their exceptions, which come out here.
    const BOOL shown = TrackPopupMenu(handle, flags, nX, nY, 0, owner, nullptr);
    NativeGuard::rethrowPending();
    if (!shown && getNativeItemCount() == 0) {
        // An empty menu never opens, yet its Show was sent: close it the way
        // the system closes a menu, so Hide follows.
        SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, internal::win32::messages::MENU_CLOSED), 0);
        NativeGuard::rethrowPending();
    }
}

// A menu that is not visible is not redrawn. A bar is queued on the display, and any other menu is
// updated at once.
void Menu::redraw() {
    if (!isVisible()) return;
    if (style & KIT::BAR) {
        display->addBar(this);
    } else {
        update();
    }
}

void Menu::update() {
    if (style & KIT::BAR) {
        // A bar is drawn only while it is the window's current menu bar.
        if (this == parent->getMenuBar()) DrawMenuBar(parent->getHandle());
        return;
    }
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) return;
    bool hasImage = false, hasCheck = false;
    std::vector<Ref<MenuItem>> items = getItems();
    // The scan looks for any image and any check or radio item, and stops once both are found.
    for (const auto& item : items) {
        if (item->getImage()) hasImage = true;
        if (item->style & (KIT::CHECK | KIT::RADIO)) hasCheck = true;
        if (hasImage && hasCheck) break;
    }
    if (!OS::IsWin95 && OS::WIN32_VERSION < OS::makeVersion(6, 0)) {
        // Before 6.0 item images are drawn by the toolkit; the items without
        // one still need the callback so that their text lines up.
        MENUITEMINFOW info = menuItemInfo(MIIM_BITMAP);
        for (const auto& item : items) {
            // An item with an image is left alone unless a foreground is set. Other items get the
            // callback when any item has an image or a foreground is set, and no bitmap otherwise.
            // For example, one image item with no foreground gives every other item
            // HBMMENU_CALLBACK.
            if (!item->getImage() || foreground.has()) {
                info.hbmpItem = (hasImage || foreground.has()) ? HBMMENU_CALLBACK : nullptr;
                SetMenuItemInfoW(handle, static_cast<UINT>(item->id), FALSE, &info);
            }
        }
    }
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    // The current style is read first, so only the check-or-bitmap bit changes.
    GetMenuInfo(handle, &info);
    // Images alone share the check column instead of adding one of their own.
    if (hasImage && !hasCheck) {
        info.dwStyle |= MNS_CHECKORBMP;
    } else {
        info.dwStyle &= ~MNS_CHECKORBMP;
    }
    SetMenuInfo(handle, &info);
}

// ---- Listeners ---------------------------------------------------------------------------------------

void Menu::addHelpListener(events::HelpListener* listener) { addTypedListeners(listener, {KIT::Help}); }

void Menu::removeHelpListener(events::HelpListener* listener) { removeTypedListeners(listener, {KIT::Help}); }

void Menu::addMenuListener(events::MenuListener* listener) { addTypedListeners(listener, {KIT::Hide, KIT::Show}); }

void Menu::removeMenuListener(events::MenuListener* listener) {
    removeTypedListeners(listener, {KIT::Hide, KIT::Show});
}

// ---- Accelerators and moving between windows ----------------------------------------------------

void Menu::destroyAccelerators() {
    checkWidget();
    // Accelerators belong to the window, so the menu only passes the call on.
    parent->destroyAccelerators();
}

void Menu::fixMenus(Decorations* newParent) {
    if (!newParent) error(KIT::ERROR_ARGUMENT_NULL);
    // Items are moved first, so their submenus follow to the new window.
    for (const auto& item : getItems()) item->fixMenus(newParent);
    const auto alive = keepAlive(this);  // leaving the old parent drops its reference, maybe the last
    parent->removeMenu(this);
    newParent->addMenu(this);
    // parent is switched only after the menu is registered with the new window.
    parent = newParent;
}

// ---- Names and disposal -------------------------------------------------------------------------------

std::string Menu::getNameText() const {
    std::string result;
    // Without a display the name is empty. Otherwise the item names are joined with ", " in native
    // order.
    if (!display) return result;
    MENUITEMINFOW info = menuItemInfo(MIIM_DATA);
    bool first = true;
    for (UINT index = 0; GetMenuItemInfoW(handle, index, TRUE, &info); ++index) {
        MenuItem* item = display->getMenuItem(static_cast<int>(info.dwItemData));
        if (!item) continue;
        if (!first) result += ", ";
        first = false;
        result += item->getNameText();
    }
    return result;
}

void Menu::destroyWidget() {
    // The cascade and handle are saved because releaseHandle clears both fields.
    MenuItem* oldCascade = cascade;
    HMENU oldHandle = handle;
    releaseHandle();
    // A drop-down menu leaves its cascade item natively too, as when the item
    // is given no menu: the item opens nothing, so neither the released items
    // (whose ids new items take) nor the deleted background brush can be
    // reached from it.
    if (oldCascade) oldCascade->setMenuInternal(nullptr, true);
    // The native menu is destroyed only after the cascade item has let go of it.
    if (oldHandle) DestroyMenu(oldHandle);
}

void Menu::releaseChildren(bool destroy) {
    // Once the menu is disposed, the lambda yields no items, so a released handle is never walked.
    releaseEvery([this] { return isDisposed() ? std::vector<Ref<MenuItem>>() : getItems(); });
    Widget::releaseChildren(destroy);
}

void Menu::releaseHandle() {
    Widget::releaseHandle();
    // The fields are cleared after the base release, so later calls see neither a handle nor a
    // cascade.
    handle = nullptr;
    cascade = nullptr;
}

void Menu::releaseParent() {
    Widget::releaseParent();
    // A bar leaves the redraw list and clears the window's menu bar if it is this one. A pop-up
    // leaves the pending list.
    if (style & KIT::BAR) {
        display->removeBar(this);
        if (parent->getMenuBar() == this) parent->setMenuBar(nullptr);
    } else if (style & KIT::POP_UP) {
        display->removePopup(this);
    }
}

void Menu::releaseWidget() {
    Widget::releaseWidget();
    // The display's redraw and pop-up lists do not own their menus: a menu
    // released with its window (without releaseParent) must leave them too.
    if (display) {
        display->removeBar(this);
        display->removePopup(this);
    }
    // The image and brush are dropped, then the menu unregisters from its parent before parent is
    // nulled.
    backgroundImage = nullptr;
    backgroundBrush.reset();
    if (parent) parent->removeMenu(this);
    parent = nullptr;
}

}  // namespace kit::widgets
