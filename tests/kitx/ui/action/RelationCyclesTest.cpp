// Relations of the contribution managers that may not form a cycle, tried
// over every row of support/RelationRows.h this layer names: a chain of
// three menu managers (the lowest with an action) in a manager of each kind,
// each added or inserted into itself or a manager inside it, and each given
// itself or a manager inside it as its parent; items that stand for a
// manager (tool bar items, sub-items) given to that manager or one below it.
// Each is refused with error 5 before anything changes, and the managers
// still update and dispose after. A cool bar manager, which holds tool bar
// managers that hold no cool bar manager, takes the same one twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "kit/KIT.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ToolBar.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/CoolBarManager.h"
#include "kitx/ui/action/IMenuCreator.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/action/SubContributionItem.h"
#include "kitx/ui/action/ToolBarContributionItem.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "support/KitErrors.h"
#include "support/RelationTries.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::make;

const std::vector<std::string>& tried() {
    static const std::vector<std::string> t = {
        "IContributionManager.add(const Ref<IContributionItem>&)",
        "ContributionManager.insert(int, const Ref<IContributionItem>&)",
        "IContributionItem.setParent(IContributionManager*)",
        "ICoolBarManager.add(const Ref<IToolBarManager>&)",
        "IContributionManager.add(const Ref<IAction>&)",
    };
    return t;
}

TEST(RelationCycles, EveryRowOfThisLayerIsTried) { EXPECT_EQ(api_calls::untriedRows({"kitx/ui/action"}, tried()), ""); }

// The managers that hold items, each made empty.
struct Holder {
    const char* name;
    std::function<Ref<ContributionManager>()> make;
};
const Holder holders[] = {
    {"a menu manager", [] { return Ref<ContributionManager>(make<MenuManager>(std::string("Holder"))); }},
    {"a tool bar manager", [] { return Ref<ContributionManager>(make<ToolBarManager>()); }},
    {"a status line manager", [] { return Ref<ContributionManager>(make<StatusLineManager>()); }},
};

struct RelationCyclesTest : kit::widgets::test::WidgetFixture {};

TEST_F(RelationCyclesTest, NoManagerHoldsItselfOrAManagerAboveIt) {
    using Put = std::function<void(ContributionManager*, const Ref<IContributionItem>&)>;
    const std::pair<const char*, Put> puts[] = {
        {"add", [](ContributionManager* m, const Ref<IContributionItem>& i) { m->add(i); }},
        {"insert at 0", [](ContributionManager* m, const Ref<IContributionItem>& i) { m->insert(0, i); }},
        {"setParent", [](ContributionManager* m,
                         const Ref<IContributionItem>& i) { i->setParent(dynamic_cast<IContributionManager*>(m)); }},
    };
    for (const Holder& holder : holders) {
        for (const auto& [how, put] : puts) {
            SCOPED_TRACE(std::string(holder.name) + ", " + how);
            Ref<ContributionManager> h = holder.make();
            auto top = make<MenuManager>(std::string("Top"), nullptr, std::string("top"));
            auto middle = make<MenuManager>(std::string("Middle"), nullptr, std::string("middle"));
            auto low = make<MenuManager>(std::string("Low"), nullptr, std::string("low"));
            h->add(top);
            top->add(middle);
            middle->add(low);
            low->add(test::action("Leaf"));
            const int held = h->getSize();  // with the holder's own markers
            for (MenuManager* into : {top.get(), middle.get(), low.get()}) {
                EXPECT_EQ(kit_test::errorCode([&] { put(into, top); }), KIT::ERROR_ARGUMENT_NOT_VALID)
                    << "the top into " << into->getMenuText().value_or("");
                ASSERT_EQ(top->getParent().get(), dynamic_cast<IContributionManager*>(h.get()))
                    << "the top's parent changed";
                ASSERT_EQ(middle->getParent().get(), top.get());
                ASSERT_EQ(low->getParent().get(), middle.get());
                EXPECT_EQ(h->getSize(), held);
                EXPECT_EQ(top->getSize(), 1);
                EXPECT_EQ(middle->getSize(), 1);
                EXPECT_EQ(low->getSize(), 1);
            }
            // The chain still ends: a change low down reaches the top, and
            // the menus are made from it.
            low->markDirty();
            EXPECT_TRUE(top->isDirty());
            if (auto* menus = dynamic_cast<MenuManager*>(h.get())) {
                auto bar = menus->createMenuBar(shell.get());
                menus->updateAll(true);
                EXPECT_EQ(bar->getItemCount(), 1);
                bar->dispose();
            }
            // Moving up to an ancestor is no cycle.
            put(h.get(), low);
            EXPECT_EQ(low->getParent().get(), dynamic_cast<IContributionManager*>(h.get()));
        }
    }
}

