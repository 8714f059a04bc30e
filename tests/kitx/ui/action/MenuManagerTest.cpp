// Menu managers over real native menus: a menu bar of three menus whose
// accelerators work before any menu was opened, actions kept in step with
// their menu items, and the reconciliation of menu items with the item list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/KIT.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "ActionTestSupport.h"
#include "kitx/ui/action/Action.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/ExternalActionManager.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/Separator.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::widgets::Menu;
using kit::widgets::MenuItem;
using kit::widgets::test::pump;

using test::action;
using test::CountingAction;

// Holds modifier keys down for the thread's key state while it lives, so a
// posted key message reads as pressed with them.
class HeldKeys {
public:
    // Snapshots the calling thread's 256-entry key state into saved_, then installs a copy in
    // which each listed virtual key has its high bit (0x80) set, the bit Win32 reads as "down".
    // SetKeyboardState changes only the calling thread's state, so the keys count only for
    // messages pumped on this same thread, which is what key() does.
    explicit HeldKeys(std::initializer_list<int> keys) {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::copy(std::begin(saved_), std::end(saved_), state);
        for (int k : keys) state[k] = 0x80;
        SetKeyboardState(state);
    }
    // Puts back the snapshot from construction, so the modifiers read as released again once the
    // scope closes and later key() calls in the same test see no held keys.
    ~HeldKeys() { SetKeyboardState(saved_); }
    // Not copyable: each instance restores its snapshot exactly once, when it is destroyed.
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    // Zero-filled, so if GetKeyboardState leaves it untouched the destructor installs a state with
    // every key up.
    BYTE saved_[256] = {};
};

// Each helper posts a native message to the shell and then pumps the display, so the framework has
// handled it before the next expectation runs.
struct MenuManagerTest : kit::widgets::test::WidgetFixture {
    // Reads a label from the native menu by position, including the tab and accelerator text the
    // framework appended. The count of 512 includes the terminator, so a longer label would come
    // back cut at 511 characters.
    std::wstring nativeText(Menu* menu, UINT position) {
        wchar_t buffer[512] = {};
        GetMenuStringW(menu->getHandle(), position, buffer, 512, MF_BYPOSITION);
        return buffer;
    }
    // lParam carries the message flags, such as the context bit that marks a key pressed with Alt.
    void key(UINT message, WPARAM vk, LPARAM lParam = 0) {
        PostMessageW(shell->getHandle(), message, vk, lParam);
        pump(display.get());
    }
    // Sends the WM_COMMAND with the item's id that a menu selection produces, without opening any
    // menu.
    void choose(MenuItem* item) {
        PostMessageW(shell->getHandle(), WM_COMMAND, static_cast<WPARAM>(item->getId()), 0);
        pump(display.get());
    }
    // A raw pointer taken from the returned reference; it is used only while the menu it belongs
    // to exists.
    MenuItem* widgetOf(MenuManager& manager, int index) { return manager.getMenuItem(index).get(); }
    // The catalog's menu bar: "&File", "&Products" and "&Help" with one action each.
    void buildBar() {
        bar = make<MenuManager>();
        file = make<MenuManager>(std::string("&File"), nullptr, std::string("file"));
        products = make<MenuManager>(std::string("&Products"), nullptr, std::string("products"));
        help = make<MenuManager>(std::string("&Help"), nullptr, std::string("help"));
        // The part after '@' in each label is the accelerator. The tests press exactly these keys:
        // Alt+F4, F1 and Ctrl+A.
        exit = action("E&xit@Alt+F4");
        home = action("&Home@F1");
        about = action("&About@Ctrl+A");
        file->add(exit);
        products->add(home);
        help->add(about);
        bar->add(file);
        bar->add(products);
        bar->add(help);
        // Runs before the bar's widgets exist. The first test checks that creating the bar still
        // leaves each sub-menu filled, with its accelerator text in place.
        bar->updateAll(true);
        shell->setMenuBar(bar->createMenuBar(shell.get()).get());
    }
    // Kept as fields so each test can reach the managers and the actions' run counts after
    // buildBar.
    Ref<MenuManager> bar, file, products, help;
    Ref<CountingAction> exit, home, about;
};

