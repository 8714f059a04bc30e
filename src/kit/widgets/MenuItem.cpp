/*
 * Implements a menu entry on top of a native Win32 menu: each read or write of enabled, checked,
 * text, image or sub-menu state goes through GetMenuItemInfoW or SetMenuItemInfoW on the parent
 * menu's handle, addressed by the item's command id. Changes that alter what is shown end with
 * parent->redraw(). Changes that alter keyboard shortcuts end with parent->destroyAccelerators(),
 * so the window later rebuilds its table from fillAccel. The window's message handlers call
 * wmCommandChild, wmDrawChild and wmMeasureChild. Disposal runs destroyWidget and the release
 * steps, which drop the drop-down menu, the bitmap and the display's table entry.
 */
#include "kit/widgets/MenuItem.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "kit/KIT.h"
#include "kit/events/ArmListener.h"
#include "kit/events/HelpListener.h"
#include "kit/events/SelectionListener.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/Menu.h"

namespace kit::widgets {

using internal::win32::OS;

namespace {

// Every native query below starts from this zeroed record, so only the members named in the mask
// are read or written by the system.
MENUITEMINFOW itemInfoOf(UINT mask) {
    MENUITEMINFOW info{};
    info.cbSize = static_cast<UINT>(OS::getMenuItemInfoSize());
    info.fMask = mask;
    return info;
}

// Whether `target` is `menu` or a drop-down menu somewhere below its items.
bool reaches(Menu* menu, Menu* target) {
    // Iterative depth-first walk with an explicit stack; the seen set also ends the walk if menus
    // already form a circle. Example: A cascades to B and B to C; reaches(A, C) pops A and pushes
    // B, then pops B and pushes C, then pops C and returns true.
    std::vector<Menu*> pending{menu};
    std::unordered_set<Menu*> seen;  // a drop-down menu reached twice is looked into once
    while (!pending.empty()) {
        Menu* next = pending.back();
        pending.pop_back();
        if (next == target) return true;
        // A disposed menu is still compared with the target, but its items are not looked into.
        if (!seen.insert(next).second || next->isDisposed()) continue;
        for (const Ref<MenuItem>& item : next->getItems()) {
            if (Menu* below = item->getMenu()) pending.push_back(below);
        }
    }
    return false;
}

// The value is stored in a function-local static, and initStaticsOnce fills it.
int& margin() {
    static int value = 0;
    return value;
}

void initStaticsOnce() {
    static std::once_flag once;
    // call_once lets the first caller on any thread set the margin; every later call sees the same
    // value.
    std::call_once(once, [] { margin() = OS::IsWin95 ? 2 : 1; });
}

}  // namespace

// Calls initStaticsOnce itself, so static callers get the value even before any item has been
// constructed.
int MenuItem::marginWidth() {
    initStaticsOnce();
    return margin();
}

int MenuItem::marginHeight() { return marginWidth(); }

// ---- Creation ------------------------------------------------------------------------------------

int MenuItem::checkStyle(int style) {
    return checkBits(style, KIT::PUSH, KIT::CHECK, KIT::RADIO, KIT::SEPARATOR, KIT::CASCADE, 0);
}

// The style is checked before Item's constructor stores it.
MenuItem::MenuItem(Menu* parent, int style) : Item(parent, checkStyle(style)) {
    initStaticsOnce();
    this->parent = parent;
}

// A null parent raises an error before anything is built. The item is appended at the current
// count, so in a menu of 3 items it goes to index 3.
Ref<MenuItem> MenuItem::create(Menu* parent, int style) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<MenuItem> item(new MenuItem(parent, style));
    parent->createItem(item.get(), parent->getItemCount());
    return item;
}

Ref<MenuItem> MenuItem::create(Menu* parent, int style, int index) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<MenuItem> item(new MenuItem(parent, style));
    parent->createItem(item.get(), index);
    return item;
}

// Its base waives the check; this class makes it again.
void MenuItem::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

