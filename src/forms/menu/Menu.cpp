#include "forms/menu/Menu.h"

#include "forms/base/FormsException.h"
#include "forms/base/dlib.h"
#include "forms/internal/win.h"
#include "forms/menu/ContextMenu.h"
#include "forms/menu/MainMenu.h"
#include "forms/menu/MenuTable.h"
#include "kit/internal/win32/OS.h"

namespace forms::menu {

namespace {

constexpr std::string_view SEPARATOR_TEXT = "-";

MENUITEMINFOW record(UINT mask) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

bool byPosition(ItemBy by) { return by == ItemBy::Position; }

}  // namespace

// ----- Menu -----

Menu::~Menu() { destroyHandle(); }

void Menu::destroyHandle() {
    // Taken out natively first: destroying a menu destroys the submenus still
    // in it. The items let go of this menu even when its handle is gone
    // already (shutdown destroys every handle): they may outlive it.
    for (size_t i = items.count(); i-- > 0;) {
        if (handle) RemoveMenu(handle, static_cast<UINT>(i), MF_BYPOSITION);
        MenuItem& item = items[i];
        item.parent_ = nullptr;
        item.index_ = -1;
    }
    if (handle && owned) DestroyMenu(handle);
    handle = nullptr;
}

// The record with the text (UTF-16, zero-terminated) when there is one, for the call.
template <typename Call>
bool withText(MENUITEMINFOW info, const std::string& text, Call&& call) {
    std::wstring wide;
    if (!text.empty()) {
        wide = internal::utf::wide(text);
        kit::internal::win32::OS::setMenuItemText(info, wide.data());
    }
    return call(&info);
}

bool Menu::setInfo(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text) {
    return withText(info, text, [&](const MENUITEMINFOW* i) {
        return internal::utf::setMenuItemInfo(handle, item, byPosition(by), i);
    });
}

bool Menu::insertItem(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text) {
    return withText(info, text, [&](const MENUITEMINFOW* i) {
        return internal::utf::insertMenuItem(handle, item, byPosition(by), i);
    });
}

bool Menu::removeItem(UINT item, UINT flags) { return RemoveMenu(handle, item, flags) != 0; }

// ----- the collection -----

void Menu::MenuItemCollection::renumberFrom(size_t i) {
    for (; i < items_.size(); ++i) items_[i]->index_ = static_cast<int>(i);
}

void Menu::MenuItemCollection::refuseItem(const MenuItem* item) const {
    if (!item) throw base::FormsException("Invalid menu item");
    // An item inside its own submenu would make a native menu that contains itself.
    for (const Menu* m = &owner_; m; m = m->parentMenu())
        if (m == item) throw base::FormsException("Invalid menu item");
}

void Menu::MenuItemCollection::insert(size_t i, kit::Ref<MenuItem> item) {
    refuseItem(item.get());
    // An item lives in one menu at a time: moving it takes it out of the old one first.
    if (item->parent_) item->parent_->items.remove(item.get());
    i = std::min(i, items_.size());
    MenuItem& it = *item;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), std::move(item));
    it.index_ = static_cast<int>(i);
    it.parent_ = &owner_;
    it.attach();
    renumberFrom(i + 1);
}

kit::Ref<MenuItem> Menu::MenuItemCollection::insert(size_t i, std::string_view text) {
    auto item = kit::make<MenuItem>(text);
    insert(i, item);
    return item;
}

kit::Ref<MenuItem> Menu::MenuItemCollection::add(std::string_view text) { return insert(count(), text); }

void Menu::MenuItemCollection::addRange(const std::vector<kit::Ref<MenuItem>>& range) {
    for (const auto& item : range) append(item);
}

void Menu::MenuItemCollection::addRange(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) append(text);
}

void Menu::MenuItemCollection::copyTo(std::vector<kit::Ref<MenuItem>>& target, size_t index) const {
    // The end must be a size a list can have, not a sum that wrapped round.
    if (index > target.max_size() - items_.size()) throw base::FormsException("Invalid menu index");
    if (target.size() < index + items_.size()) target.resize(index + items_.size());
    std::copy(items_.begin(), items_.end(), target.begin() + static_cast<std::ptrdiff_t>(index));
}

void Menu::MenuItemCollection::unhook(size_t i) {
    // Native removal first: the detach may destroy the owner's submenu, now empty.
    owner_.removeItem(static_cast<UINT>(i), MF_BYPOSITION);
    items_[i]->detach();
}

void Menu::MenuItemCollection::removeAt(size_t i) {
    if (i >= items_.size()) throw base::FormsException("Invalid menu index");
    const kit::Ref<MenuItem> keep = items_[i];  // the list holds what may be its last reference
    unhook(i);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    renumberFrom(i);
}

