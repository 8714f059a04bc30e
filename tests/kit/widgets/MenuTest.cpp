// Menus and menu items over real native menus under a real shell: creation of
// the three kinds, item ids, commands, radio groups, accelerators, cascades and
// pop-ups (whose modal loop is ended from a timer, so nothing can hang).
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/internal/win32/Keys.h"
#include "kit/internal/win32/Messages.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"

// Every object freed in this program is overwritten before its memory goes
// back: a walk that reaches a released menu then stops the program at once
// instead of reading what still looks like a live menu.
#include "support/FreedMemoryPoison.h"

namespace kit::widgets::test {
namespace {

using kithelper::Runnable;

struct MenuTest : WidgetFixture {
    Ref<Recorder> listen(Widget* widget, std::initializer_list<EventType> types) {
        auto recorder = make<Recorder>();
        for (EventType type : types) widget->addListener(type, recorder.get());
        return recorder;
    }
    // Chooses the item as a click on it would.
    void choose(MenuItem* item) {
        PostMessageW(shell->getHandle(), WM_COMMAND, static_cast<WPARAM>(item->getId()), 0);
        pump(display.get());
    }
    std::wstring nativeText(HMENU menu, UINT position) {
        wchar_t buffer[512] = {};
        GetMenuStringW(menu, position, buffer, 512, MF_BYPOSITION);
        return buffer;
    }
};

TEST_F(MenuTest, StylesNormaliseToOneKind) {
    struct Case {
        int in, menu, item;
    };
    const Case cases[] = {
        {KIT::BAR | KIT::POP_UP, KIT::POP_UP, KIT::PUSH},      {0, KIT::POP_UP, KIT::PUSH},
        {KIT::BAR | KIT::DROP_DOWN, KIT::BAR, KIT::SEPARATOR}, {KIT::CHECK | KIT::RADIO, KIT::POP_UP, KIT::CHECK},
        {KIT::CASCADE | KIT::PUSH, KIT::POP_UP, KIT::PUSH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Menu::checkStyle(c.in) & (KIT::BAR | KIT::DROP_DOWN | KIT::POP_UP), c.menu) << c.in;
        EXPECT_EQ(MenuItem::checkStyle(c.in) & (KIT::PUSH | KIT::CHECK | KIT::RADIO | KIT::SEPARATOR | KIT::CASCADE),
                  c.item)
            << c.in;
    }
}

TEST_F(MenuTest, BarPopUpAndCascadeAreCreated) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    EXPECT_EQ(GetMenu(shell->getHandle()), bar->getHandle());
    EXPECT_EQ(shell->getMenuBar(), bar.get());

    auto file = MenuItem::create(bar.get(), KIT::CASCADE);
    file->setText("&File");
    auto dropDown = Menu::create(bar.get());
    EXPECT_NE(dropDown->getStyle() & KIT::DROP_DOWN, 0);
    file->setMenu(dropDown.get());
    auto open = MenuItem::create(dropDown.get(), KIT::PUSH);
    open->setText("&Open\tCtrl+O");

    EXPECT_EQ(GetSubMenu(bar->getHandle(), 0), dropDown->getHandle());
    EXPECT_EQ(nativeText(bar->getHandle(), 0), L"&File");
    EXPECT_EQ(nativeText(dropDown->getHandle(), 0), L"&Open\tCtrl+O");
    EXPECT_EQ(dropDown->getParentItem(), file.get());
    EXPECT_EQ(dropDown->getParentMenu(), bar.get());
    EXPECT_EQ(open->getParent(), dropDown.get());
    EXPECT_EQ(file->getMenu(), dropDown.get());
    EXPECT_EQ(bar->getItem(0), file.get());
    EXPECT_EQ(bar->indexOf(file.get()), 0);
    EXPECT_EQ(bar->indexOf(open.get()), -1);  // an item of another menu

    auto popUp = Menu::create(shell.get(), KIT::POP_UP);
    EXPECT_NE(popUp->getHandle(), nullptr);
    EXPECT_TRUE(IsMenu(popUp->getHandle()));
    EXPECT_EQ(popUp->getParent(), shell.get());

    // The wrong kinds of menus are refused where a kind is required.
    expectError(KIT::ERROR_MENU_NOT_BAR, [&] { shell->setMenuBar(popUp.get()); });
    expectError(KIT::ERROR_MENU_NOT_DROP_DOWN, [&] { file->setMenu(popUp.get()); });
    expectError(KIT::ERROR_MENU_ITEM_NOT_CASCADE, [&] { open->setMenu(dropDown.get()); });
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    auto foreign = Menu::create(other.get(), KIT::DROP_DOWN);
    expectError(KIT::ERROR_WRONG_PARENT, [&] { file->setMenu(foreign.get()); });
    other->dispose();
    EXPECT_TRUE(foreign->isDisposed());  // the window disposes its menus
}

TEST_F(MenuTest, InsertingChecksTheIndexAndNumbersItems) {
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    auto a = MenuItem::create(menu.get(), KIT::PUSH);
    auto b = MenuItem::create(menu.get(), KIT::PUSH, 1);  // at the count: appended
    auto c = MenuItem::create(menu.get(), KIT::PUSH, 0);
    EXPECT_GE(a->getId(), Display::ID_START);
    EXPECT_EQ(display->getMenuItem(a->getId()), a.get());
    ASSERT_EQ(menu->getItemCount(), 3);
    EXPECT_EQ(menu->getItem(0), c.get());
    EXPECT_EQ(menu->getItem(1), a.get());
    EXPECT_EQ(menu->getItem(2), b.get());
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { menu->getItem(3); });