int MenuItem::widgetStyle() {
    checkWidget();
    int bits = 0;
    Decorations* shell = parent->getParent();
    const int menuStyle = parent->getStyle();
    // Right-justify and right-order are added when the menu's direction opposes the window's: a
    // LEFT_TO_RIGHT menu in a MIRRORED window, or a RIGHT_TO_LEFT menu in an unmirrored one. For
    // the kind, SEPARATOR is tested before RADIO, and every other kind becomes a string.
    if ((shell->getStyle() & KIT::MIRRORED) != 0) {
        if (menuStyle & KIT::LEFT_TO_RIGHT) bits |= MFT_RIGHTJUSTIFY | MFT_RIGHTORDER;
    } else if (menuStyle & KIT::RIGHT_TO_LEFT) {
        bits |= MFT_RIGHTJUSTIFY | MFT_RIGHTORDER;
    }
    if (style & KIT::SEPARATOR) return bits | MFT_SEPARATOR;
    if (style & KIT::RADIO) return bits | MFT_RADIOCHECK;
    return bits | MFT_STRING;
}

// ---- Listeners -------------------------------------------------------------------------------------

void MenuItem::addArmListener(events::ArmListener* listener) { addTypedListeners(listener, {KIT::Arm}); }

void MenuItem::removeArmListener(events::ArmListener* listener) { removeTypedListeners(listener, {KIT::Arm}); }

void MenuItem::addHelpListener(events::HelpListener* listener) { addTypedListeners(listener, {KIT::Help}); }

void MenuItem::removeHelpListener(events::HelpListener* listener) { removeTypedListeners(listener, {KIT::Help}); }