void Menu::MenuItemCollection::remove(const MenuItem* item) {
    if (const int i = indexOf(item); i != -1) removeAt(static_cast<size_t>(i));
}

void Menu::MenuItemCollection::remove(std::string_view text) {
    if (const int i = indexOf(text); i != -1) removeAt(static_cast<size_t>(i));
}

void Menu::MenuItemCollection::replaceAt(size_t i, kit::Ref<MenuItem> item) {
    if (i >= items_.size()) throw base::FormsException("Invalid menu index");
    refuseItem(item.get());
    if (items_[i] == item) return;
    // An item taken from earlier in this list moves the one being replaced up a place.
    if (const int j = indexOf(item.get()); j != -1 && static_cast<size_t>(j) < i) --i;
    if (item->parent_) item->parent_->items.remove(item.get());
    if (i >= items_.size()) throw base::FormsException("Invalid menu index");
    const kit::Ref<MenuItem> old = items_[i];  // the list holds what may be its last reference
    unhook(i);
    MenuItem& it = *item;
    items_[i] = std::move(item);
    it.index_ = static_cast<int>(i);
    it.parent_ = &owner_;
    it.attach();
}

kit::Ref<MenuItem> Menu::MenuItemCollection::replaceAt(size_t i, std::string_view text) {
    if (i >= items_.size()) throw base::FormsException("Invalid menu index");
    auto item = kit::make<MenuItem>(text);
    replaceAt(i, item);
    return item;
}

void Menu::MenuItemCollection::clear() {
    // Each leaves the list as it is unhooked, as removeAt does: detach()
    // counts what is left, and the last item out takes the submenu with it.
    const std::vector<kit::Ref<MenuItem>> keep = items_;
    for (size_t i = items_.size(); i-- > 0;) {
        unhook(i);
        items_.pop_back();
    }
}

int Menu::MenuItemCollection::indexOf(const MenuItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

int Menu::MenuItemCollection::indexOf(std::string_view text) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->equalsText(text)) return static_cast<int>(i);
    return -1;
}

int Menu::MenuItemCollection::forEach(const std::function<int(MenuItem&, size_t)>& f) const {
    const std::vector<kit::Ref<MenuItem>> snapshot = items_;  // f may change the collection
    for (size_t i = 0; i < snapshot.size(); ++i)
        if (const int r = f(*snapshot[i], i)) return r;
    return 0;
}

// ----- MenuItem -----

MenuItem::MenuItem() { id = MenuTable::addItem(this); }

MenuItem::MenuItem(std::string_view text) : MenuItem() { setText(text); }

MenuItem::~MenuItem() { MenuTable::remove(this); }

void MenuItem::setText(std::string_view t) {
    if (items.count() == 0 && t == SEPARATOR_TEXT) {
        setType(type_ | MFT_SEPARATOR);
    } else if (parent_) {
        type_ &= ~static_cast<uint32_t>(MFT_SEPARATOR);
        MENUITEMINFOW info = record(MIIM_STATE | MIIM_TYPE);
        info.fType = type_;
        info.fState = state_;
        parent_->setInfo(id, ItemBy::Command, info, std::string(t));
    }
    text_ = std::string(t);
}

void MenuItem::setType(uint32_t t) {
    if (parent_) {
        MENUITEMINFOW info = record(MIIM_TYPE);
        info.fType = t;
        // The type and the text are written together: a string item keeps its text.
        parent_->setInfo(id, ItemBy::Command, info, (t & MFT_SEPARATOR) ? std::string() : text_);
    }
    type_ = t;
}

void MenuItem::setState(uint32_t s) {
    if (parent_) {
        MENUITEMINFOW info = record(MIIM_STATE);
        info.fState = s;
        parent_->setInfo(id, ItemBy::Command, info, {});
    }
    state_ = s;
}

void MenuItem::setIndex(int i) {
    if (!parent_) return;
    auto& list = parent_->items;
    if (i < 0 || static_cast<size_t>(i) > list.count()) throw base::FormsException("Invalid menu index");
    const size_t from = static_cast<size_t>(index_);
    const auto alive = kit::kithelper::keepAlive(this);  // erasing it from the list drops the list's reference
    parent_->removeItem(id, MF_BYCOMMAND);
    list.items_.erase(list.items_.begin() + static_cast<std::ptrdiff_t>(from));
    list.renumberFrom(from);
    list.insert(static_cast<size_t>(i), alive);
}