    const int slots = display->menuItemSlots();
    int freeBefore = 0;
    for (int i = 0; i < slots; ++i) freeBefore += display->getMenuItem(Display::ID_START + i) == nullptr;
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { MenuItem::create(menu.get(), KIT::PUSH, 4); });
    int freeAfter = 0;
    for (int i = 0; i < slots; ++i) freeAfter += display->getMenuItem(Display::ID_START + i) == nullptr;
    EXPECT_EQ(freeAfter, freeBefore);  // the failed insert registered no id
    EXPECT_EQ(menu->getItemCount(), 3);

    // Disposing an item deletes the native entry and frees its id.
    const int id = a->getId();
    a->dispose();
    EXPECT_EQ(menu->getItemCount(), 2);
    EXPECT_EQ(display->getMenuItem(id), nullptr);
    EXPECT_EQ(menu->getNameText(), ", ");  // two items without text
}

// An item whose native entry its menu already deleted still disposes and
// frees its id.
TEST_F(MenuTest, AnItemTakenOffItsMenuStillDisposes) {
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    auto kept = MenuItem::create(menu.get(), KIT::PUSH);
    auto taken = MenuItem::create(menu.get(), KIT::PUSH);
    const int id = taken->getId();
    menu->destroyItem(taken.get());
    EXPECT_EQ(menu->getItemCount(), 1);
    EXPECT_NO_THROW(taken->dispose());
    EXPECT_TRUE(taken->isDisposed());
    EXPECT_EQ(display->getMenuItem(id), nullptr);
    EXPECT_EQ(menu->getItem(0), kept.get());
}

TEST_F(MenuTest, CommandSelectsTheItem) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    auto push = MenuItem::create(bar.get(), KIT::PUSH);
    auto check = MenuItem::create(bar.get(), KIT::CHECK);
    auto pushEvents = listen(push.get(), {KIT::Selection});
    auto checkEvents = listen(check.get(), {KIT::Selection});

    choose(push.get());
    EXPECT_EQ(pushEvents->count(KIT::Selection), 1);
    EXPECT_FALSE(push->getSelection());  // push items have no selection

    choose(check.get());
    EXPECT_TRUE(check->getSelection());
    choose(check.get());
    EXPECT_FALSE(check->getSelection());
    EXPECT_EQ(checkEvents->count(KIT::Selection), 2);

    // A disabled item does not answer its command.
    push->setEnabled(false);
    EXPECT_FALSE(push->getEnabled());
    choose(push.get());
    EXPECT_EQ(pushEvents->count(KIT::Selection), 1);
}

// Messages of the system's menu tracking seen by the thread's windows.
std::vector<UINT> trackingSeen;
LRESULT CALLBACK recordTracking(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && (msg->message == WM_INITMENU || msg->message == WM_MENUCHAR)) trackingSeen.push_back(msg->message);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MenuTest, AltLetterOfABarItemWithoutMnemonicGoesToKeyListeners) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    MenuItem::create(bar.get(), KIT::CASCADE)->setText("File");
    MenuItem::create(bar.get(), KIT::CASCADE)->setText("&Edit");
    MenuItem::create(bar.get(), KIT::CASCADE)->setText("\u00DCbersicht");  // Übersicht
    auto keys = listen(shell.get(), {KIT::KeyDown});
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &recordTracking, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    struct Case {
        LPARAM key;
        bool menuTracks;
    };
    // 'f' and 'F' would open "File" by its first letter: the system menu
    // handling never starts; nor for 'ü' and 'Ü' of "Übersicht", a whole
    // character and not its first byte. 'x' matches no item: Windows tracks
    // the bar and asks for the character, which closes it again.
    for (const Case& c : {Case{'f', false}, Case{'F', false}, Case{0xFC, false}, Case{0xDC, false}, Case{'x', true}}) {
        trackingSeen.clear();
        const LRESULT answer = SendMessageW(shell->getHandle(), WM_SYSCOMMAND, SC_KEYMENU, c.key);
        EXPECT_EQ(!trackingSeen.empty(), c.menuTracks) << static_cast<char>(c.key);
        if (!c.menuTracks) {
            EXPECT_EQ(answer, 0);
        }
    }
    // The key as it comes, a system character with Alt held: the
    // application sees it as one KeyDown with its character, whether no menu
    // opened ('f') or the bar knew no item for it ('x').
    std::vector<int> characters;
    keys->action = [&](Event* e) { characters.push_back(e->character); };
    for (const Case& c : {Case{'f', false}, Case{'F', false}, Case{'x', true}}) {
        keys->types.clear();
        characters.clear();
        trackingSeen.clear();
        SendMessageW(shell->getHandle(), WM_SYSCHAR, static_cast<WPARAM>(c.key), internal::win32::keys::ALT_DOWN);
        EXPECT_EQ(keys->types, std::vector<EventType>{KIT::KeyDown}) << static_cast<char>(c.key);
        EXPECT_EQ(characters, std::vector<int>{static_cast<int>(c.key)});
        EXPECT_EQ(!trackingSeen.empty(), c.menuTracks) << static_cast<char>(c.key);
    }
    UnhookWindowsHookEx(hook);
}

TEST_F(MenuTest, EveryCommandBelowTheSystemCommandsIsAMenuItemOfTheProgram) {
    // Item ids count from 108: the 3,989th item has id 0x1000.
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    std::vector<Ref<MenuItem>> items;
    while (items.empty() || items.back()->getId() < 0x1000) items.push_back(MenuItem::create(menu.get(), KIT::PUSH));
    for (MenuItem* item : {items.front().get(), items.back().get()}) {
        auto chosen = listen(item, {KIT::Selection});
        EXPECT_EQ(SendMessageW(shell->getHandle(), WM_SYSCOMMAND, static_cast<WPARAM>(item->getId()), 0), 0);
        deliver(display.get());
        EXPECT_EQ(chosen->count(KIT::Selection), 1) << "item " << item->getId();
    }
}