void MenuItem::addSelectionListener(events::SelectionListener* listener) {
    // One listener is registered for both Selection and DefaultSelection.
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void MenuItem::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

// ---- Fields ----------------------------------------------------------------------------------------

Menu* MenuItem::getParent() {
    checkWidget();
    return parent;
}

int MenuItem::getAccelerator() {
    checkWidget();
    return accelerator;
}

void MenuItem::setAccelerator(int value) {
    checkWidget();
    // An unchanged value returns before the accelerator table is dropped; otherwise the window
    // rebuilds the table with the new key.
    if (accelerator == value) return;
    accelerator = value;
    parent->destroyAccelerators();
}

// ---- Enabled state ---------------------------------------------------------------------------------

bool MenuItem::getEnabled() {
    checkWidget();
    // A separator's enabled state lives in the widget's own DISABLED bit and is not read from the
    // native menu.
    if (style & KIT::SEPARATOR) return (state & DISABLED) == 0;
    MENUITEMINFOW info = itemInfoOf(MIIM_STATE);
    if (!GetMenuItemInfoW(parent->getHandle(), static_cast<UINT>(id), FALSE, &info)) {
        error(KIT::ERROR_CANNOT_GET_ENABLED);
    }
    // An item counts as disabled when either the disabled or the grayed bit is set.
    return (info.fState & (MFS_DISABLED | MFS_GRAYED)) == 0;
}

void MenuItem::setEnabled(bool enabled) {
    checkWidget();
    // For a separator the own bit is updated, and the native update below still runs.
    if (style & KIT::SEPARATOR) {
        if (enabled) {
            state &= ~DISABLED;
        } else {
            state |= DISABLED;
        }
    }
    HMENU hMenu = parent->getHandle();
    MENUITEMINFOW info = itemInfoOf(MIIM_STATE);
    if (!GetMenuItemInfoW(hMenu, static_cast<UINT>(id), FALSE, &info)) error(KIT::ERROR_CANNOT_SET_ENABLED);
    constexpr UINT bits = MFS_DISABLED | MFS_GRAYED;
    // Enabling clears both bits and disabling sets both. When the native state already matches,
    // the method returns before any SetMenuItemInfoW, accelerator rebuild or redraw.
    if (enabled) {
        if ((info.fState & bits) == 0) return;
        info.fState &= ~bits;
    } else {
        if ((info.fState & bits) == bits) return;
        info.fState |= bits;
    }
    if (!SetMenuItemInfoW(hMenu, static_cast<UINT>(id), FALSE, &info)) {
        // Newer systems refuse to change the default item, yet change it.
        const bool isDefault = OS::WIN32_VERSION >= OS::makeVersion(6, 0) &&
                               static_cast<int>(GetMenuDefaultItem(hMenu, FALSE, GMDI_USEDISABLED)) == id;
        if (!isDefault) error(KIT::ERROR_CANNOT_SET_ENABLED);
    }
    // A disabled item leaves the accelerator table.
    parent->destroyAccelerators();
    parent->redraw();
}

// True only when both the item and its menu are enabled.
bool MenuItem::isEnabled() { return getEnabled() && parent->isEnabled(); }

// ---- Selection -------------------------------------------------------------------------------------

bool MenuItem::getSelection() {
    checkWidget();
    // Push, separator and cascade items always report false, and setSelection ignores them.
    if (!(style & (KIT::CHECK | KIT::RADIO))) return false;
    MENUITEMINFOW info = itemInfoOf(MIIM_STATE);
    if (!GetMenuItemInfoW(parent->getHandle(), static_cast<UINT>(id), FALSE, &info)) {
        error(KIT::ERROR_CANNOT_GET_SELECTION);
    }
    return (info.fState & MFS_CHECKED) != 0;
}

void MenuItem::setSelection(bool selected) {
    checkWidget();
    if (!(style & (KIT::CHECK | KIT::RADIO))) return;
    HMENU hMenu = parent->getHandle();
    MENUITEMINFOW info = itemInfoOf(MIIM_STATE);
    if (!GetMenuItemInfoW(hMenu, static_cast<UINT>(id), FALSE, &info)) error(KIT::ERROR_CANNOT_SET_SELECTION);
    if (selected) {
        info.fState |= MFS_CHECKED;
    } else {
        info.fState &= ~MFS_CHECKED;
    }
    if (!SetMenuItemInfoW(hMenu, static_cast<UINT>(id), FALSE, &info)) {
        const bool isDefault = OS::WIN32_VERSION >= OS::makeVersion(6, 0) &&
                               static_cast<int>(GetMenuDefaultItem(hMenu, FALSE, GMDI_USEDISABLED)) == id;
        if (!isDefault) error(KIT::ERROR_CANNOT_SET_SELECTION);
    }
    parent->redraw();
}

// Returns false for a non-radio item, which ends the group scan in selectRadio. A radio item posts
// Selection only when its state actually changes, so neighbours that get unchecked are notified.
bool MenuItem::setRadioSelection(bool value) {
    if (!(style & KIT::RADIO)) return false;
    if (getSelection() != value) {
        setSelection(value);
        postEvent(KIT::Selection);
    }
    return true;
}

void MenuItem::selectRadio() {
    std::vector<Ref<MenuItem>> items = parent->getItems();
    int index = 0;
    while (index < static_cast<int>(items.size()) && items[static_cast<size_t>(index)].get() != this) ++index;
    // The group is the run of radio items around this one.
    for (int i = index - 1; i >= 0 && items[static_cast<size_t>(i)]->setRadioSelection(false); --i) {
    }
    for (int i = index + 1;
         i < static_cast<int>(items.size()) && items[static_cast<size_t>(i)]->setRadioSelection(false); ++i) {
    }
    setSelection(true);
}

// A check item toggles. A radio item toggles in a NO_RADIO_GROUP menu and otherwise selects itself
// within its group. Every click then passes a Selection event that carries the current input
// state.
Result MenuItem::wmCommandChild(WPARAM, LPARAM) {
    if (style & KIT::CHECK) {
        setSelection(!getSelection());
    } else if (style & KIT::RADIO) {
        if (parent->getStyle() & KIT::NO_RADIO_GROUP) {
            setSelection(!getSelection());
        } else {
            selectRadio();
        }
    }
    auto event = make<Event>();
    setInputState(event.get(), KIT::Selection);
    postEventRecord(KIT::Selection, event);
    return std::nullopt;
}

// ---- Text, image and sub-menu -------------------------------------------------------------------------

void MenuItem::setText(std::string_view newText) {
    checkWidget();
    // Separators have no text, and unchanged text returns before any native call.
    if (style & KIT::SEPARATOR) return;
    if (text == newText) return;
    Item::setText(newText);
    // The wide text is copied into a zeroed heap block one wchar_t longer, so it ends in a
    // terminator. "Open" takes 5 × 2 = 10 bytes. UniqueHeapBlock frees the block when setText
    // returns, after SetMenuItemInfoW has used it.
    const std::wstring wide = OS::toWidez(text);
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    const internal::win32::UniqueHeapBlock owned(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    auto* block = static_cast<wchar_t*>(owned.get());
    if (!block) error(KIT::ERROR_CANNOT_SET_TEXT);
    std::copy(wide.begin(), wide.end(), block);
    MENUITEMINFOW info{};
    // Before 4.10 there is no MIIM_STRING; MIIM_TYPE sets the type along with the text, so fType
    // must carry widgetStyle().
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) {
        info = itemInfoOf(MIIM_TYPE);
        info.fType = static_cast<UINT>(widgetStyle());
    } else {
        info = itemInfoOf(MIIM_STRING);
    }
    OS::setMenuItemText(info, block);
    if (!SetMenuItemInfoW(parent->getHandle(), static_cast<UINT>(id), FALSE, &info)) error(KIT::ERROR_CANNOT_SET_TEXT);
    parent->redraw();
}

void MenuItem::setImage(Ref<graphics::Image> newImage) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    Item::setImage(std::move(newImage));
    // Without MIIM_BITMAP the image is kept only on the Item.
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) return;
    MENUITEMINFOW info = itemInfoOf(MIIM_BITMAP);
    // With a menu foreground or before 6.0, HBMMENU_CALLBACK makes the system ask wmMeasureChild
    // and wmDrawChild for the image. Otherwise a 32-bit DIB copy is handed over; it is held in
    // bitmap while the item shows it, and a null image resets it.
    if (parent->foregroundPixel().has() || OS::WIN32_VERSION < OS::makeVersion(6, 0)) {
        info.hbmpItem = HBMMENU_CALLBACK;
    } else {
        bitmap = image ? Display::create32bitDIB(image.get()) : internal::win32::UniqueBitmap();
        info.hbmpItem = bitmap.get();
    }
    SetMenuItemInfoW(parent->getHandle(), static_cast<UINT>(id), FALSE, &info);
    parent->redraw();
}