TEST_F(MenuManagerTest, MenuBarShowsAcceleratorsThatWorkBeforeAnyMenuOpened) {
    buildBar();
    Menu* menuBar = bar->getMenu().get();
    ASSERT_EQ(menuBar->getItemCount(), 3);
    EXPECT_EQ(nativeText(menuBar, 0), L"&File");
    EXPECT_EQ(nativeText(menuBar, 2), L"&Help");
    // Every sub-menu was filled with the bar.
    EXPECT_EQ(nativeText(file->getMenu().get(), 0), L"E&xit\tAlt+F4");
    EXPECT_EQ(nativeText(products->getMenu().get(), 0), L"&Home\tF1");
    EXPECT_EQ(nativeText(help->getMenu().get(), 0), L"&About\tCtrl+A");
    EXPECT_EQ(widgetOf(*file, 0)->getAccelerator(), KIT::ALT | KIT::F4);

    // No menu has been opened. Each press must raise only its own action's run count, and by
    // exactly one.
    key(WM_KEYDOWN, VK_F1);
    EXPECT_EQ(home->runs, 1);
    {
        // Sets both the generic and the left-hand Ctrl key, so Ctrl reads as down whichever of the
        // two is queried.
        HeldKeys ctrl{VK_CONTROL, VK_LCONTROL};
        key(WM_KEYDOWN, 'A');
    }
    EXPECT_EQ(about->runs, 1);
    key(WM_KEYDOWN, 'A');  // without Ctrl: nothing
    EXPECT_EQ(about->runs, 1);
    EXPECT_EQ(exit->runs, 0);
    {
        HeldKeys alt{VK_MENU, VK_LMENU};
        // The scope ends right after this, releasing Alt before the checks. Alt+F4 would normally
        // close the window; the shell must survive because the action consumed the key.
        key(WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29);  // bit 29: Alt is down
    }
    EXPECT_EQ(exit->runs, 1);
    EXPECT_FALSE(shell->isDisposed());  // the action took the key, not the window's close

    // A new accelerator in the text moves the key.
    home->setText(std::string("&Home@F2"));
    EXPECT_EQ(nativeText(products->getMenu().get(), 0), L"&Home\tF2");
    // F1 must now do nothing. The count goes from 1 to 2 only through F2.
    key(WM_KEYDOWN, VK_F1);
    key(WM_KEYDOWN, VK_F2);
    EXPECT_EQ(home->runs, 2);
}

TEST_F(MenuManagerTest, DisabledActionsGreyTheirItemAndLoseTheirKey) {
    buildBar();
    MenuItem* item = widgetOf(*products, 0);
    // Disabling the action must reach the item and the native menu's grayed state straight away,
    // with no update call in between.
    home->setEnabled(false);
    EXPECT_FALSE(item->getEnabled());
    EXPECT_TRUE(GetMenuState(products->getMenu()->getHandle(), 0, MF_BYPOSITION) & MF_GRAYED);
    key(WM_KEYDOWN, VK_F1);
    EXPECT_EQ(home->runs, 0);
    choose(item);  // a selection that still arrives does not run a disabled action
    EXPECT_EQ(home->runs, 0);
    home->setEnabled(true);
    EXPECT_TRUE(item->getEnabled());
    key(WM_KEYDOWN, VK_F1);
    EXPECT_EQ(home->runs, 1);
}