// Ends the menu tracking that the system starts, as soon as it starts.
LRESULT CALLBACK endTracking(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && msg->message == WM_INITMENU) {
        trackingSeen.push_back(msg->message);
        EndMenu();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MenuTest, F10GoesToKeyListenersOnlyWithoutAMenuBar) {
    auto keys = listen(shell.get(), {KIT::KeyDown});
    shell->open();
    pump(display.get());
    SetFocus(shell->getHandle());
    ASSERT_EQ(display->getFocusControlInternal(), shell.get());
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &endTracking, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    trackingSeen.clear();
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    EXPECT_TRUE(trackingSeen.empty());
    // With a menu bar F10 opens it.
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    MenuItem::create(bar.get(), KIT::CASCADE)->setText("&File");
    SendMessageW(shell->getHandle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    EXPECT_FALSE(trackingSeen.empty());
    UnhookWindowsHookEx(hook);
}

TEST_F(MenuTest, RadioGroupKeepsOneItemChecked) {
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    auto before = MenuItem::create(menu.get(), KIT::RADIO);  // another group
    MenuItem::create(menu.get(), KIT::SEPARATOR);
    Ref<MenuItem> radios[3];
    Ref<Recorder> events[3];
    for (int i = 0; i < 3; ++i) {
        radios[i] = MenuItem::create(menu.get(), KIT::RADIO);
        events[i] = listen(radios[i].get(), {KIT::Selection});
    }
    before->setSelection(true);
    radios[0]->setSelection(true);

    choose(radios[2].get());
    EXPECT_FALSE(radios[0]->getSelection());
    EXPECT_FALSE(radios[1]->getSelection());
    EXPECT_TRUE(radios[2]->getSelection());
    EXPECT_TRUE(before->getSelection());  // the separator ends the group
    EXPECT_EQ(events[0]->count(KIT::Selection), 1);  // deselected: its own event
    EXPECT_EQ(events[1]->count(KIT::Selection), 0);  // unchanged: none
    EXPECT_EQ(events[2]->count(KIT::Selection), 1);

    choose(radios[1].get());
    int checked = 0;
    for (auto& r : radios) checked += r->getSelection();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(radios[1]->getSelection());
}

TEST_F(MenuTest, NoRadioGroupTogglesLikeACheck) {
    auto menu = Menu::create(shell.get(), KIT::POP_UP | KIT::NO_RADIO_GROUP);
    auto a = MenuItem::create(menu.get(), KIT::RADIO);
    auto b = MenuItem::create(menu.get(), KIT::RADIO);
    choose(a.get());
    choose(b.get());
    EXPECT_TRUE(a->getSelection());
    EXPECT_TRUE(b->getSelection());
    choose(b.get());
    EXPECT_FALSE(b->getSelection());
}

TEST_F(MenuTest, AcceleratorEntries) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    auto item = MenuItem::create(bar.get(), KIT::PUSH);
    struct Case {
        int accelerator;
        bool filled;
        BYTE fVirt;
        WORD key;
    };
    const Case cases[] = {
        {KIT::CTRL | KIT::SHIFT | 'S', true, FVIRTKEY | FCONTROL | FSHIFT, 'S'},
        {KIT::ALT | KIT::F5, true, FVIRTKEY | FALT, VK_F5},
        {KIT::ESC, true, FVIRTKEY, VK_ESCAPE},
        {KIT::DEL, true, FVIRTKEY, VK_DELETE},
        {KIT::COMMAND | 'Q', false, 0, 0},
        {0, false, 0, 0},
    };
    for (const Case& c : cases) {
        item->setAccelerator(c.accelerator);
        ACCEL accel{};
        EXPECT_EQ(item->fillAccel(&accel), c.filled) << c.accelerator;
        EXPECT_EQ(accel.fVirt, c.fVirt) << c.accelerator;
        EXPECT_EQ(accel.key, c.key) << c.accelerator;
        if (c.filled) {
            EXPECT_EQ(accel.cmd, item->getId());
        }
    }
    item->setAccelerator(KIT::CTRL | 'S');
    item->setEnabled(false);
    ACCEL accel{};
    EXPECT_FALSE(item->fillAccel(&accel));  // a disabled item's accelerator is skipped
}

TEST_F(MenuTest, AcceleratorFiresItsItem) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    auto file = MenuItem::create(bar.get(), KIT::CASCADE);
    auto dropDown = Menu::create(bar.get());
    file->setMenu(dropDown.get());
    auto refresh = MenuItem::create(dropDown.get(), KIT::PUSH);
    refresh->setAccelerator(KIT::F5);
    auto orphan = Menu::create(shell.get(), KIT::POP_UP);  // not under the bar
    auto other = MenuItem::create(orphan.get(), KIT::PUSH);
    other->setAccelerator(KIT::F6);
    auto events = listen(refresh.get(), {KIT::Selection});
    auto otherEvents = listen(other.get(), {KIT::Selection});

    PostMessageW(shell->getHandle(), WM_KEYDOWN, VK_F5, 0);
    PostMessageW(shell->getHandle(), WM_KEYDOWN, VK_F6, 0);
    pump(display.get());
    EXPECT_EQ(events->count(KIT::Selection), 1);
    EXPECT_EQ(otherEvents->count(KIT::Selection), 0);
    EXPECT_EQ(shell->acceleratorCount(), 1);
    EXPECT_EQ(SendMessageW(shell->getHandle(), internal::win32::messages::QUERY_ACCELERATOR_COUNT, 0, 0), 1);

    // A change of accelerator rebuilds the table on next use.
    refresh->setAccelerator(KIT::F7);
    PostMessageW(shell->getHandle(), WM_KEYDOWN, VK_F5, 0);
    PostMessageW(shell->getHandle(), WM_KEYDOWN, VK_F7, 0);
    pump(display.get());
    EXPECT_EQ(events->count(KIT::Selection), 2);
}