// An item that stands for a manager (a tool bar item over its tool bar
// manager, a sub-item over its inner item) holds that manager: a manager
// given one that stands for itself, or for a manager that holds it, would
// hold itself, and disposing it would go round for ever.
TEST_F(RelationCyclesTest, NoManagerHoldsAnItemThatStandsForItselfOrAManagerAboveIt) {
    struct Case {
        const char* name;
        // The holder that is given the item, the item, and the manager whose
        // disposal goes through both.
        std::function<void(Ref<ContributionManager>&, Ref<IContributionItem>&, Ref<ContributionManager>&)> make;
    };
    const auto barItem = [](const Ref<ToolBarManager>& m) {
        return Ref<IContributionItem>(make<ToolBarContributionItem>(Ref<IToolBarManager>(m)));
    };
    const auto subItem = [](const Ref<IContributionItem>& inner) {
        return Ref<IContributionItem>(make<SubContributionItem>(inner));
    };
    const Case cases[] = {
        {"a tool bar manager, an item over itself",
         [&](auto& holder, auto& item, auto& top) {
             auto bar = make<ToolBarManager>();
             bar->add(test::action("Leaf"));
             holder = bar;
             item = barItem(bar);
             top = bar;
         }},
        {"a tool bar manager, an item over one that holds it",
         [&](auto& holder, auto& item, auto& top) {
             auto lower = make<ToolBarManager>();
             auto upper = make<ToolBarManager>();
             lower->add(test::action("Leaf"));
             upper->add(barItem(lower));
             holder = lower;
             item = barItem(upper);
             top = upper;
         }},
        {"a tool bar manager, its own item from the cool bar",
         [&](auto& holder, auto& item, auto& top) {
             auto cool = make<CoolBarManager>();
             auto bar = make<ToolBarManager>();
             bar->add(test::action("Leaf"));
             cool->add(Ref<IToolBarManager>(bar));
             holder = bar;
             item = cool->getItems().back();
             top = cool;
         }},
        {"a tool bar manager, a sub-item over an item over itself",
         [&](auto& holder, auto& item, auto& top) {
             auto bar = make<ToolBarManager>();
             holder = bar;
             item = subItem(barItem(bar));
             top = bar;
         }},
        {"a menu manager, a sub-item over itself",
         [&](auto& holder, auto& item, auto& top) {
             auto menu = make<MenuManager>(std::string("Menu"));
             menu->add(test::action("Leaf"));
             holder = menu;
             item = subItem(menu);
             top = menu;
         }},
        {"a menu manager, a sub-item over the one above it",
         [&](auto& holder, auto& item, auto& top) {
             auto upper = make<MenuManager>(std::string("Upper"));
             auto lower = make<MenuManager>(std::string("Lower"));
             upper->add(lower);
             lower->add(test::action("Leaf"));
             holder = lower;
             item = subItem(upper);
             top = upper;
         }},
    };
    using Put = std::function<void(ContributionManager*, const Ref<IContributionItem>&)>;
    const std::pair<const char*, Put> puts[] = {
        {"add", [](ContributionManager* m, const Ref<IContributionItem>& i) { m->add(i); }},
        {"insert at 0", [](ContributionManager* m, const Ref<IContributionItem>& i) { m->insert(0, i); }},
    };
    for (const Case& c : cases) {
        for (const auto& [how, put] : puts) {
            SCOPED_TRACE(std::string(c.name) + ", " + how);
            Ref<ContributionManager> holder, top;
            Ref<IContributionItem> item;
            c.make(holder, item, top);
            const std::vector<Ref<IContributionItem>> before = holder->getItems();
            EXPECT_EQ(kit_test::errorCode([&] { put(holder.get(), item); }), KIT::ERROR_ARGUMENT_NOT_VALID);
            ASSERT_EQ(holder->getItems(), before) << "the holder changed";
            // Everything still works and ends: an update, the controls made,
            // and the disposal that goes through every item.
            holder->update(true);
            if (auto* cool = dynamic_cast<CoolBarManager*>(top.get())) {
                cool->createControl(shell.get());
                cool->update(true);
                cool->dispose();
            } else if (auto* bar = dynamic_cast<ToolBarManager*>(top.get())) {
                bar->createControl(shell.get());
                bar->update(true);
                bar->dispose();
            } else if (auto* menu = dynamic_cast<MenuManager*>(top.get())) {
                auto menuBar = menu->createMenuBar(shell.get());
                menu->updateAll(true);
                menu->dispose();
                menuBar->dispose();
            }
        }
    }
}