TEST_F(MenuManagerTest, CheckAndRadioActionsStayInStepWithTheirItems) {
    buildBar();
    // The style argument decides the widget style: a check box action gets KIT::CHECK and a radio
    // action gets KIT::RADIO.
    auto wrap = action("&Wrap", IAction::STYLE_CHECK_BOX);
    auto small = action("&Small", IAction::STYLE_RADIO_BUTTON);
    auto large = action("&Large", IAction::STYLE_RADIO_BUTTON);
    help->add(wrap);
    help->add(small);
    help->add(large);
    // Builds widgets only for the three new items. They follow About, so they sit at positions 1
    // to 3.
    help->update(false);
    MenuItem* wrapItem = widgetOf(*help, 1);
    MenuItem* smallItem = widgetOf(*help, 2);
    MenuItem* largeItem = widgetOf(*help, 3);
    EXPECT_TRUE(wrapItem->getStyle() & KIT::CHECK);
    EXPECT_TRUE(smallItem->getStyle() & KIT::RADIO);

    wrap->setChecked(true);
    EXPECT_TRUE(wrapItem->getSelection());
    // Choosing the item flips the widget first, and the action then follows it. Checked true
    // becomes false, and the action runs once.
    choose(wrapItem);
    EXPECT_FALSE(wrapItem->getSelection());
    EXPECT_FALSE(wrap->isChecked());
    EXPECT_EQ(wrap->runs, 1);

    small->setChecked(true);
    EXPECT_TRUE(smallItem->getSelection());
    // small and large are adjacent radio items, so choosing large deselects small's widget. That
    // change must also clear small's action.
    choose(largeItem);
    EXPECT_TRUE(large->isChecked());
    EXPECT_FALSE(small->isChecked());  // the item the group cleared clears its action
    EXPECT_FALSE(smallItem->getSelection());
}

TEST_F(MenuManagerTest, UpdatesKeepWidgetsOfKeptItemsAndCollapseSeparators) {
    auto menu = make<MenuManager>();
    auto a = action("a"), b = action("b"), c = action("c");
    // Eight items: a separator at the start, two in a row between a and b, one between b and c,
    // and one at the end. Only the two inner separators may survive.
    menu->add(make<Separator>());
    menu->add(a);
    menu->add(make<Separator>());
    menu->add(make<Separator>());
    menu->add(b);
    menu->add(make<Separator>());
    menu->add(c);
    menu->add(make<Separator>());
    Ref<Menu> popUp = menu->createContextMenu(shell.get());
    menu->update(false);
    ASSERT_EQ(popUp->getItemCount(), 5);  // a, separator, b, separator, c
    EXPECT_TRUE(popUp->getItem(1)->getStyle() & KIT::SEPARATOR);
    EXPECT_FALSE(menu->isDirty());

    // Held by reference so that, after later updates, the test can check these are the same
    // widgets and that they were not disposed.
    Ref<MenuItem> first(popUp->getItem(0));
    Ref<MenuItem> last(popUp->getItem(4));
    menu->update(false);  // clean: nothing touched
    EXPECT_EQ(popUp->getItem(0), first.get());

    // The manager's list still holds all eight items, separators included: 0 separator, 1 a, 2 and
    // 3 separators, 4 b.
    menu->remove(menu->getItems()[4]);  // b
    menu->update(false);
    // Removing b leaves a, three separators in a row and c. These collapse to a single separator,
    // giving three widgets.
    ASSERT_EQ(popUp->getItemCount(), 3);  // a, separator, c
    EXPECT_EQ(popUp->getItem(0), first.get());
    EXPECT_EQ(popUp->getItem(2), last.get());
    EXPECT_FALSE(first->isDisposed());
    EXPECT_FALSE(last->isDisposed());
}