TEST_F(MenuTest, CascadeKeepsLongTextAndTheOldMenu) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    auto cascade = MenuItem::create(bar.get(), KIT::CASCADE);
    const std::string text(300, 'x');
    cascade->setText(text + "&Y");
    auto first = Menu::create(bar.get());
    auto firstItem = MenuItem::create(first.get(), KIT::PUSH);
    cascade->setMenu(first.get());
    auto second = Menu::create(bar.get());
    cascade->setMenu(second.get());
    // The whole text survived the re-insertion.
    EXPECT_EQ(nativeText(bar->getHandle(), 0), std::wstring(300, L'x') + L"&Y");
    EXPECT_EQ(GetSubMenu(bar->getHandle(), 0), second->getHandle());
    // The replaced menu lives on, detached.
    EXPECT_FALSE(first->isDisposed());
    EXPECT_TRUE(IsMenu(first->getHandle()));
    EXPECT_EQ(first->getParentItem(), nullptr);
    EXPECT_EQ(first->getItem(0), firstItem.get());
    cascade->setMenu(nullptr);
    EXPECT_EQ(second->getParentItem(), nullptr);
}

// A drop-down menu disposed while its cascade item stays leaves the item as
// one given no menu: nothing released stays reachable from the bar, neither
// the released entries (whose ids new items take) nor the deleted brush.
TEST_F(MenuTest, ADisposedDropDownLeavesItsCascadeItemWithoutASubMenu) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    auto file = MenuItem::create(bar.get(), KIT::CASCADE);
    file->setText("&File");
    auto dropDown = Menu::create(bar.get());
    file->setMenu(dropDown.get());
    auto old = MenuItem::create(dropDown.get(), KIT::PUSH);
    old->setText("Old");
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    dropDown->setBackground(red.get());
    const int oldId = old->getId();
    HMENU oldHandle = dropDown->getHandle();

    dropDown->dispose();
    EXPECT_TRUE(old->isDisposed());
    EXPECT_FALSE(file->isDisposed());
    EXPECT_EQ(file->getMenu(), nullptr);
    EXPECT_EQ(GetSubMenu(bar->getHandle(), 0), nullptr) << "File opens no menu";
    EXPECT_FALSE(IsMenu(oldHandle)) << "the native menu went with the drop-down";
    EXPECT_EQ(nativeText(bar->getHandle(), 0), L"&File");

    // A new item elsewhere takes the released id; no entry under the bar
    // answers to it, so picking from File cannot choose the new item.
    auto popUp = Menu::create(shell.get(), KIT::POP_UP);
    auto fresh = MenuItem::create(popUp.get(), KIT::PUSH);
    ASSERT_EQ(fresh->getId(), oldId);
    EXPECT_EQ(GetMenuState(bar->getHandle(), static_cast<UINT>(oldId), MF_BYCOMMAND), static_cast<UINT>(-1));

    // The item takes a menu again.
    auto next = Menu::create(bar.get());
    file->setMenu(next.get());
    EXPECT_EQ(GetSubMenu(bar->getHandle(), 0), next->getHandle());
    EXPECT_EQ(next->getParentItem(), file.get());
}

// A menu's colours reach the native menu: the background as its brush (a
// pattern for an image), the foreground through items the toolkit draws,
// which set the text colour. Null gives the system's colours back, and a
// replaced or released brush is deleted.
TEST_F(MenuTest, ColoursReachTheNativeMenuAndItsItems) {
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    auto item = MenuItem::create(menu.get(), KIT::PUSH);
    item->setText("Item");
    auto brush = [&] {
        MENUINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = MIM_BACKGROUND;
        GetMenuInfo(menu->getHandle(), &info);
        return info.hbrBack;
    };
    auto logBrush = [](HBRUSH handle) {
        LOGBRUSH log{};
        GetObjectW(handle, sizeof(log), &log);
        return log;
    };
    EXPECT_EQ(menu->getBackground()->handle, static_cast<int>(GetSysColor(COLOR_MENU)));
    EXPECT_EQ(menu->getForeground()->handle, static_cast<int>(GetSysColor(COLOR_MENUTEXT)));
    EXPECT_EQ(brush(), nullptr);

    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    menu->setBackground(red.get());
    EXPECT_EQ(menu->getBackground()->handle, red->handle);
    HBRUSH solid = brush();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(logBrush(solid).lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(logBrush(solid).lbColor, static_cast<COLORREF>(red->handle));

    auto data = make<graphics::ImageData>(8, 8, 24, make<graphics::PaletteData>(0xFF0000, 0xFF00, 0xFF));
    auto image = graphics::Image::fromImageData(display.get(), data);
    menu->setBackgroundImage(image.get());
    EXPECT_EQ(logBrush(brush()).lbStyle, static_cast<UINT>(BS_PATTERN));
    EXPECT_EQ(GetObjectType(solid), 0u) << "the replaced brush is deleted";
    menu->setBackgroundImage(nullptr);
    EXPECT_EQ(logBrush(brush()).lbColor, static_cast<COLORREF>(red->handle)) << "the colour again without the image";
    menu->setBackground(nullptr);
    EXPECT_EQ(brush(), nullptr);
    EXPECT_EQ(menu->getBackground()->handle, static_cast<int>(GetSysColor(COLOR_MENU)));

    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    menu->setForeground(blue.get());
    EXPECT_EQ(menu->getForeground()->handle, blue->handle);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_BITMAP;
    ASSERT_TRUE(GetMenuItemInfoW(menu->getHandle(), 0, TRUE, &info));
    EXPECT_EQ(info.hbmpItem, HBMMENU_CALLBACK) << "the toolkit draws the item";
    HDC dc = CreateCompatibleDC(nullptr);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemID = static_cast<UINT>(item->getId());
    draw.hDC = dc;
    draw.rcItem = {0, 0, 80, 20};
    SendMessageW(shell->getHandle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(blue->handle));
    DeleteDC(dc);

    // Disposed colours and images are refused and change nothing.
    auto gone = graphics::Color::create(display.get(), 0, 255, 0);
    gone->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { menu->setBackground(gone.get()); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { menu->setForeground(gone.get()); });
    EXPECT_EQ(menu->getForeground()->handle, blue->handle);
    image->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { menu->setBackgroundImage(image.get()); });
    EXPECT_EQ(brush(), nullptr);

    menu->setBackground(red.get());
    HBRUSH last = brush();
    menu->dispose();
    EXPECT_EQ(GetObjectType(last), 0u) << "the brush goes with the menu";
}