// An action is wrapped in a new item each time it is added: the same action
// twice in one manager, and again in a manager inside it, makes an item
// each; a change of the action reaches every one, each runs it, and taking
// one out leaves the others. Nothing the action holds is a manager.
TEST_F(RelationCyclesTest, AnActionAddedTwiceAndBelowMakesAnItemEachThatAllFollowIt) {
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.name);
        Ref<ContributionManager> h = holder.make();
        auto act = test::action("Twice");
        auto inner = make<MenuManager>(std::string("Inner"), nullptr, std::string("inner"));
        inner->add(act);
        const int before = h->getSize();
        h->add(act);
        h->add(act);
        h->add(inner);
        ASSERT_EQ(h->getSize(), before + 3);
        std::vector<Ref<ActionContributionItem>> items;
        for (const Ref<IContributionItem>& item : h->getItems())
            if (auto wrapped = kit::kithelper::cast<ActionContributionItem>(item)) items.push_back(wrapped);
        for (const Ref<IContributionItem>& item : inner->getItems())
            if (auto wrapped = kit::kithelper::cast<ActionContributionItem>(item)) items.push_back(wrapped);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_NE(items[0].get(), items[1].get()) << "a new item for each add";
        for (const auto& item : items) EXPECT_EQ(item->getAction().get(), act.get());

        // The widgets are made: a menu bar (the inner manager a cascade), a
        // tool bar, a status line.
        Ref<kit::widgets::Menu> bar;
        Ref<kit::widgets::ToolBar> tools;
        if (auto* menus = dynamic_cast<MenuManager*>(h.get())) {
            bar = menus->createMenuBar(shell.get());
            menus->updateAll(true);
            ASSERT_EQ(bar->getItemCount(), 3);
        } else if (auto* toolBar = dynamic_cast<ToolBarManager*>(h.get())) {
            tools = toolBar->createControl(shell.get());
            toolBar->update(true);
            EXPECT_GE(tools->getItemCount(), 2);
        } else if (auto* status = dynamic_cast<StatusLineManager*>(h.get())) {
            status->createControl(shell.get());
            status->update(true);
        }
        act->setText("Renamed");
        if (bar) {
            EXPECT_EQ(bar->getItem(0)->getText(), "Renamed");
            EXPECT_EQ(bar->getItem(1)->getText(), "Renamed");
        }
        if (tools) {
            EXPECT_EQ(tools->getItem(0)->getText(), "Renamed");
            EXPECT_EQ(tools->getItem(1)->getText(), "Renamed");
        }
        // Each item made runs the action.
        int made = 0;
        for (const auto& item : items) {
            Ref<kit::widgets::Widget> widget = item->getWidget();
            if (!widget) continue;
            ++made;
            widget->notifyListeners(KIT::Selection, kit::make<kit::widgets::Event>());
        }
        EXPECT_EQ(act->runs, made);

        // Taking the first out leaves the second and the inner one.
        h->remove(Ref<IContributionItem>(items[0]));
        h->update(true);
        EXPECT_EQ(h->getSize(), before + 2);
        EXPECT_EQ(inner->getSize(), 1);
        act->setText("Again");
        if (bar) {
            EXPECT_EQ(bar->getItem(0)->getText(), "Again");
        }
        if (auto* menus = dynamic_cast<MenuManager*>(h.get())) menus->dispose();
        if (auto* toolBar = dynamic_cast<ToolBarManager*>(h.get())) toolBar->dispose();
        if (auto* status = dynamic_cast<StatusLineManager*>(h.get())) status->dispose();
        inner->dispose();
        if (bar) bar->dispose();
    }
}

