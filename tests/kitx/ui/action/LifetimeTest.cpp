// The contribution managers, their items and actions, and the status line's
// controls made and ended, many times, in each way they can end: disposed,
// their control's parent or shell ended, their display released, an item
// removed from its manager, or a manager's last reference dropped. Afterwards
// the process holds what it held before (support/LifetimesFramework.h), and
// the controls and the action that outlive them hold nothing of them.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "kitx/ui/action/AbstractGroupMarker.h"
#include "kitx/ui/action/Action.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/ContributionItem.h"
#include "kitx/ui/action/CoolBarManager.h"
#include "kitx/ui/action/GroupMarker.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/ProgressIndicator.h"
#include "kitx/ui/action/Separator.h"
#include "kitx/ui/action/StatusLine.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/action/SubContributionItem.h"
#include "kitx/ui/action/ToolBarContributionItem.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "support/LifetimeWays.h"
#include "support/LifetimesFramework.h"

#include "LifetimeClasses.inc"

namespace {

using namespace kitx::ui::action;
using namespace qltest::lifetimes::widget_ways;
using kit::kithelper::make;
using qltest::lifetimes::Row;
using qltest::lifetimes::Tally;
using qltest::lifetimes::Way;

// An action that counts the listeners it holds.
class CountedAction : public Action {
public:
    // A check-box action whose text has a mnemonic and multi-byte UTF-8 characters.
    CountedAction() : Action(std::string("&Kept \xe2\x80\x94 action"), IAction::STYLE_CHECK_BOX) {}
    // Each listener is recorded before the base class adds it, and erased by address before the
    // base class removes it. held is therefore the set of listeners currently registered.
    void addPropertyChangeListener(const Ref<IPropertyChangeListener>& l) override {
        held.insert(l.get());
        Action::addPropertyChangeListener(l);
    }
    void removePropertyChangeListener(const Ref<IPropertyChangeListener>& l) override {
        held.erase(l.get());
        Action::removePropertyChangeListener(l);
    }
    // Held by address, so registering the same listener twice counts once.
    std::set<const void*> held;
};

// What outlives the managers and items made over it.
CountedAction* keptAction() {
    // Static, so the action lives for the whole process and outlives every manager and item made
    // over it. Anything left in held after a run was left by them.
    static Ref<CountedAction> a = make<CountedAction>();
    return a.get();
}

Composite* keptComposite() {
    // A composite on the host that lasts the whole process, used as the parent in the "disposed"
    // ways.
    static Ref<Composite> c = Composite::create(host(), KIT::NONE);
    return c.get();
}

// The tally that must return to its start after each way. It adds the listeners the kept action
// holds to those the kept composite and the host hold.
long long keptListeners() {
    return static_cast<long long>(keptAction()->held.size()) + listenersHeldBy({keptComposite(), host()});
}

// A manager's usual items: the kept action, a separator and a group.
void fillItems(IContributionManager* m) {
    // The separator with an id is itself a group marker. "more" is the last group, so the "&Other"
    // action is appended at the end.
    m->add(Ref<IAction>(keptAction()));
    m->add(make<Separator>(std::string("group")));
    m->add(make<GroupMarker>(std::string("more")));
    m->appendToGroup("more", Ref<IAction>(make<Action>(std::string("&Other"))));
}

Ref<MenuManager> menuManager() {
    Ref<MenuManager> m = make<MenuManager>(std::string("&File"));
    fillItems(m.get());
    // The submenu also holds the kept action, so a nested manager must release its listener too.
    Ref<MenuManager> sub = make<MenuManager>(std::string("&More"));
    sub->add(Ref<IAction>(keptAction()));
    m->add(sub);
    return m;
}

Ref<ToolBarManager> toolBarManager(Composite* parent) {
    Ref<ToolBarManager> m = make<ToolBarManager>(KIT::FLAT);
    fillItems(m.get());
    // The control is made before update(true), so update makes a widget for each item.
    m->createControl(parent);
    m->update(true);
    return m;
}

// The ways of a manager whose control `make` makes in a parent and `end`
// ends with the manager.
using ManagerRun = std::function<void(Composite* parent, bool dispose)>;

// Either the manager is disposed with the kept composite as parent, or its control ends with a
// parent or shell. In those cases run does not dispose it, and only its reference is dropped when
// run returns.
std::vector<Way> managerWays(const ManagerRun& run) {
    return {
        {"disposed", [run] { run(keptComposite(), true); }},
        {"its control's parent disposed",
         [run] {
             Ref<Composite> c = Composite::create(host(), KIT::NONE);
             run(c.get(), false);
             // The manager is already gone when its parent is disposed, so only the parent's
             // disposal can end its control.
             c->dispose();
         }},
        {"its shell closed",
         [run] {
             Ref<Shell> s = Shell::create(display(), KIT::SHELL_TRIM);
             // kPerContainer managers share one shell before it closes.
             for (int i = 0; i < kPerContainer; ++i) run(s.get(), false);
             s->close();
         },
         kShellRuns, kShellWhy, false},
    };
}

// The ways of an item: removed from a tool bar manager over a kept control
// and dropped, or ended with its manager.
std::vector<Way> itemWays(const std::function<Ref<IContributionItem>()>& make) {
    // Each item is added to a tool bar manager over the kept composite. It is either removed and
    // dropped while the manager lives, or ended with the manager.
    return {
        {"removed from its manager",
         [make] {
             Ref<ToolBarManager> m = toolBarManager(keptComposite());
             Ref<IContributionItem> item = make();
             m->add(item);
             // The update gives the item its widget before removal. The update after removal must
             // take that widget away.
             m->update(true);
             m->remove(item);
             m->update(true);
             m->dispose();
         }},
        {"its manager disposed",
         [make] {
             Ref<ToolBarManager> m = toolBarManager(keptComposite());
             m->add(make());
             m->update(true);
             m->dispose();
         }},
    };
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"kitx::ui::action::MenuManager", managerWays([](Composite* parent, bool dispose) {
             Ref<MenuManager> m = menuManager();
             // A shell gets a menu bar. Any other composite gets the context menu as its menu, so
             // the parent holds the menu.
             if (auto* shell = dynamic_cast<Shell*>(parent))
                 m->createMenuBar(shell);
             else
                 parent->setMenu(m->createContextMenu(parent).get());
             m->update(true);
             if (dispose) m->dispose();
         })},
        {"kitx::ui::action::ToolBarManager", managerWays([](Composite* parent, bool dispose) {
             Ref<ToolBarManager> m = toolBarManager(parent);
             if (dispose) m->dispose();
         })},
        {"kitx::ui::action::CoolBarManager", managerWays([](Composite* parent, bool dispose) {
             Ref<CoolBarManager> m = make<CoolBarManager>();
             m->createControl(parent);
             // The cool bar's one item is a tool bar contribution item with id "bar", over a fresh
             // tool bar manager.
             m->add(make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>(KIT::FLAT)),
                                                  std::string("bar")));
             m->update(true);
             if (dispose) m->dispose();
         })},
        {"kitx::ui::action::StatusLineManager", managerWays([](Composite* parent, bool dispose) {
             Ref<StatusLineManager> m = make<StatusLineManager>();
             m->createControl(parent);
             // A message with multi-byte UTF-8 text.
             m->setMessage(std::string("ready \xe2\x80\x94 \xf0\x9f\x98\x80"));
             m->add(Ref<IAction>(keptAction()));
             m->update(true);
             if (dispose) m->dispose();
         })},
        {"kitx::ui::action::StatusLine", ways([](Composite* p) {
             // The status line and the progress indicator end as widgets do, through the widget
             // framework's ways.
             Ref<StatusLine> s = StatusLine::create(p, KIT::NONE);
             s->setMessage(std::string("working"));
             return Made{s, nullptr};
         })},
        {"kitx::ui::action::ProgressIndicator", ways([](Composite* p) {
             return Made{ProgressIndicator::create(p, KIT::NONE), nullptr};
         })},
        {"kitx::ui::action::Action",
         itemWays([] { return Ref<IContributionItem>(make<ActionContributionItem>(Ref<IAction>(keptAction()))); })},
        {"kitx::ui::action::ActionContributionItem", itemWays([] {
             return Ref<IContributionItem>(make<ActionContributionItem>(
                 Ref<IAction>(make<Action>(std::string("&Run"), IAction::STYLE_PUSH_BUTTON))));
         })},
        {"kitx::ui::action::ContributionItem",
         itemWays([] { return Ref<IContributionItem>(make<ContributionItem>(std::string("plain"))); })},
        {"kitx::ui::action::AbstractGroupMarker",
         itemWays([] { return Ref<IContributionItem>(make<AbstractGroupMarker>(std::string("abstract"))); })},
        {"kitx::ui::action::GroupMarker",
         itemWays([] { return Ref<IContributionItem>(make<GroupMarker>(std::string("marker"))); })},
        {"kitx::ui::action::Separator", itemWays([] { return Ref<IContributionItem>(make<Separator>()); })},
        {"kitx::ui::action::SubContributionItem", itemWays([] {
             return Ref<IContributionItem>(make<SubContributionItem>(
                 Ref<IContributionItem>(make<ActionContributionItem>(Ref<IAction>(keptAction())))));
         })},
        {"kitx::ui::action::ToolBarContributionItem", managerWays([](Composite* parent, bool dispose) {
             Ref<CoolBarManager> m = make<CoolBarManager>();
             m->createControl(parent);
             Ref<ToolBarManager> bar = make<ToolBarManager>(KIT::FLAT);
             bar->add(Ref<IAction>(keptAction()));
             auto item = make<ToolBarContributionItem>(Ref<IToolBarManager>(bar), std::string("bar"));
             m->add(item);
             m->update(true);
             // When disposing, the item is removed from the cool bar manager and disposed itself
             // before the manager is.
             if (dispose) {
                 m->remove(Ref<IContributionItem>(item));
                 item->dispose();
                 m->dispose();
             }
         })},
    };
    return r;
}

// Each class in the contributions list needs a row here. The joined text of coverage problems must
// be empty.
TEST(ActionLifetimes, EveryClassHasARow) {
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(lifetime_classes::contributions, rows())),
              "");
}

TEST(ActionLifetimes, EndingLeavesNothingBehind) {
    // The framework's tallies for the display, plus the kept listeners, are all checked against
    // the runs of every row.
    std::vector<Tally> tallies = qltest::lifetimes::frameworkTallies(display());
    tallies.push_back({"kept controls' and action's listeners", keptListeners});
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::leaks(rows(), tallies, settle)), "");
}

}  // namespace