// A drop-down menu cannot open inside itself, directly or deeper down: the
// refusal comes before anything changes, so closing the menus later ends.
TEST_F(MenuTest, ACascadeThatWouldHoldItsOwnMenuIsRefusedAndChangesNothing) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    auto file = MenuItem::create(bar.get(), KIT::CASCADE);
    auto dropDown = Menu::create(bar.get());
    file->setMenu(dropDown.get());
    auto inner = MenuItem::create(dropDown.get(), KIT::CASCADE);
    auto sub = Menu::create(bar.get());
    inner->setMenu(sub.get());
    auto deep = MenuItem::create(sub.get(), KIT::CASCADE);
    struct Case {
        const char* name;
        MenuItem* item;
        Menu* menu;
    };
    const Case cases[] = {
        {"its own menu", inner.get(), dropDown.get()},
        {"a menu above it", deep.get(), dropDown.get()},
        {"the menu it sits in", deep.get(), sub.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* before = c.item->getMenu();
        EXPECT_EQ(kit_test::errorCode([&] { c.item->setMenu(c.menu); }), KIT::ERROR_CANNOT_SET_MENU);
        ASSERT_EQ(dropDown->getParentItem(), file.get());
        ASSERT_EQ(sub->getParentItem(), inner.get());
        EXPECT_EQ(c.item->getMenu(), before);
        EXPECT_EQ(GetSubMenu(bar->getHandle(), 0), dropDown->getHandle());
        EXPECT_EQ(GetSubMenu(dropDown->getHandle(), 0), sub->getHandle());
    }
    // The chain still ends: closing the open menus hides each once.
    auto hides = listen(dropDown.get(), {KIT::Hide});
    SendMessageW(shell->getHandle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(dropDown->getHandle()), 0);
    SendMessageW(shell->getHandle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub->getHandle()), 0);
    SendMessageW(shell->getHandle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(hides->count(KIT::Hide), 1);
    // A menu of the bar that holds none of these is taken.
    auto other = Menu::create(bar.get());
    deep->setMenu(other.get());
    EXPECT_EQ(other->getParentItem(), deep.get());
}

// Drawing a menu bar can resize its window, and a Resize listener there can
// dispose another window with a bar still waiting to be drawn: the walk over
// the waiting bars skips it.
TEST_F(MenuTest, ABarReleasedWhileTheBarsAreDrawnIsSkipped) {
    shell->setBounds(10, 10, 140, 120);
    shell->open();
    pump(display.get());
    WeakRef<Shell> other;
    {
        auto second = Shell::create(display.get(), KIT::SHELL_TRIM);
        second->open();
        other = WeakRef<Shell>(second);
    }
    pump(display.get());
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    {
        Ref<Shell> second = other.lock();
        ASSERT_TRUE(second);
        auto otherBar = Menu::create(second.get(), KIT::BAR);
        second->setMenuBar(otherBar.get());
        // Bars wait to be drawn in the order their items changed: this one first.
        for (int i = 0; i < 8; ++i) MenuItem::create(bar.get(), KIT::CASCADE)->setText("Menu " + std::to_string(i));
        MenuItem::create(otherBar.get(), KIT::CASCADE)->setText("Other");
    }
    bool disposed = false;
    auto resized = make<Recorder>();
    resized->action = [&](Event*) {
        if (Ref<Shell> second = other.lock(); second && !second->isDisposed()) {
            second->dispose();
            disposed = true;
        }
    };
    shell->addListener(KIT::Resize, resized.get());
    display->readAndDispatch();
    ASSERT_TRUE(disposed) << "the wrapping bar resized its window";
    EXPECT_FALSE(other.lock()) << "the other window and its bar are gone";
    pump(display.get());
    EXPECT_FALSE(shell->isDisposed());
}

