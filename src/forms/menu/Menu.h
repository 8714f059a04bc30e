// Menu objects that mirror native menus. A menu owns a menu handle and an
// ordered collection of items; an item becomes a submenu as soon as it has
// items of its own. Every change is written through to the native menu at
// once, so the native order always matches the collection's.
//
// Each object owns the handles it made. A menu that goes first unhooks its
// items' submenus from its native menu, so destroying it never destroys a
// submenu an item still holds, and every handle is destroyed exactly once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/base/DObject.h"
#include "forms/base/Message.h"
#include "forms/event/EventArgs.h"
#include "forms/event/HandlerList.h"

namespace forms::menu {

class MenuItem;

// How a native menu call names its item.
enum class ItemBy : uint8_t { Command, Position };

class Menu : public base::DObject {
public:
    class MenuItemCollection {
    public:
        explicit MenuItemCollection(Menu& owner) : owner_(owner) {}
        MenuItemCollection(const MenuItemCollection&) = delete;
        MenuItemCollection& operator=(const MenuItemCollection&) = delete;

        // Inserts at i (clamped to the count) and writes the item into the native menu.
        void insert(size_t i, kit::Ref<MenuItem> item);
        // The text forms make a new item with that text first and return it.
        kit::Ref<MenuItem> insert(size_t i, std::string_view text);
        void add(kit::Ref<MenuItem> item) { insert(count(), std::move(item)); }
        kit::Ref<MenuItem> add(std::string_view text);
        void add(const std::vector<kit::Ref<MenuItem>>& range) { addRange(range); }
        void add(const std::vector<std::string>& texts) { addRange(texts); }
        void append(kit::Ref<MenuItem> item) { insert(count(), std::move(item)); }
        kit::Ref<MenuItem> append(std::string_view text) { return insert(count(), text); }
        // Appends each in order.
        void addRange(const std::vector<kit::Ref<MenuItem>>& range);
        void addRange(const std::vector<std::string>& texts);
        // Out of range: a FormsException.
        void removeAt(size_t i);
        void remove(const MenuItem* item);
        void remove(std::string_view text);
        void replaceAt(size_t i, kit::Ref<MenuItem> item);
        kit::Ref<MenuItem> replaceAt(size_t i, std::string_view text);
        void clear();

        [[nodiscard]] int indexOf(const MenuItem* item) const;
        [[nodiscard]] int indexOf(std::string_view text) const;
        [[nodiscard]] bool contains(const MenuItem* item) const { return indexOf(item) != -1; }
        [[nodiscard]] bool contains(std::string_view text) const { return indexOf(text) != -1; }
        [[nodiscard]] size_t count() const { return items_.size(); }
        [[nodiscard]] MenuItem& operator[](size_t i) const { return *items_.at(i); }
        [[nodiscard]] std::vector<kit::Ref<MenuItem>> toArray() const { return items_; }
        // The items into target from position index on; target grows to hold
        // them. A place past what a list can hold: "Invalid menu index".
        void copyTo(std::vector<kit::Ref<MenuItem>>& target, size_t index) const;
        // Calls f for each item in order and stops at the first non-zero result, which it returns.
        int forEach(const std::function<int(MenuItem&, size_t)>& f) const;

    private:
        friend class MenuItem;
        // Detaches the item at i and takes it out of the native menu, not out of the list.
        void unhook(size_t i);
        // "Invalid menu item" for none, and for an item that would hold its own submenu.
        void refuseItem(const MenuItem* item) const;
        void renumberFrom(size_t i);

        Menu& owner_;
        std::vector<kit::Ref<MenuItem>> items_;
    };

    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    ~Menu() override;

    [[nodiscard]] virtual bool isParent() const { return false; }
    // A menu message addressed to this menu (see reflectMenuMessage).
    virtual void reflectMessage(base::Message& m) {}
    // The native calls, with the text (UTF-16) in the record when there is one.
    virtual bool setInfo(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text);
    virtual bool insertItem(UINT item, ItemBy by, MENUITEMINFOW info, const std::string& text);
    virtual bool removeItem(UINT item, UINT flags);

    HMENU handle = nullptr;
    MenuItemCollection items{*this};

    // The menu that holds this one as an item, if any.
    [[nodiscard]] virtual Menu* parentMenu() const { return nullptr; }

protected:
    Menu() = default;
    // Destroys the handle now when this menu owns it, after unhooking the items' submenus.
    void destroyHandle();

    bool owned = true;
};

class MenuItem : public Menu {
public:
    template <typename Args>
    using Event = event::HandlerList<MenuItem, Args>;

    // Takes a command id from the menu table (MenuTable.h).
    MenuItem();
    // "-" makes a separator.
    explicit MenuItem(std::string_view text);
    ~MenuItem() override;

    Event<event::EventArgs> click, popupEvent, select;

    [[nodiscard]] const std::string& text() const { return text_; }
    void setText(std::string_view t);
    [[nodiscard]] uint32_t type() const { return type_; }
    void setType(uint32_t t);  // MFT_* flags
    [[nodiscard]] uint32_t state() const { return state_; }
    void setState(uint32_t s);  // MFS_* flags
    [[nodiscard]] int index() const { return index_; }
    // Moves the item within its collection; nothing for a detached item.
    void setIndex(int i);
    [[nodiscard]] Menu* parent() const { return parent_; }
    Menu* parentMenu() const override { return parent_; }

    // After the item has been placed in a collection, and before it leaves one.
    void attach();
    void detach();

    bool isParent() const override { return handle != nullptr; }
    void reflectMessage(base::Message& m) override;

    std::string toString() const override { return text_; }
    uint32_t toHash() const override;
    int opCmp(const kit::Object* other) const override;
    bool opEquals(const kit::Object* other) const override;
    [[nodiscard]] virtual bool equalsText(std::string_view t) const { return text_ == t; }
    [[nodiscard]] virtual int compareText(std::string_view t) const;

    virtual void onClick(event::EventArgs& e) { click.raise(this, e); }
    virtual void onPopup(event::EventArgs& e) { popupEvent.raise(this, e); }
    virtual void onSelect(event::EventArgs& e) { select.raise(this, e); }

    uint16_t id = 0;

private:
    friend class Menu;
    [[nodiscard]] bool isSeparator() const { return (type_ & MFT_SEPARATOR) != 0; }

    std::string text_;
    Menu* parent_ = nullptr;  // the collection's owner; it detaches its items before it goes
    uint32_t type_ = 0;
    uint32_t state_ = 0;
    int index_ = -1;
};

// Hands a menu message of a window to the menu object it is for: WM_COMMAND
// (from a menu) and WM_MENUSELECT to the item with that command id,
// WM_INITMENUPOPUP to the item whose submenu opens, WM_INITMENU to the context
// menu that opens. True when some menu object took it.
bool reflectMenuMessage(base::Message& m);

}  // namespace forms::menu