void MenuItem::setMenu(Menu* newMenu) {
    checkWidget();
    // A non-cascade item fails even for a null menu; a null menu detaches the current one.
    if (!(style & KIT::CASCADE)) error(KIT::ERROR_MENU_ITEM_NOT_CASCADE);
    if (newMenu) {
        if (newMenu->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (!(newMenu->getStyle() & KIT::DROP_DOWN)) error(KIT::ERROR_MENU_NOT_DROP_DOWN);
        // The drop-down menu must belong to the same top-level window as this item's menu.
        if (newMenu->getParent() != parent->getParent()) error(KIT::ERROR_WRONG_PARENT);
        // A drop-down menu that holds this item's own menu would open inside
        // itself: the system refuses it, or worse, accepts a deeper circle.
        if (reaches(newMenu, parent)) error(KIT::ERROR_CANNOT_SET_MENU);
    }
    setMenuInternal(newMenu, false);
}

void MenuItem::setMenuInternal(Menu* newMenu, bool destroy) {
    checkWidget();
    // keepOld holds the old menu alive until the method ends. newMenusItem records the item that
    // held newMenu before, so undo can restore that item's link.
    Menu* oldMenu = menu.get();
    if (oldMenu == newMenu) return;
    Ref<Menu> keepOld = menu;
    MenuItem* newMenusItem = newMenu && !newMenu->isDisposed() ? newMenu->getParentItem() : nullptr;
    // A failure leaves the item and both menus as they were.
    auto undo = [&] {
        if (newMenu) newMenu->setCascade(newMenusItem);
        if (oldMenu) oldMenu->setCascade(this);
        menu = keepOld;
    };
    if (oldMenu) oldMenu->setCascade(nullptr);
    menu = Ref<Menu>(newMenu);

    HMENU hMenu = parent->getHandle();
    MENUITEMINFOW info = itemInfoOf(MIIM_DATA);
    UINT index = 0;
    bool found = false;
    // The native position is needed for re-insertion; the scan ends when GetMenuItemInfoW fails
    // past the last item. If no entry carries the id, only the wrapper's fields have changed and
    // no error is raised.
    while (GetMenuItemInfoW(hMenu, index, TRUE, &info)) {
        if (static_cast<int>(info.dwItemData) == id) {
            found = true;
            break;
        }
        ++index;
    }
    if (!found) return;

    // Re-read text, bitmap and state so they survive the re-insertion. The
    // text is read at its real length, however long it is.
    info = itemInfoOf(MIIM_STRING);
    // With a null buffer and cch 0, the system returns the text length in cch. "Save As" gives cch
    // 7 and a buffer of 8, which leaves room for the terminator.
    OS::setMenuItemText(info, nullptr);
    info.cch = 0;
    GetMenuItemInfoW(hMenu, index, TRUE, &info);
    std::vector<wchar_t> buffer(static_cast<size_t>(info.cch) + 1, L'\0');

    const UINT legacy = OS::WIN32_VERSION < OS::makeVersion(4, 10);
    // The id and item data are read as well, so the re-inserted entry keeps its command id and is
    // still found through the display.
    info = itemInfoOf(MIIM_STATE | MIIM_ID | MIIM_DATA | (legacy ? MIIM_TYPE : (MIIM_BITMAP | MIIM_STRING)));
    OS::setMenuItemText(info, buffer.data());
    info.cch = static_cast<UINT>(buffer.size());
    bool ok = GetMenuItemInfoW(hMenu, index, TRUE, &info) != 0;
    // Without a new menu the native item is given none: left out of the mask,
    // the item would keep opening the old one.
    info.fMask |= MIIM_SUBMENU;
    info.hSubMenu = nullptr;
    if (newMenu) {
        newMenu->setCascade(this);
        info.hSubMenu = newMenu->getHandle();
    }
    if (ok) {
        // With destroy set or no old menu, the entry is updated in place; otherwise it is removed
        // and inserted again.
        if (destroy || !oldMenu) {
            // The item lets go of the old sub-menu, which its owner destroys.
            ok = SetMenuItemInfoW(hMenu, index, TRUE, &info) != 0;
        } else {
            // RemoveMenu keeps the old sub-menu alive for its new owner.
            HMENU oldSubMenu = GetSubMenu(hMenu, static_cast<int>(index));
            RemoveMenu(hMenu, index, MF_BYPOSITION);
            ok = InsertMenuItemW(hMenu, index, TRUE, &info) != 0;
            if (!ok) {
                // The native item goes back as it was, with its old sub-menu.
                MENUITEMINFOW before = info;
                before.fMask |= MIIM_SUBMENU;
                before.hSubMenu = oldSubMenu;
                InsertMenuItemW(hMenu, index, TRUE, &before);
            }
        }
    }
    // undo runs before the error, so the menu field and both cascade links match their state
    // before the call.
    if (!ok) {
        undo();
        error(KIT::ERROR_CANNOT_SET_MENU);
    }
    // The accelerator table is rebuilt, since the items reachable through this cascade have
    // changed.
    parent->destroyAccelerators();
}

// Only the drop-down menu is moved; the item itself holds nothing tied to the window.
void MenuItem::fixMenus(Decorations* newParent) {
    if (menu) menu->fixMenus(newParent);
}

// ---- Accelerators ------------------------------------------------------------------------------------

bool MenuItem::fillAccel(ACCEL* accel) {
    if (!accel) error(KIT::ERROR_ARGUMENT_NULL);
    *accel = ACCEL{};
    // The entry is zeroed first, so a false result leaves it empty. An item with no accelerator, a
    // disabled item or a COMMAND modifier gives nothing.
    if (accelerator == 0 || !getEnabled()) return false;
    if (accelerator & KIT::COMMAND) return false;
    int key = accelerator & KIT::KEY_MASK;
    BYTE fVirt = FVIRTKEY;
    // Key codes are mapped by the display; 27 and 127 become Escape and Delete. Other characters
    // go through VkKeyScanW, whose low byte is the virtual key; the modifiers come from the
    // accelerator bits.
    int vk = Display::untranslateKey(key);
    if (vk != 0) {
        key = vk;
    } else if (key == 27) {
        key = VK_ESCAPE;
    } else if (key == 127) {
        key = VK_DELETE;
    } else {
        // A zero key, or a key code the display could not map, gives no entry.
        if (key == 0 || (key & KIT::KEYCODE_BIT)) return false;
        const SHORT scan = VkKeyScanW(static_cast<WCHAR>(key));
        if (scan == -1) {
            // No key produces the character: match the character itself.
            fVirt = 0;
        } else {
            key = scan & 0xFF;
        }
    }
    accel->key = static_cast<WORD>(key);
    // cmd is the item's command id, so the key press arrives as the same command as a click.
    accel->cmd = static_cast<WORD>(id);
    accel->fVirt = fVirt;
    if (accelerator & KIT::ALT) accel->fVirt |= FALT;
    if (accelerator & KIT::SHIFT) accel->fVirt |= FSHIFT;
    if (accelerator & KIT::CTRL) accel->fVirt |= FCONTROL;
    return true;
}

// ---- Bounds and owner drawing ------------------------------------------------------------------------

graphics::Rectangle MenuItem::getBounds() {
    checkWidget();
    const int index = parent->indexOf(this);
    // An item not found in its menu gets an empty rectangle, and so does any failed native query.
    if (index == -1) return graphics::Rectangle(0, 0, 0, 0);
    Decorations* window = parent->getParent();
    // For the window's current menu bar, GetMenuBarInfo counts items from 1, so index 2 asks for
    // item 3 and subtracts item 1's corner. Pop-ups and other menus use GetMenuItemRect relative
    // to item 0, plus 2.
    if ((parent->getStyle() & KIT::BAR) != 0 && window->getMenuBar() == parent) {
        MENUBARINFO first{}, info{};
        first.cbSize = info.cbSize = sizeof(MENUBARINFO);
        if (!GetMenuBarInfo(window->getHandle(), OBJID_MENU, 1, &first)) return graphics::Rectangle(0, 0, 0, 0);
        if (!GetMenuBarInfo(window->getHandle(), OBJID_MENU, index + 1, &info)) {
            return graphics::Rectangle(0, 0, 0, 0);
        }
        return graphics::Rectangle(info.rcBar.left - first.rcBar.left, info.rcBar.top - first.rcBar.top,
                                   info.rcBar.right - info.rcBar.left, info.rcBar.bottom - info.rcBar.top);
    }
    RECT first{}, rect{};
    if (!GetMenuItemRect(nullptr, parent->getHandle(), 0, &first)) return graphics::Rectangle(0, 0, 0, 0);
    if (!GetMenuItemRect(nullptr, parent->getHandle(), static_cast<UINT>(index), &rect)) {
        return graphics::Rectangle(0, 0, 0, 0);
    }
    return graphics::Rectangle(rect.left - first.left + 2, rect.top - first.top + 2, rect.right - rect.left,
                               rect.bottom - rect.top);
}

// Runs for items drawn through HBMMENU_CALLBACK. The GC wraps the system's device context and is
// disposed before returning.
Result MenuItem::wmDrawChild(WPARAM, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* record = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (live(image)) {  // a disposed image is drawn as none
        auto data = make<graphics::GCData>();
        data->device = display;
        Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(record->hDC, data);
        // In a bar the image goes at twice the margin, otherwise at the item's left edge. With
        // margin 1 and rcItem.top 20, y is 21.
        const int x = (parent->getStyle() & KIT::BAR) ? marginWidth() * 2 : record->rcItem.left;
        const int y = record->rcItem.top + marginHeight();
        if (isEnabled()) {
            gc->drawImage(image.get(), x, y);
        } else {
            // A disabled item draws a temporary grayed copy, which is disposed right after
            // drawing.
            Ref<graphics::Image> disabled =
                graphics::Image::fromImage(display, image.get(), graphics::Image::IMAGE_DISABLE);
            gc->drawImage(disabled.get(), x, y);
            disabled->dispose();
        }
        gc->dispose();
    }
    // The menu's own foreground becomes the text colour on the device context.
    if (parent->foregroundPixel().has()) {
        SetTextColor(record->hDC, static_cast<COLORREF>(parent->foregroundPixel().value()));
    }
    return std::nullopt;
}

Result MenuItem::wmMeasureChild(WPARAM, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* record = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    int width = 0, height = 0;
    // With an image the item is sized to the image: 16×16 with margin 1 gives 18×18.
    if (live(image)) {  // a disposed image is measured as none
        graphics::Rectangle rect = image->getBounds();
        width = rect.width;
        height = rect.height;
    } else {
        MENUINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = MIM_STYLE;
        GetMenuInfo(parent->getHandle(), &info);
        // With no image and no MNS_CHECKORBMP, the width is the widest live image among the
        // siblings. For a widest of 24 and margin 2, that gives width 28 and height 4. If both
        // stay 0, the record is left unchanged.
        if ((info.dwStyle & MNS_CHECKORBMP) == 0) {
            // Line the text up with the items that show an image.
            for (const auto& item : parent->getItems()) {
                if (live(item->image)) width = std::max(width, item->image->getBounds().width);
            }
        }
    }
    if (width != 0 || height != 0) {
        record->itemWidth = static_cast<UINT>(width + marginWidth() * 2);
        record->itemHeight = static_cast<UINT>(height + marginHeight() * 2);
    }
    return std::nullopt;
}

// ---- Names and disposal ------------------------------------------------------------------------------

std::string MenuItem::getNameText() const {
    // Separators are named "|".
    if (style & KIT::SEPARATOR) return "|";
    return text;
}

void MenuItem::destroyWidget() {
    // An item whose entry its menu already deleted has nothing left to remove.
    if (parent && GetMenuState(parent->getHandle(), static_cast<UINT>(id), MF_BYCOMMAND) != static_cast<UINT>(-1))
        parent->destroyItem(this);
    // The parent and id are cleared only after the menu has removed the entry.
    releaseHandle();
}

void MenuItem::releaseChildren(bool destroy) {
    if (menu) {
        // Moving the Ref out empties menu before the drop-down is released; dropDown keeps it
        // alive for the call.
        Ref<Menu> dropDown = std::move(menu);
        dropDown->release(false);
    }
    Item::releaseChildren(destroy);
}

void MenuItem::releaseHandle() {
    Item::releaseHandle();
    parent = nullptr;
    id = -1;
}

void MenuItem::releaseParent() {
    Item::releaseParent();
    if (menu) {
        // menu is emptied first, so the drop-down is disposed through this item only once.
        Ref<Menu> dropDown = std::move(menu);
        dropDown->dispose();
    }
}

void MenuItem::releaseWidget() {
    const auto alive = keepAlive(this);  // the display's item table may hold the last reference
    Item::releaseWidget();
    bitmap.reset();
    // parent may already be null after releaseHandle; the accelerator is then reset to 0 in either
    // case.
    if (accelerator != 0 && parent) parent->destroyAccelerators();
    accelerator = 0;
    if (display) display->removeMenuItem(this);
}

}  // namespace kit::widgets