TEST_F(MenuTest, SeparatorAndDefaultItem) {
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    auto separator = MenuItem::create(menu.get(), KIT::SEPARATOR);
    auto item = MenuItem::create(menu.get(), KIT::PUSH);
    item->setText("Item");
    EXPECT_EQ(separator->getNameText(), "|");
    EXPECT_EQ(menu->getNameText(), "|, Item");
    separator->setEnabled(false);
    EXPECT_FALSE(separator->getEnabled());
    separator->setEnabled(true);
    EXPECT_TRUE(separator->getEnabled());

    menu->setDefaultItem(item.get());
    EXPECT_EQ(menu->getDefaultItem(), item.get());
    auto other = Menu::create(shell.get(), KIT::POP_UP);
    auto foreign = MenuItem::create(other.get(), KIT::PUSH);
    menu->setDefaultItem(foreign.get());  // an item of another menu: ignored
    EXPECT_EQ(menu->getDefaultItem(), item.get());
    menu->setDefaultItem(nullptr);
    EXPECT_EQ(menu->getDefaultItem(), nullptr);

    // A menu bar has no location; the bounds of a menu not showing are empty.
    auto bar = Menu::create(shell.get(), KIT::BAR);
    bar->setLocation(5, 5);
    EXPECT_EQ(bar->getBounds(), graphics::Rectangle(0, 0, 0, 0));
}

TEST_F(MenuTest, ItemImagesMeasureWithMarginsAndShareTheCheckColumn) {
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    auto item = MenuItem::create(menu.get(), KIT::PUSH);
    auto plain = MenuItem::create(menu.get(), KIT::PUSH);
    auto data = make<graphics::ImageData>(16, 16, 24, make<graphics::PaletteData>(0xFF0000, 0xFF00, 0xFF));
    auto image = graphics::Image::fromImageData(display.get(), data);
    item->setImage(image);
    plain->setImage(image);

    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    measure.itemID = static_cast<UINT>(item->getId());
    SendMessageW(shell->getHandle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.itemWidth, 16u + 2 * MenuItem::marginWidth());
    EXPECT_EQ(measure.itemHeight, 16u + 2 * MenuItem::marginHeight());

    // Images and no check items: the images share the check column.
    menu->update();
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    GetMenuInfo(menu->getHandle(), &info);
    EXPECT_NE(info.dwStyle & MNS_CHECKORBMP, 0u);
    MenuItem::create(menu.get(), KIT::CHECK);
    menu->update();
    GetMenuInfo(menu->getHandle(), &info);
    EXPECT_EQ(info.dwStyle & MNS_CHECKORBMP, 0u);

    item->setImage(nullptr);
    plain->dispose();
    item->dispose();
    image->dispose();
}

TEST_F(MenuTest, MenuMessagesShowArmAndHideTheChain) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    auto file = MenuItem::create(bar.get(), KIT::CASCADE);
    auto dropDown = Menu::create(bar.get());
    file->setMenu(dropDown.get());
    auto more = MenuItem::create(dropDown.get(), KIT::CASCADE);
    auto sub = Menu::create(dropDown.get());
    more->setMenu(sub.get());
    auto leaf = MenuItem::create(sub.get(), KIT::PUSH);
    auto dropEvents = listen(dropDown.get(), {KIT::Show, KIT::Hide});
    auto subEvents = listen(sub.get(), {KIT::Show, KIT::Hide});
    std::vector<Widget*> hidden;  // in the order the menus hear it
    dropEvents->action = subEvents->action = [&](Event* e) {
        if (e->type == KIT::Hide) hidden.push_back(e->widget.get());
    };
    auto armEvents = listen(leaf.get(), {KIT::Arm});
    auto cascadeArm = listen(more.get(), {KIT::Arm});
    HWND hwnd = shell->getHandle();

    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(dropDown->getHandle()), 0);
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub->getHandle()), 1);
    EXPECT_EQ(shell->activeMenu, sub.get());
    EXPECT_EQ(dropEvents->count(KIT::Show), 1);
    EXPECT_EQ(subEvents->count(KIT::Show), 1);
    EXPECT_EQ(dropEvents->count(KIT::Hide), 0);  // still open under its sub-menu
    EXPECT_TRUE(sub->getVisible());
    EXPECT_TRUE(dropDown->getVisible());

    SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(leaf->getId(), MF_HILITE), reinterpret_cast<LPARAM>(sub->getHandle()));
    SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(0, MF_HILITE | MF_POPUP),
                 reinterpret_cast<LPARAM>(dropDown->getHandle()));
    EXPECT_EQ(armEvents->count(KIT::Arm), 1);
    EXPECT_EQ(cascadeArm->count(KIT::Arm), 1);  // a cascade is armed through its sub-menu

    // The menu closed: the whole chain hides, innermost first.
    SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(subEvents->count(KIT::Hide), 1);
    EXPECT_EQ(dropEvents->count(KIT::Hide), 1);
    EXPECT_EQ(hidden, (std::vector<Widget*>{sub.get(), dropDown.get()}));
    EXPECT_EQ(shell->activeMenu, nullptr);

    // Another menu opening in place of the open chain hides it the same way.
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(dropDown->getHandle()), 0);
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub->getHandle()), 1);
    hidden.clear();
    auto other = Menu::create(shell.get(), KIT::POP_UP);
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(other->getHandle()), 0);
    EXPECT_EQ(hidden, (std::vector<Widget*>{sub.get(), dropDown.get()}));
    EXPECT_EQ(shell->activeMenu, other.get());
    SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);

    // Help on an item goes to the item when it listens, else to its menu.
    auto help = listen(sub.get(), {KIT::Help});
    HELPINFO info{};
    info.cbSize = sizeof(info);
    info.iContextType = HELPINFO_MENUITEM;
    info.iCtrlId = leaf->getId();
    EXPECT_EQ(SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
    PostMessageW(hwnd, WM_NULL, 0, 0);
    pump(display.get());
    EXPECT_EQ(help->count(KIT::Help), 1);
}

