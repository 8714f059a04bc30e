// Menu objects against the native menus they mirror, and the menu messages of
// a real window.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/base/Message.h"
#include "forms/menu/ContextMenu.h"
#include "forms/menu/MainMenu.h"
#include "forms/menu/Menu.h"
#include "kit/internal/win32/OS.h"
#include "support/ExceptionMessages.h"

using namespace forms::menu;
using forms::base::FormsException;
using kit_test::messageOf;

namespace {

struct NativeItem {
    std::wstring text;
    UINT type = 0, state = 0, id = 0;
    HMENU sub = nullptr;
};

NativeItem nativeItem(HMENU menu, UINT position) {
    wchar_t buffer[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    kit::internal::win32::OS::setMenuItemText(info, buffer);
    info.cch = static_cast<UINT>(std::size(buffer));
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
    return {buffer, info.fType, info.fState, info.wID, info.hSubMenu};
}

std::vector<std::wstring> nativeTexts(HMENU menu) {
    std::vector<std::wstring> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(nativeItem(menu, i).text);
    return out;
}

std::vector<std::string> itemTexts(const Menu& menu) {
    std::vector<std::string> out;
    for (size_t i = 0; i < menu.items.count(); ++i) out.push_back(menu.items[i].text());
    return out;
}

void expectIndexes(const Menu& menu) {
    for (size_t i = 0; i < menu.items.count(); ++i) EXPECT_EQ(menu.items[i].index(), static_cast<int>(i));
}

}  // namespace

TEST(MenuItems, AddedInOrderWithIndexes) {
    const auto menu = kit::make<ContextMenu>();
    std::vector<std::wstring> expected;
    for (int i = 0; i < 8; ++i) {
        menu->items.add("Item " + std::to_string(i));
        expected.push_back(L"Item " + std::to_wstring(i));
    }
    expectIndexes(*menu);
    EXPECT_EQ(nativeTexts(menu->handle), expected);
    // Each item is found by its own command id.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nativeItem(menu->handle, i).id, menu->items[i].id);
    EXPECT_EQ(menu->items.indexOf("Item 3"), 3);
    EXPECT_EQ(menu->items.indexOf(&menu->items[5]), 5);
    EXPECT_EQ(menu->items.indexOf("item 3"), -1);  // names compare exactly

    // The text forms, and ranges: each written into the native menu where it lands.
    const auto other = kit::make<ContextMenu>();
    other->items.add(std::vector<std::string>{"a", "c"});
    other->items.insert(1, "b");
    other->items.append("d");
    other->items.replaceAt(3, "e");
    EXPECT_TRUE(other->items.contains("e"));
    EXPECT_FALSE(other->items.contains("d"));
    EXPECT_EQ(itemTexts(*other), (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_EQ(nativeTexts(other->handle), (std::vector<std::wstring>{L"a", L"b", L"c", L"e"}));
    expectIndexes(*other);
    std::vector<kit::Ref<MenuItem>> copy(1);
    other->items.copyTo(copy, 1);
    ASSERT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[1].get(), &other->items[0]);
    EXPECT_EQ(copy[4].get(), &other->items[3]);
    // A place no list can reach is refused, the target left as it was,
    // rather than the end wrapping round to a small size.
    for (size_t place : {SIZE_MAX, SIZE_MAX - 2, copy.max_size()}) {
        EXPECT_EQ(messageOf<FormsException>([&] { other->items.copyTo(copy, place); }), "Invalid menu index") << place;
        EXPECT_EQ(copy.size(), 5u);
    }
}

TEST(MenuItems, SeparatorsAndTheirText) {
    const auto menu = kit::make<ContextMenu>();
    const auto sep = kit::make<MenuItem>("-");
    EXPECT_EQ(sep->type() & MFT_SEPARATOR, static_cast<uint32_t>(MFT_SEPARATOR));
    menu->items.add(sep);
    NativeItem n = nativeItem(menu->handle, 0);
    EXPECT_TRUE(n.type & MFT_SEPARATOR);
    EXPECT_EQ(n.text, L"");

    sep->setText("Open");
    n = nativeItem(menu->handle, 0);
    EXPECT_FALSE(n.type & MFT_SEPARATOR);
    EXPECT_EQ(n.text, L"Open");
    EXPECT_EQ(sep->type() & MFT_SEPARATOR, 0u);
}

TEST(MenuItems, MovingAndRemovingKeepListAndNativeMenuInStep) {
    const auto menu = kit::make<ContextMenu>();
    const auto a = menu->items.add("a");
    const auto b = menu->items.add("b");
    const auto c = menu->items.add("c");

    const auto detached = kit::make<MenuItem>("x");
    detached->setIndex(5);  // nothing: it is in no menu
    EXPECT_EQ(detached->index(), -1);
    EXPECT_EQ(messageOf<FormsException>([&] { a->setIndex(4); }), "Invalid menu index");
    EXPECT_EQ(messageOf<FormsException>([&] { a->setIndex(-1); }), "Invalid menu index");

    a->setIndex(2);
    EXPECT_EQ(itemTexts(*menu), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(nativeTexts(menu->handle), (std::vector<std::wstring>{L"b", L"c", L"a"}));
    expectIndexes(*menu);

    menu->items.remove(c.get());  // the middle one
    EXPECT_EQ(a->index(), 1);
    EXPECT_EQ(c->index(), -1);
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(nativeTexts(menu->handle), (std::vector<std::wstring>{L"b", L"a"}));

    menu->items.replaceAt(0, c);
    EXPECT_EQ(nativeTexts(menu->handle), (std::vector<std::wstring>{L"c", L"a"}));
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(messageOf<FormsException>([&] { menu->items.removeAt(2); }), "Invalid menu index");

    // An item put in place of a later one leaves its own place: the one asked for goes.
    const auto d = menu->items.add("d");
    menu->items.replaceAt(2, c);
    EXPECT_EQ(itemTexts(*menu), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(nativeTexts(menu->handle), (std::vector<std::wstring>{L"a", L"c"}));
    EXPECT_EQ(d->parent(), nullptr);
    expectIndexes(*menu);

    // No item goes into its own submenu, however deep.
    const auto inner = b->items.add("inner");
    EXPECT_EQ(messageOf<FormsException>([&] { b->items.add(b); }), "Invalid menu item");
    EXPECT_EQ(messageOf<FormsException>([&] { inner->items.add(b); }), "Invalid menu item");
    EXPECT_EQ(b->parent(), nullptr);
    // Nor in place of an item of its submenu; the refused item stays where it was.
    const auto leaf = inner->items.add("leaf");
    menu->items.add(b);
    EXPECT_EQ(messageOf<FormsException>([&] { b->items.replaceAt(0, b); }), "Invalid menu item");
    EXPECT_EQ(messageOf<FormsException>([&] { inner->items.replaceAt(0, b); }), "Invalid menu item");
    EXPECT_EQ(b->parent(), menu.get());
    EXPECT_EQ(itemTexts(*menu), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(nativeTexts(menu->handle), (std::vector<std::wstring>{L"a", L"c", L"b"}));
    EXPECT_EQ(inner->parent(), b.get());
    EXPECT_EQ(leaf->parent(), inner.get());
    EXPECT_EQ(GetSubMenu(b->handle, 0), inner->handle);

    menu->items.clear();
    EXPECT_EQ(GetMenuItemCount(menu->handle), 0);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(MenuItems, CheckMarksRadioItemsAndShortcutText) {
    const auto menu = kit::make<ContextMenu>();
    const auto open = menu->items.add("&Open\tCtrl+O");
    const auto small = menu->items.add("Small");
    const auto large = menu->items.add("Large");
    open->setState(MFS_CHECKED);
    for (const auto& radio : {small, large}) radio->setType(MFT_RADIOCHECK);
    large->setState(MFS_CHECKED);
    small->setState(MFS_GRAYED);

    EXPECT_EQ(nativeItem(menu->handle, 0).text, L"&Open\tCtrl+O");
    EXPECT_TRUE(nativeItem(menu->handle, 0).state & MFS_CHECKED);
    for (UINT i : {1u, 2u}) EXPECT_TRUE(nativeItem(menu->handle, i).type & MFT_RADIOCHECK) << i;
    // Changing the type keeps the text.
    EXPECT_EQ(nativeItem(menu->handle, 1).text, L"Small");
    EXPECT_EQ(nativeItem(menu->handle, 2).text, L"Large");
    EXPECT_TRUE(nativeItem(menu->handle, 2).state & MFS_CHECKED);
    EXPECT_TRUE(nativeItem(menu->handle, 1).state & MFS_GRAYED);
    EXPECT_FALSE(nativeItem(menu->handle, 1).state & MFS_CHECKED);
}

TEST(SubMenus, MadeWithTheFirstChildAndReleasedOnce) {
    HMENU sub;
    {
        const auto menu = kit::make<ContextMenu>();
        const auto file = menu->items.add("File");
        EXPECT_FALSE(file->isParent());
        const auto recent = file->items.add("Recent");
        ASSERT_TRUE(file->isParent());
        sub = file->handle;
        EXPECT_TRUE(IsMenu(sub));
        EXPECT_EQ(nativeItem(menu->handle, 0).sub, sub);
        EXPECT_EQ(nativeTexts(sub), (std::vector<std::wstring>{L"Recent"}));

        // A grandchild makes "Recent" a submenu inside the submenu.
        recent->items.add("one.txt");
        EXPECT_EQ(nativeItem(sub, 0).sub, recent->handle);

        // The last child gone: the submenu is unhooked and destroyed.
        HMENU recentMenu = recent->handle;
        recent->items.removeAt(0);
        EXPECT_FALSE(recent->isParent());
        EXPECT_FALSE(IsMenu(recentMenu));
        EXPECT_EQ(nativeItem(sub, 0).sub, nullptr);
    }
    // The menu and its items gone: the submenu went with them.
    EXPECT_FALSE(IsMenu(sub));
}

TEST(SubMenus, ClearingASubmenuReleasesItLikeRemovingEachItem) {
    // Emptied at once or one item at a time, the submenu goes with its last item.
    for (const size_t n : {size_t{1}, size_t{2}, size_t{3}}) {
        SCOPED_TRACE(n);
        const auto menu = kit::make<ContextMenu>();
        const auto file = menu->items.add("File");
        for (size_t i = 0; i < n; ++i) file->items.add("Item " + std::to_string(i));
        HMENU sub = file->handle;
        ASSERT_TRUE(IsMenu(sub));
        const auto first = kit::Ref<MenuItem>(&file->items[0]);
        file->items.clear();
        EXPECT_EQ(file->items.count(), 0u);
        EXPECT_FALSE(file->isParent());
        EXPECT_FALSE(IsMenu(sub));
        EXPECT_EQ(nativeItem(menu->handle, 0).sub, nullptr);
        EXPECT_EQ(first->parent(), nullptr);
        EXPECT_EQ(first->index(), -1);
        // Refilled, it is a submenu again, hooked into its menu.
        file->items.add("Again");
        ASSERT_TRUE(file->isParent());
        EXPECT_EQ(nativeItem(menu->handle, 0).sub, file->handle);
        EXPECT_EQ(nativeTexts(file->handle), (std::vector<std::wstring>{L"Again"}));
    }
}

TEST(SubMenus, AnItemThatOutlivesItsMenuKeepsItsSubmenu) {
    kit::Ref<MenuItem> file;
    HMENU top;
    {
        const auto menu = kit::make<ContextMenu>();
        top = menu->handle;
        file = menu->items.add("File");
        file->items.add("New");
    }
    EXPECT_FALSE(IsMenu(top));
    EXPECT_EQ(file->parent(), nullptr);
    ASSERT_TRUE(IsMenu(file->handle));
    EXPECT_EQ(nativeTexts(file->handle), (std::vector<std::wstring>{L"New"}));
    // And it can join another menu with it.
    const auto other = kit::make<ContextMenu>();
    other->items.add(file);
    EXPECT_EQ(nativeItem(other->handle, 0).sub, file->handle);
    HMENU sub = file->handle;
    other->items.clear();
    file = nullptr;
    EXPECT_FALSE(IsMenu(sub));
}

TEST(MainMenuBar, FollowsItsItems) {
    const auto bar = kit::make<MainMenu>();
    HWND w = CreateWindowExW(0, L"STATIC", L"menu owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    bar->setOwnerWindow(w);
    bar->items.add("File")->items.add("Exit");
    bar->items.add("Help");
    EXPECT_EQ(nativeTexts(bar->handle), (std::vector<std::wstring>{L"File", L"Help"}));
    bar->items.removeAt(1);
    EXPECT_EQ(GetMenuItemCount(bar->handle), 1);
    DestroyWindow(w);
}

// ----- messages of a real window -----

namespace {

LRESULT CALLBACK routingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    forms::base::Message m{w, msg, wp, lp};
    forms::menu::reflectMenuMessage(m);
    if (msg == WM_ENTERIDLE) EndMenu();  // the menu is open: close it again
    if (msg == WM_TIMER) EndMenu();  // never wait for a menu that does not idle
    return DefWindowProcW(w, msg, wp, lp);
}

HWND routingWindow() {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = routingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QlMenuRouting";
        return RegisterClassW(&wc);
    }();
    EXPECT_NE(atom, 0);
    return CreateWindowExW(0, L"QlMenuRouting", L"menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

template <typename Sender>
struct Counter {
    int calls = 0;
    static void count(void* self, Sender*, forms::event::EventArgs&) { ++static_cast<Counter*>(self)->calls; }
    forms::event::Handler<Sender, forms::event::EventArgs> handler() { return {this, &Counter::count}; }
};

}  // namespace

TEST(MenuMessages, CommandsSelectionAndPopupsReachTheirItems) {
    HWND w = routingWindow();
    ASSERT_NE(w, nullptr);
    const auto menu = kit::make<ContextMenu>();
    const auto open = menu->items.add("Open");
    const auto view = menu->items.add("View");
    view->items.add("Zoom");
    Counter<MenuItem> clicks, popups, selects, viewSelects;
    Counter<ContextMenu> menuPopups;
    open->click += clicks.handler();
    open->select += selects.handler();
    view->popupEvent += popups.handler();
    view->select += viewSelects.handler();
    menu->popup += menuPopups.handler();

    SendMessageW(w, WM_COMMAND, MAKEWPARAM(open->id, 0), 0);
    EXPECT_EQ(clicks.calls, 1);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(open->id, 1), 0);  // an accelerator's command
    EXPECT_EQ(clicks.calls, 2);
    // A control's notification with the same number is not a menu command.
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(open->id, BN_CLICKED), reinterpret_cast<LPARAM>(w));
    EXPECT_EQ(clicks.calls, 2);

    SendMessageW(w, WM_MENUSELECT, MAKEWPARAM(open->id, MF_STRING), reinterpret_cast<LPARAM>(menu->handle));
    EXPECT_EQ(selects.calls, 1);
    // A submenu's item is named by its position.
    SendMessageW(w, WM_MENUSELECT, MAKEWPARAM(1, MF_POPUP), reinterpret_cast<LPARAM>(menu->handle));
    EXPECT_EQ(viewSelects.calls, 1);
    SendMessageW(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->handle), 1);
    EXPECT_EQ(popups.calls, 1);

    // The system opens the menu: WM_INITMENU reaches the context menu.
    SetTimer(w, 1, 2000, nullptr);
    TrackPopupMenu(menu->handle, TPM_RETURNCMD, 20, 20, 0, w, nullptr);
    KillTimer(w, 1);
    EXPECT_EQ(menuPopups.calls, 1);
    EXPECT_EQ(clicks.calls, 2);  // closed without a choice
    DestroyWindow(w);
}

TEST(MenuShutdown, MenusDestroyedAtShutdownAreNotDestroyedAgainByTheirObjects) {
    auto menu = kit::make<ContextMenu>();
    auto file = menu->items.add("File");
    file->items.add("New");
    HMENU top = menu->handle, sub = file->handle;
    forms::application::Application::destroyMenus();
    EXPECT_FALSE(IsMenu(top));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_EQ(menu->handle, nullptr);
    EXPECT_EQ(file->handle, nullptr);
    // A menu made afterwards may get a recycled handle: the old objects leave it alone.
    const auto fresh = kit::make<ContextMenu>();
    fresh->items.add("Fresh");
    file = nullptr;
    menu = nullptr;
    EXPECT_TRUE(IsMenu(fresh->handle));
    EXPECT_EQ(nativeTexts(fresh->handle), (std::vector<std::wstring>{L"Fresh"}));
}

// A menu whose handle went at shutdown still lets go of its items when it
// ends: an item kept past its menu is detached, and changing it reaches no
// menu.
TEST(MenuShutdown, AMenuEndingAfterShutdownDetachesTheItemsItHeld) {
    kit::Ref<MenuItem> kept, nested;
    {
        const auto menu = kit::make<ContextMenu>();
        kept = menu->items.add("Kept");
        nested = kept->items.add("Nested");
        forms::application::Application::destroyMenus();
    }
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(kept->index(), -1);
    EXPECT_EQ(nested->parent(), kept.get());  // its menu is still there
    kept->setText("Changed");
    kept->setState(MF_GRAYED);
    EXPECT_EQ(kept->text(), "Changed");
    kept = nullptr;  // and when it goes, the item it held lets go too
    EXPECT_EQ(nested->parent(), nullptr);
    EXPECT_EQ(nested->index(), -1);
}
