// Action items in menus: images, the override of the enabled state, changes
// made on another thread, and drop-down actions shown through a proxy menu.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kit/KIT.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/action/Action.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/MenuManager.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::widgets::Menu;
using kit::widgets::MenuItem;
using kit::widgets::test::pump;
using kit::widgets::test::Recorder;

// Fixture that builds a menu for one action on the shell from the widget fixture; the manager and
// menu are members so that they, and the items in the menu, outlive the show helper that makes
// them.
struct ActionItemTest : kit::widgets::test::WidgetFixture {
    // A pop-up menu manager holding the action; its first menu item.
    MenuItem* show(const Ref<IAction>& action) {
        // A fresh manager is made on each call, and the action is added before the context menu is
        // created on the fixture's shell.
        manager = make<MenuManager>();
        manager->add(action);
        menu = manager->createContextMenu(shell.get());
        // update(false) is called so that the menu holds the action's item before it is read.
        manager->update(false);
        // Gives null for an empty menu, so callers check the item with ASSERT_TRUE before they use
        // it.
        return menu->getItemCount() > 0 ? menu->getItem(0) : nullptr;
    }
    Ref<MenuManager> manager;
    Ref<Menu> menu;
};

TEST_F(ActionItemTest, ImagesFollowTheAction) {
    auto action = make<Action>(std::string("&Picture"));
    MenuItem* item = show(action);
    ASSERT_TRUE(item);
    // The action starts with no image descriptor. Setting the missing-image descriptor gives the
    // item a live image, and clearing it takes the image away again, all without another update
    // call.
    EXPECT_FALSE(item->getImage());
    action->setImageDescriptor(ImageDescriptor::getMissingImageDescriptor());
    ASSERT_TRUE(item->getImage());
    EXPECT_FALSE(item->getImage()->isDisposed());
    action->setImageDescriptor(nullptr);
    EXPECT_FALSE(item->getImage());
}

// Overrides that report every item as disabled and replace its text; the "@Ctrl+O" suffix in that
// text is expected to be shown after a tab.
class NoEnabling : public NoOverrides {
public:
    Ref<kit::kithelper::Boolean> getEnabled(IContributionItem*) override { return kit::kithelper::Boolean::False(); }
    std::optional<std::string> getText(IContributionItem*) override { return std::string("Overridden@Ctrl+O"); }
};

TEST_F(ActionItemTest, ManagerOverridesWinOverTheAction) {
    auto action = make<Action>(std::string("&Plain"));
    manager = make<MenuManager>();
    // The overrides are set before the action is added and the menu is built, so the first item
    // made already uses them.
    manager->setOverrides(make<NoEnabling>());
    manager->add(action);
    menu = manager->createContextMenu(shell.get());
    manager->update(false);
    MenuItem* item = menu->getItem(0);
    // The item is disabled even though the action is enabled. The accelerator stays 0 because it
    // comes from the action, whose text has no suffix.
    EXPECT_FALSE(item->getEnabled());
    EXPECT_EQ(item->getText(), "Overridden\tCtrl+O");
    EXPECT_EQ(item->getAccelerator(), 0);  // the accelerator is still the action's
}

TEST_F(ActionItemTest, ChangesFromAnotherThreadArriveOnTheUserInterfaceThread) {
    auto action = make<Action>(std::string("&Later"));
    MenuItem* item = show(action);
    // The worker is joined before the check, so the only thing pending afterwards is work queued
    // for the display; the item keeps its old state until pump runs that work on this thread.
    std::thread worker([&] { action->setEnabled(false); });
    worker.join();
    EXPECT_TRUE(item->getEnabled());  // not yet
    pump(display.get());
    EXPECT_FALSE(item->getEnabled());
}

TEST_F(ActionItemTest, DisposedWidgetLetsGoOfTheAction) {
    auto action = make<Action>(std::string("&Gone"));
    MenuItem* item = show(action);
    // The contribution is fetched before the item is disposed, so it can be asked about its widget
    // afterwards.
    auto contribution = cast<ActionContributionItem>(manager->getItems()[0]);
    item->dispose();
    EXPECT_FALSE(contribution->getWidget());
    action->setText(std::string("&Still gone"));  // nobody updates a dead widget
    // The manager is marked dirty so that the next update builds the menu again; the test expects
    // exactly one new item carrying the latest text.
    manager->markDirty();
    manager->update(false);
    ASSERT_EQ(menu->getItemCount(), 1);  // made again by the next update
    EXPECT_EQ(menu->getItem(0)->getText(), "&Still gone");
}

// Menu creator that builds a real submenu with one push item whose Selection events go to the
// Recorder, and counts dispose calls; dispose frees the real menu only if one exists and it is not
// already disposed.
class RecentFiles : public IMenuCreator {
public:
    void dispose() override {
        ++disposed;
        if (real && !real->isDisposed()) real->dispose();
    }
    // Only the menu-in-menu path is exercised here, so the control variant has nothing to give.
    Ref<Menu> getMenuForControl(kit::widgets::Control*) override { return nullptr; }
    Ref<Menu> getMenuForMenu(Menu* parent) override {
        real = Menu::create(parent);
        auto item = MenuItem::create(real.get(), KIT::PUSH);
        item->setText("Recent &1");
        item->addListener(KIT::Selection, chosen.get());
        return real;
    }
    Ref<Menu> real;
    Ref<Recorder> chosen = make<Recorder>();
    int disposed = 0;
};

// A drop-down action shows as a cascade whose submenu is a proxy. On Show, the proxy copies the
// creator's items, and a command for a copy is passed on to the real item. On Hide, the proxy is
// disposed and the cascade carries the real menu. Disposing the cascade disposes the creator once.
TEST_F(ActionItemTest, DropDownActionShowsItsCreatorsMenuThroughAProxy) {
    auto action = make<Action>(std::string("&Recent"), IAction::STYLE_DROP_DOWN_MENU);
    auto creator = make<RecentFiles>();
    action->setMenuCreator(creator);
    MenuItem* cascade = show(action);
    ASSERT_TRUE(cascade);
    EXPECT_TRUE(cascade->getStyle() & KIT::CASCADE);
    // The proxy is held in a Ref so it can still be asked isDisposed after it is disposed.
    Ref<Menu> proxy(cascade->getMenu());
    ASSERT_TRUE(proxy);

    // Show is sent by hand because no menu is really opened on screen.
    proxy->notifyListeners(KIT::Show, nullptr);
    ASSERT_EQ(proxy->getItemCount(), 1);
    Ref<MenuItem> copy(proxy->getItem(0));
    EXPECT_EQ(copy->getText(), "Recent &1");
    // Posting WM_COMMAND with the copy's id stands for the user choosing it; the pump that follows
    // delivers the message.
    PostMessageW(shell->getHandle(), WM_COMMAND, static_cast<WPARAM>(copy->getId()), 0);
    pump(display.get());
    EXPECT_EQ(creator->chosen->count(KIT::Selection), 1);  // passed on to the real item

    proxy->notifyListeners(KIT::Hide, nullptr);
    // Disposal of the proxy is checked only after pending work has been pumped.
    pump(display.get());
    EXPECT_TRUE(proxy->isDisposed());
    EXPECT_EQ(cascade->getMenu(), creator->real.get());  // the cascade now carries the real menu

    cascade->dispose();
    EXPECT_EQ(creator->disposed, 1);
}

}  // namespace
}  // namespace kitx::ui::action