TEST_F(MenuTest, HideListenerMayReplaceTheMenuBeingOpened) {
    // The old menu's Hide listener disposes the menu about to open (the
    // window's list held the last reference to it) and builds a new one in
    // its place: the new menu was never opened and must not be shown.
    auto first = Menu::create(shell.get(), KIT::POP_UP);
    auto second = Menu::create(shell.get(), KIT::POP_UP);
    HMENU secondHandle = second->getHandle();
    std::vector<Ref<Menu>> rebuilt;
    auto onHide = listen(first.get(), {KIT::Hide});
    onHide->action = [&](Event*) {
        if (!rebuilt.empty()) return;
        Menu* doomed = shell->findMenu(secondHandle);
        if (doomed) doomed->dispose();
        for (int i = 0; i < 8; ++i) rebuilt.push_back(Menu::create(shell.get(), KIT::POP_UP));
    };
    second = nullptr;
    HWND hwnd = shell->getHandle();

    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(first->getHandle()), 0);
    EXPECT_EQ(shell->activeMenu, first.get());
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(secondHandle), 0);
    EXPECT_EQ(onHide->count(KIT::Hide), 1);
    ASSERT_EQ(rebuilt.size(), 8u);
    EXPECT_EQ(shell->activeMenu, nullptr);
    for (auto& menu : rebuilt) EXPECT_FALSE(menu->getVisible());

    // The same through a highlight: the item and its menu go in the Hide
    // listener, and the item is not armed.
    auto third = Menu::create(shell.get(), KIT::POP_UP);
    auto item = MenuItem::create(third.get(), KIT::PUSH);
    const int id = item->getId();
    HMENU thirdHandle = third->getHandle();
    auto armed = listen(item.get(), {KIT::Arm});
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(thirdHandle), 0);
    auto sub = Menu::create(third.get());
    auto cascade = MenuItem::create(third.get(), KIT::CASCADE);
    cascade->setMenu(sub.get());
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub->getHandle()), 1);
    EXPECT_EQ(shell->activeMenu, sub.get());
    auto subHide = listen(sub.get(), {KIT::Hide});
    subHide->action = [&](Event*) {
        if (Menu* doomed = shell->findMenu(thirdHandle)) doomed->dispose();
        for (int i = 0; i < 8; ++i) rebuilt.push_back(Menu::create(shell.get(), KIT::POP_UP));
    };
    third = nullptr;
    item = nullptr;
    cascade = nullptr;
    SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(id, MF_HILITE), reinterpret_cast<LPARAM>(thirdHandle));
    EXPECT_EQ(subHide->count(KIT::Hide), 1);
    EXPECT_EQ(armed->count(KIT::Arm), 0);
    EXPECT_EQ(shell->activeMenu, nullptr);
}

TEST_F(MenuTest, PopUpShowsAndHides) {
    shell->open();
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    MenuItem::create(menu.get(), KIT::PUSH)->setText("One");
    auto events = listen(menu.get(), {KIT::Show, KIT::Hide});
    // The menu's modal loop runs timers; this one closes the menu.
    display->timerExec(200, Runnable::fromDelegate([] { EndMenu(); }));
    menu->setLocation(50, 50);
    menu->setVisible(true);
    EXPECT_TRUE(menu->getVisible());  // pending until the loop shows it
    pump(display.get());
    EXPECT_EQ(events->count(KIT::Show), 1);
    EXPECT_EQ(events->count(KIT::Hide), 1);
    EXPECT_FALSE(menu->getVisible());
    EXPECT_EQ(shell->activeMenu, nullptr);
}

TEST_F(MenuTest, EmptyPopUpStillHides) {
    shell->open();
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    auto events = listen(menu.get(), {KIT::Show, KIT::Hide});
    auto closer = Runnable::fromDelegate([] { EndMenu(); });
    display->timerExec(200, closer);
    menu->setVisible(true);
    pump(display.get());
    EXPECT_EQ(events->count(KIT::Hide), 1);
    // The menu never opened: the timer must not close a later test's menu.
    display->timerExec(-1, closer);
}

// A control with a pop-up menu, and the rectangle of the native menu window
// while it was open (read from the timer that closes it).
struct ContextMenuTest : MenuTest {
    void SetUp() override {
        MenuTest::SetUp();
        shell->open();
        control = Composite::create(shell.get(), 0);
        control->setBounds(20, 20, 200, 100);
        menu = Menu::create(shell.get(), KIT::POP_UP);
        MenuItem::create(menu.get(), KIT::PUSH)->setText("One");
        control->setMenu(menu.get());
        events = listen(menu.get(), {KIT::Show, KIT::Hide});
        detect = listen(control.get(), {KIT::MenuDetect});
        detect->action = [this](Event* e) { detected = POINT{e->x, e->y}; };
        closer = Runnable::fromDelegate([this] {
            opened = openMenuWindow();
            EndMenu();
        });
        display->timerExec(300, closer);
    }
    void TearDown() override {
        display->timerExec(-1, closer);  // not left for a later test when no menu opened
        MenuTest::TearDown();
    }
    // The system's menu windows exist before and after; the open one is visible.
    static RECT openMenuWindow() {
        RECT found{};
        EnumWindows(
            [](HWND w, LPARAM out) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(w, name, 16);
                if (std::wstring(name) != L"#32768" || !IsWindowVisible(w)) return TRUE;
                GetWindowRect(w, reinterpret_cast<RECT*>(out));
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    POINT screen(int x, int y) {
        POINT pt{x, y};
        ClientToScreen(control->getHandle(), &pt);
        return pt;
    }
    Ref<Composite> control;
    Ref<Menu> menu;
    Ref<Recorder> events, detect;
    Ref<Runnable> closer;
    POINT detected{-1, -1};
    RECT opened{};
};

TEST_F(ContextMenuTest, RightClickOpensThePopUpMenuAtTheClick) {
    HWND hwnd = control->getHandle();
    PostMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 40));
    // The default processing of the release asks for the context menu.
    PostMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(30, 40));
    pump(display.get());
    const POINT at = screen(30, 40);
    EXPECT_EQ(detect->count(KIT::MenuDetect), 1);
    EXPECT_EQ(detected.x, at.x);
    EXPECT_EQ(detected.y, at.y);
    EXPECT_EQ(events->count(KIT::Show), 1);
    EXPECT_EQ(events->count(KIT::Hide), 1);
    // It opens where the pointer is, which Wine moves unreliably in tests:
    // the place is checked where a listener sets it, below.
    EXPECT_GT(opened.right - opened.left, 0);
    EXPECT_FALSE(menu->getVisible());
}