void MenuItem::attach() {
    MENUITEMINFOW info = record(MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE);
    info.fType = type_;
    info.fState = state_;
    info.wID = id;
    info.hSubMenu = handle;
    if (auto* parentItem = dynamic_cast<MenuItem*>(parent_); parentItem && !parentItem->handle) {
        parentItem->handle = CreatePopupMenu();
        if (Menu* grand = parentItem->parent_; grand && grand->handle) {
            MENUITEMINFOW sub = record(MIIM_SUBMENU);
            sub.hSubMenu = parentItem->handle;
            grand->setInfo(parentItem->id, ItemBy::Command, sub, {});
        }
    }
    parent_->insertItem(static_cast<UINT>(index_), ItemBy::Position, info, isSeparator() ? std::string() : text_);
}

void MenuItem::detach() {
    auto* parentItem = dynamic_cast<MenuItem*>(parent_);
    if (parentItem && parentItem->items.count() == 1 && parentItem->handle) {
        if (Menu* grand = parentItem->parent_; grand && grand->handle) {
            MENUITEMINFOW sub = record(MIIM_SUBMENU);
            grand->setInfo(parentItem->id, ItemBy::Command, sub, {});
        }
        // Its last item is gone: the submenu is unhooked above and destroyed here, not leaked.
        parentItem->destroyHandle();
    }
    parent_ = nullptr;
    index_ = -1;
}

void MenuItem::reflectMessage(base::Message& m) {
    switch (m.msg) {
    case WM_COMMAND: onClick(event::EventArgs::empty()); break;
    case WM_INITMENUPOPUP: onPopup(event::EventArgs::empty()); break;
    case WM_MENUSELECT: onSelect(event::EventArgs::empty()); break;
    default: break;
    }
}

uint32_t MenuItem::toHash() const { return base::dlib::textHash(text_); }

int MenuItem::compareText(std::string_view t) const { return base::dlib::compareBytes(text_, t); }

int MenuItem::opCmp(const kit::Object* other) const { return compareText(base::dlib::objectText(other)); }

bool MenuItem::opEquals(const kit::Object* other) const { return other && equalsText(other->toString()); }

// ----- MainMenu and ContextMenu -----

MainMenu::MainMenu() { handle = CreateMenu(); }

MainMenu::~MainMenu() = default;

void MainMenu::redraw() const {
    if (ownerWindow_) DrawMenuBar(ownerWindow_);
}

bool MainMenu::setInfo(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text) {
    const bool ok = Menu::setInfo(item, by, info, text);
    redraw();
    return ok;
}

bool MainMenu::insertItem(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text) {
    const bool ok = Menu::insertItem(item, by, info, text);
    redraw();
    return ok;
}

bool MainMenu::removeItem(UINT item, UINT flags) {
    const bool ok = Menu::removeItem(item, flags);
    redraw();
    return ok;
}

ContextMenu::ContextMenu() {
    handle = CreatePopupMenu();  // destroyed by the base if joining the table fails
    MenuTable::add(this);
}

ContextMenu::~ContextMenu() { MenuTable::remove(this); }

void ContextMenu::reflectMessage(base::Message& m) {
    if (m.msg == WM_INITMENU) popup.raise(this, event::EventArgs::empty());
}

// ----- message routing -----

bool reflectMenuMessage(base::Message& m) {
    Menu* target = nullptr;
    switch (m.msg) {
    case WM_COMMAND:
        // Commands from controls carry their window; menu commands carry none
        // (notification code 0; an accelerator's command has 1 and names an item the same way).
        if (m.lParam == 0 && HIWORD(m.wParam) <= 1) target = MenuTable::itemById(LOWORD(m.wParam));
        break;
    case WM_MENUSELECT: {
        const UINT flags = HIWORD(m.wParam);
        const auto menu = reinterpret_cast<HMENU>(m.lParam);
        if (flags == 0xFFFF && !menu) break;  // the menu closed
        // An item that opens a submenu is named by its position, not by a command id.
        if (flags & MF_POPUP)
            target = MenuTable::byHandle(GetSubMenu(menu, LOWORD(m.wParam)));
        else
            target = MenuTable::itemById(LOWORD(m.wParam));
        break;
    }
    case WM_INITMENUPOPUP:
        target = dynamic_cast<MenuItem*>(MenuTable::byHandle(reinterpret_cast<HMENU>(m.wParam)));
        break;
    case WM_INITMENU:
        target = dynamic_cast<ContextMenu*>(MenuTable::byHandle(reinterpret_cast<HMENU>(m.wParam)));
        break;
    default: break;
    }
    if (!target) return false;
    const auto alive = kit::kithelper::keepAlive(target);  // Click handlers may drop the menu's last other reference
    target->reflectMessage(m);
    return true;
}

}  // namespace forms::menu