// An item moved ahead of another (taken out and put back, or inserted
// before it) shows where it now stands, the other one too; every later show
// shows the same.
TEST_F(MenuManagerTest, AnItemMovedAheadOfAnotherStaysInTheMenu) {
    // Each case starts from a, b, c and possibly More, applies a move, and then compares the
    // menu's labels after two updates.
    struct Case {
        const char* name;
        bool withSubMenu;  // a sub-menu "More" after a, b and c
        std::function<void(MenuManager&)> move;
        const char* shown;  // the menu's texts afterwards
    };
    // Worked trace for the last case: a b c More; removing a gives b c More; removing c gives b
    // More; inserting c at 0 gives c b More; adding a gives c b More a.
    const Case cases[] = {
        {"an action taken out and added again", false,
         [](MenuManager& m) {
             Ref<IContributionItem> a = m.getItems()[0];
             m.remove(a);
             m.add(a);
         },
         "b c a "},
        {"an action moved to the front", false,
         [](MenuManager& m) {
             Ref<IContributionItem> c = m.getItems()[2];
             m.remove(c);
             m.insert(0, c);
         },
         "c a b "},
        {"an action moved one place ahead", false,
         [](MenuManager& m) {
             Ref<IContributionItem> b = m.getItems()[1];
             m.remove(b);
             m.insert(0, b);
         },
         "b a c "},
        {"a sub-menu moved in front of an action", true,
         [](MenuManager& m) {
             Ref<IContributionItem> sub = m.getItems()[3];
             m.remove(sub);
             m.insert(1, sub);
         },
         "a More b c "},
        {"two items that trade places", true,
         [](MenuManager& m) {
             Ref<IContributionItem> a = m.getItems()[0], c = m.getItems()[2];
             m.remove(a);
             m.remove(c);
             m.insert(0, c);
             m.add(a);
         },
         "c b More a "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = make<MenuManager>();
        manager->add(action("a"));
        manager->add(action("b"));
        manager->add(action("c"));
        // Made in every round but added only when withSubMenu is set. The indices in the move
        // functions assume three or four items.
        auto sub = make<MenuManager>(std::string("More"), nullptr, std::string("more"));
        sub->add(action("inner"));
        if (c.withSubMenu) manager->add(sub);
        Ref<Menu> popUp = manager->createContextMenu(shell.get());
        manager->update(false);
        c.move(*manager);
        // Joins each label with a trailing space, the same format as the expected strings.
        auto texts = [&] {
            std::string s;
            for (const auto& item : popUp->getItems()) s += item->getText() + " ";
            return s;
        };
        manager->update(false);
        EXPECT_EQ(texts(), c.shown);
        manager->update(false);  // clean now: the next show is the same
        EXPECT_EQ(texts(), c.shown);
        for (const auto& item : popUp->getItems()) {
            // Each native item's data must lead back to an item the manager still holds, so no
            // widget is left over from the list as it was before the move.
            Ref<IContributionItem> data = cast<IContributionItem>(item->getData());
            ASSERT_TRUE(data);
            EXPECT_GE(manager->indexOf(data), 0) << "every menu item shows an item of the manager";
        }
        if (c.withSubMenu) {
            // Builds the sub-menu's own widgets. Its single item, inner, must have survived the
            // move.
            sub->update(false);
            ASSERT_TRUE(sub->getMenu());
            EXPECT_EQ(sub->getMenu()->getItemCount(), 1) << "the moved sub-menu is whole";
        }
        // Disposed each round, so the next case starts with a new pop-up on the same shell.
        popUp->dispose();
    }
}

TEST_F(MenuManagerTest, CascadesAndPaths) {
    auto popUp = make<MenuManager>();
    auto sub = make<MenuManager>(std::string("&More"), nullptr, std::string("more"));
    auto hidden = action("Hidden");
    sub->add(hidden);
    popUp->add(sub);
    popUp->add(action("x"));
    Ref<Menu> menu = popUp->createContextMenu(shell.get());
    popUp->updateAll(false);
    ASSERT_EQ(menu->getItemCount(), 2);
    EXPECT_TRUE(menu->getItem(0)->getEnabled());

    // Removing the sub-menu's only item makes it invisible and marks its parent dirty.
    sub->remove(sub->getItems()[0]);
    EXPECT_TRUE(popUp->isDirty());  // dirtiness climbs to the parent
    EXPECT_FALSE(sub->isVisible());  // nothing visible left
    popUp->updateAll(false);
    ASSERT_EQ(menu->getItemCount(), 1);  // the empty sub-menu is left out
    EXPECT_EQ(menu->getItem(0)->getText(), "x");
    sub->setRemoveAllWhenShown(true);  // filled by listeners when shown: visible though empty
    EXPECT_TRUE(sub->isVisible());
    // The parent is marked dirty so that the next updateAll brings the now-visible empty sub-menu
    // back.
    popUp->markDirty();
    popUp->updateAll(false);
    ASSERT_EQ(menu->getItemCount(), 2);
    EXPECT_TRUE(menu->getItem(0)->getEnabled());

    hidden->setId(std::string("deep"));
    sub->setRemoveAllWhenShown(false);
    sub->add(make<ActionContributionItem>(Ref<IAction>(hidden)));
    // The lookup matches ids regardless of case ("MORE/Deep" finds "deep"). A path that goes
    // through the action x finds nothing.
    EXPECT_TRUE(popUp->findUsingPath("MORE/Deep"));
    EXPECT_FALSE(popUp->findUsingPath("x/deep"));
    // The result is an IMenuManager, so sub is cast to that interface before the pointers are
    // compared.
    EXPECT_EQ(popUp->findMenuUsingPath("more").get(), static_cast<IMenuManager*>(sub.get()));
}

TEST_F(MenuManagerTest, EmptyCascadeIsGreyedInAPopUpOnly) {
    auto popUp = make<MenuManager>();
    auto emptyPopUpSub = make<MenuManager>(std::string("Empty"));
    emptyPopUpSub->setRemoveAllWhenShown(true);  // visible though empty
    popUp->add(emptyPopUpSub);
    Ref<Menu> menu = popUp->createContextMenu(shell.get());
    popUp->updateAll(false);
    ASSERT_EQ(menu->getItemCount(), 1);
    // Once removeAllWhenShown is off, the empty sub-menu counts as empty. Updating it greys its
    // cascade in a pop-up, but in a bar the cascade stays enabled.
    emptyPopUpSub->setRemoveAllWhenShown(false);
    emptyPopUpSub->update();
    EXPECT_FALSE(menu->getItem(0)->getEnabled());

    auto menuBar = make<MenuManager>();
    auto emptyBarSub = make<MenuManager>(std::string("Bar"));
    emptyBarSub->setRemoveAllWhenShown(true);
    menuBar->add(emptyBarSub);
    Ref<Menu> barMenu = menuBar->createMenuBar(shell.get());
    emptyBarSub->setRemoveAllWhenShown(false);
    emptyBarSub->update();
    EXPECT_TRUE(barMenu->getItem(0)->getEnabled());
}

// Adds its action to the manager every time the menu is about to show, and counts the shows.
class ShowListener : public IMenuListener {
public:
    explicit ShowListener(Ref<IAction> toAdd) : toAdd_(std::move(toAdd)) {}
    void menuAboutToShow(IMenuManager* manager) override {
        ++shows;
        manager->add(toAdd_);
    }
    int shows = 0;

private:
    Ref<IAction> toAdd_;
};

TEST_F(MenuManagerTest, RemoveAllWhenShownRefillsFromListeners) {
    auto manager = make<MenuManager>();
    manager->setRemoveAllWhenShown(true);
    auto listener = make<ShowListener>(Ref<IAction>(action("fresh")));
    manager->addMenuListener(listener);
    Ref<Menu> menu = manager->createContextMenu(shell.get());
    // Sends the framework's show event directly, without opening the native menu.
    menu->notifyListeners(KIT::Show, nullptr);
    menu->notifyListeners(KIT::Show, nullptr);
    EXPECT_EQ(listener->shows, 2);
    // Two shows still leave one item, because removeAllWhenShown empties the list before the
    // listeners refill it each time.
    EXPECT_EQ(manager->getSize(), 1);
    ASSERT_EQ(menu->getItemCount(), 1);
    EXPECT_EQ(menu->getItem(0)->getText(), "fresh");
}

TEST_F(MenuManagerTest, DisposeLeavesTheItemsToBuildAgain) {
    buildBar();
    // Disposing drops the widgets but keeps the three sub-menus, and leaves the manager dirty so
    // that a later create rebuilds everything.
    bar->dispose();
    EXPECT_FALSE(bar->menuExist());
    EXPECT_TRUE(bar->isDirty());
    EXPECT_EQ(bar->getSize(), 3);
    Ref<Menu> again = bar->createMenuBar(shell.get());
    shell->setMenuBar(again.get());
    EXPECT_EQ(again->getItemCount(), 3);
    // The rebuilt bar must bind F1 again without any menu being opened.
    key(WM_KEYDOWN, VK_F1);
    EXPECT_EQ(home->runs, 1);
}

// Callback for the process-wide external action manager. It supplies key text only for the id
// show.files, and reports two Alt combinations as already in use.
class Bindings : public ExternalActionManager::ICallback {
public:
    void addPropertyChangeListener(std::string_view, const Ref<kitx::ui::util::IPropertyChangeListener>&) override {}
    // No numeric accelerator for any id; only the key text comes from this callback.
    Ref<kit::kithelper::Integer> getAccelerator(std::string_view) override { return nullptr; }
    std::optional<std::string> getAcceleratorText(std::string_view id) override {
        if (id == "show.files") return std::string("Ctrl+K");
        return std::nullopt;
    }
    bool isAcceleratorInUse(int accelerator) override {
        return accelerator == (KIT::ALT | 'F') || accelerator == (KIT::ALT | 0xC9);  // F, and E with acute
    }
    bool isActive(std::string_view) override { return true; }
    void removePropertyChangeListener(std::string_view, const Ref<kitx::ui::util::IPropertyChangeListener>&) override {}
};

TEST_F(MenuManagerTest, ExternalBindingsAddKeyTextsAndTakeMnemonics) {
    // The manager is a singleton shared across tests, so the test checks that no other test left a
    // callback installed.
    EXPECT_FALSE(ExternalActionManager::getInstance()->getCallback());
    ExternalActionManager::getInstance()->setCallback(make<Bindings>());
    // Removes the callback when the test's scope ends, so later tests start without it.
    struct Uninstall {
        ~Uninstall() { ExternalActionManager::getInstance()->setCallback(nullptr); }
    } uninstall;
    auto menuBar = make<MenuManager>();
    auto files = make<MenuManager>(std::string("&Files"), nullptr, std::string("files"));
    // '&' is the last character here, so no letter follows it to become the mnemonic, and the
    // label stays as written.
    auto trailing = make<MenuManager>(std::string("Tools&"), nullptr, std::string("tools"));
    auto accented = make<MenuManager>(std::string("&\xC3\xA9lan"), nullptr, std::string("elan"));
    files->setActionDefinitionId(std::string("show.files"));
    files->add(action("a"));
    trailing->add(action("b"));
    accented->add(action("c"));
    menuBar->add(files);
    menuBar->add(trailing);
    menuBar->add(accented);
    Ref<Menu> barMenu = menuBar->createMenuBar(shell.get());
    // The key text from the callback is appended after a tab as soon as the bar is created.
    EXPECT_EQ(nativeText(barMenu.get(), 0), L"&Files\tCtrl+K");
    files->update("text");  // Alt+F already runs something: the mnemonic gives way
    EXPECT_EQ(nativeText(barMenu.get(), 0), L"Files\tCtrl+K");
    trailing->update("text");
    EXPECT_EQ(nativeText(barMenu.get(), 1), L"Tools&");
    accented->update("text");  // the whole character, upper-cased, is the mnemonic
    EXPECT_EQ(nativeText(barMenu.get(), 2), L"\u00E9lan");
}

// Implements IMenuListener2, so unlike ShowOnly it is also told when the menu is about to hide.
class HideListener : public IMenuListener2 {
public:
    void menuAboutToShow(IMenuManager*) override { ++shows; }
    void menuAboutToHide(IMenuManager*) override { ++hides; }
    int shows = 0, hides = 0;
};

class ShowOnly : public IMenuListener {
public:
    void menuAboutToShow(IMenuManager*) override { ++shows; }
    int shows = 0;
};

TEST_F(MenuManagerTest, HideIsToldOnlyToListenersThatAskForIt) {
    auto manager = make<MenuManager>();
    auto both = make<HideListener>();
    auto showOnly = make<ShowOnly>();
    manager->addMenuListener(both);
    manager->addMenuListener(showOnly);
    manager->addMenuListener(both);  // held once
    Ref<Menu> menu = manager->createContextMenu(shell.get());
    menu->notifyListeners(KIT::Show, nullptr);
    menu->notifyListeners(KIT::Hide, nullptr);
    // Registered twice but counted once for each event.
    EXPECT_EQ(both->shows, 1);
    EXPECT_EQ(both->hides, 1);
    EXPECT_EQ(showOnly->shows, 1);
}

// A manager is never added to itself or to a manager inside it: every way in
// is refused before the list changes, and the managers keep working.
TEST_F(MenuManagerTest, AManagerIsNeverAddedToItselfOrToAManagerInsideIt) {
    auto top = make<MenuManager>(std::string("Top"), nullptr, std::string("top"));
    auto middle = make<MenuManager>(std::string("Middle"), nullptr, std::string("middle"));
    auto low = make<MenuManager>(std::string("Low"), nullptr, std::string("low"));
    top->add(middle);
    middle->add(low);
    auto leaf = action("Leaf");
    leaf->setId("leaf");
    low->add(leaf);
    // Each row pairs a manager with an item that is that manager itself or one of its ancestors.
    const struct {
        const char* name;
        MenuManager* into;
        Ref<MenuManager> item;
    } rows[] = {{"itself", low.get(), low},
                {"its parent", low.get(), middle},
                {"its grandparent", low.get(), top},
                {"the top into itself", top.get(), top}};
    // The three ways in: add, insert at the front, and replace the first item by its id, with an
    // empty id when it has none.
    const std::function<void(MenuManager*, const Ref<IContributionItem>&)> ways[] = {
        [](MenuManager* m, const Ref<IContributionItem>& i) { m->add(i); },
        [](MenuManager* m, const Ref<IContributionItem>& i) { m->insert(0, i); },
        [](MenuManager* m, const Ref<IContributionItem>& i) {
            (void)m->replaceItem(m->getItems()[0]->getId().value_or(""), i);
        },
    };
    for (const auto& row : rows) {
        for (const auto& way : ways) {
            SCOPED_TRACE(row.name);
            // Each attempt must raise ERROR_ARGUMENT_NOT_VALID.
            kit_test::expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { way(row.into, row.item); });
            // Every size stays at one, and low's parent is still middle, so the refusal happened
            // before any list or parent link changed.
            EXPECT_EQ(top->getSize(), 1);
            EXPECT_EQ(middle->getSize(), 1);
            EXPECT_EQ(low->getSize(), 1);
            EXPECT_EQ(low->getParent().get(), middle.get());
        }
    }
    // After all twelve refused attempts, the tree still builds a bar with its single cascade.
    EXPECT_TRUE(top->isVisible());
    auto bar = top->createMenuBar(shell.get());
    top->updateAll(true);
    EXPECT_EQ(bar->getItemCount(), 1);
}

}  // namespace
}  // namespace kitx::ui::action