TEST_F(ContextMenuTest, MenuKeyOpensThePopUpWhereTheListenerMovedIt) {
    const POINT moved = screen(150, 60);
    detect->action = [&](Event* e) {
        e->x = moved.x;
        e->y = moved.y;
    };
    HWND hwnd = control->getHandle();
    // lParam -1: asked from the keyboard, at the message's cursor position.
    EXPECT_EQ(SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1), 0);
    pump(display.get());
    EXPECT_EQ(events->count(KIT::Show), 1);
    EXPECT_EQ(opened.left, moved.x);
    EXPECT_EQ(opened.top, moved.y);
}

TEST_F(ContextMenuTest, VetoedOrDisposedRequestShowsNothing) {
    HWND hwnd = control->getHandle();
    const POINT at = screen(30, 40);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    detect->action = [](Event* e) { e->doit = false; };
    EXPECT_EQ(SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), where), 0);
    detect->action = [&](Event*) { control->dispose(); };
    EXPECT_EQ(SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), where), 0);
    EXPECT_TRUE(control->isDisposed());
    pump(display.get());
    EXPECT_EQ(detect->count(KIT::MenuDetect), 2);
    EXPECT_EQ(events->count(KIT::Show), 0);
    // The pop-up menu went with its control, never shown.
    EXPECT_TRUE(menu->isDisposed());
}

TEST_F(MenuTest, ControlPopUpMenuMustBeAPopUpOfItsOwnWindow) {
    auto composite = Composite::create(shell.get(), 0);
    auto popup = Menu::create(shell.get(), KIT::POP_UP);
    composite->setMenu(popup.get());
    EXPECT_EQ(composite->getMenu(), popup.get());
    // The shell sees its child's menu when the child moves away, the child
    // does not report its own menu to itself.
    EXPECT_EQ(shell->findMenus(nullptr), std::vector<Menu*>{popup.get()});
    EXPECT_TRUE(composite->findMenus(composite.get()).empty());

    auto bar = Menu::create(shell.get(), KIT::BAR);
    expectError(KIT::ERROR_MENU_NOT_POP_UP, [&] { composite->setMenu(bar.get()); });
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    auto foreign = Menu::create(other.get(), KIT::POP_UP);
    expectError(KIT::ERROR_WRONG_PARENT, [&] { composite->setMenu(foreign.get()); });
    EXPECT_EQ(composite->getMenu(), popup.get());  // a refused menu leaves the old one
    composite->setMenu(nullptr);
    EXPECT_EQ(composite->getMenu(), nullptr);
    other->dispose();
}

TEST_F(MenuTest, DisposingTheShellDisposesItsMenus) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    auto cascade = MenuItem::create(bar.get(), KIT::CASCADE);
    auto dropDown = Menu::create(bar.get());
    cascade->setMenu(dropDown.get());
    auto item = MenuItem::create(dropDown.get(), KIT::PUSH);
    auto popUp = Menu::create(shell.get(), KIT::POP_UP);
    auto popUpItem = MenuItem::create(popUp.get(), KIT::PUSH);
    const int id = popUpItem->getId();
    HMENU popUpHandle = popUp->getHandle();
    shell->dispose();
    for (Widget* w :
         {static_cast<Widget*>(bar.get()), static_cast<Widget*>(dropDown.get()), static_cast<Widget*>(popUp.get()),
          static_cast<Widget*>(item.get()), static_cast<Widget*>(popUpItem.get())}) {
        EXPECT_TRUE(w->isDisposed());
    }
    EXPECT_EQ(display->getMenuItem(id), nullptr);
    EXPECT_FALSE(IsMenu(popUpHandle));
}

TEST_F(MenuTest, ItemsMadeByDisposeListenersGoWithTheirMenu) {
    // An item's Dispose listener adds an item to the menu being disposed:
    // that item goes with the menu, and so does its command id.
    auto popUp = Menu::create(shell.get(), KIT::POP_UP);
    auto first = MenuItem::create(popUp.get(), KIT::PUSH);
    Ref<MenuItem> late;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event*) {
        if (!late) late = MenuItem::create(popUp.get(), KIT::PUSH);
    };
    first->addListener(KIT::Dispose, recorder.get());
    popUp->dispose();
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->isDisposed());
    EXPECT_EQ(display->getMenuItem(late->getId()), nullptr);
}

TEST_F(MenuTest, MenusOfADisposedParentAreRefused) {
    auto popUp = Menu::create(shell.get(), KIT::POP_UP);
    auto control = Composite::create(shell.get(), 0);
    popUp->dispose();
    control->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { Menu::create(popUp.get()); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { Menu::create(control.get()); });
}

}  // namespace
}  // namespace kit::widgets::test