// A creator that hands out the menu of the very manager whose item asks:
// the item's drop-down copies the menu that holds the item, whose copy of
// that item opens onto the same menu again. Each show copies one level, and
// the levels are opened one at a time, never all at once.
class OwnMenu : public IMenuCreator {
public:
    explicit OwnMenu(MenuManager* manager) : manager_(manager) {}
    void dispose() override {}
    Ref<kit::widgets::Menu> getMenuForControl(kit::widgets::Control*) override { return manager_->getMenu(); }
    Ref<kit::widgets::Menu> getMenuForMenu(kit::widgets::Menu*) override { return manager_->getMenu(); }

private:
    MenuManager* manager_;  // non-owning: the manager outlives the action in the test
};

TEST_F(RelationCyclesTest, AnActionWhoseMenuIsItsOwnManagersOpensOneLevelAtATimeAndEnds) {
    auto bars = make<MenuManager>(std::string("Bar"));
    auto file = make<MenuManager>(std::string("File"), nullptr, std::string("file"));
    bars->add(file);
    file->add(test::action("Open"));
    auto round = test::action("Round", IAction::STYLE_DROP_DOWN_MENU);
    round->setMenuCreator(make<OwnMenu>(file.get()));
    file->add(round);
    auto bar = bars->createMenuBar(shell.get());
    bars->updateAll(true);
    Ref<kit::widgets::Menu> menu = file->getMenu();
    ASSERT_TRUE(menu);
    menu->notifyListeners(KIT::Show, nullptr);
    ASSERT_EQ(menu->getItemCount(), 2);
    // Down through the copies: each level is the file menu again.
    kit::widgets::Menu* level = menu->getItem(1)->getMenu();
    for (int depth = 0; depth < 4; ++depth) {
        SCOPED_TRACE("level " + std::to_string(depth));
        ASSERT_TRUE(level);
        level->notifyListeners(KIT::Show, nullptr);
        ASSERT_EQ(level->getItemCount(), 2);
        EXPECT_EQ(level->getItem(0)->getText(), "Open");
        level = level->getItem(1)->getMenu();
    }
    // The manager still updates, and disposing it ends.
    file->add(test::action("Close"));
    bars->updateAll(true);
    EXPECT_EQ(menu->getItemCount(), 3);
    bars->dispose();
    bar->dispose();
    EXPECT_TRUE(menu->isDisposed());
}

// A cool bar manager holds tool bar managers, and a tool bar manager holds no
// cool bar manager: the same one added twice is wrapped twice, and the bars
// are made, updated and disposed after; an item over a tool bar manager
// added to another tool bar manager is no cycle either.
TEST_F(RelationCyclesTest, ACoolBarManagerTakesTheSameToolBarManagerTwiceAndWorksAfter) {
    auto cool = make<CoolBarManager>();
    auto bar = make<ToolBarManager>();
    bar->add(test::action("Leaf"));
    cool->add(Ref<IToolBarManager>(bar));
    cool->add(Ref<IToolBarManager>(bar));
    ASSERT_EQ(cool->getSize(), 2);
    auto coolBar = cool->createControl(shell.get());
    cool->update(true);
    EXPECT_GE(coolBar->getItemCount(), 1);
    auto other = make<ToolBarManager>();
    other->add(make<ToolBarContributionItem>(Ref<IToolBarManager>(bar)));
    other->createControl(shell.get());
    other->update(true);
    bar->markDirty();
    cool->update(true);
    cool->dispose();
    other->dispose();
    EXPECT_TRUE(coolBar->isDisposed());
}

}  // namespace
}  // namespace kitx::ui::action
