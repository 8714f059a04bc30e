// The item list of contribution managers: placement by position, id and
// group, replacement, dirtiness and dynamic items, and the simple items.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kithelper/exceptions.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/action/Action.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/ContributionManager.h"
#include "kitx/ui/action/GroupMarker.h"
#include "kitx/ui/action/Separator.h"
#include "kitx/ui/action/StatusLineLayoutData.h"
#include "kitx/ui/action/SubContributionItem.h"

namespace kitx::ui::action {
namespace {

using kit::kithelper::cast;
using kit::kithelper::make;

class Manager : public ContributionManager {
public:
    void update(bool) override { setDirty(false); }
    using ContributionManager::internalSetItems;
};

class Item : public ContributionItem {
public:
    explicit Item(std::optional<std::string> id, bool dynamic = false)
        : ContributionItem(std::move(id)), dynamic_(dynamic) {}
    bool isDynamic() override { return dynamic_; }

private:
    bool dynamic_;
};

Ref<IContributionItem> item(const char* id) { return make<Item>(std::string(id)); }

std::vector<std::string> ids(const ContributionManager& m) {
    std::vector<std::string> out;
    for (const auto& i : m.getItems()) out.push_back(i->getId().value_or("-"));
    return out;
}

using Ids = std::vector<std::string>;

// Ids are found regardless of case: "FILE" finds "File" and "help" is at index 1. insertAfter and
// insertBefore place the new item next to the matching neighbour. An unknown neighbour raises
// IllegalArgumentException with the text shown. insert accepts an index from zero up to the size.
// A null item or a null action raises AssertionFailedException.
TEST(ContributionManager, FindsIdsInAnyCaseAndPlacesByNeighbour) {
    auto held = make<Manager>();  // items watch their manager weakly: it lives on the heap
    Manager& m = *held;
    m.add(item("File"));
    m.add(item("Help"));
    EXPECT_TRUE(m.find("FILE"));
    EXPECT_EQ(m.indexOf("help"), 1);
    m.insertAfter("file", item("Edit"));
    m.insertBefore("FILE", item("Start"));
    EXPECT_EQ(ids(m), (Ids{"Start", "File", "Edit", "Help"}));
    try {
        m.insertAfter("nothing", item("x"));
        FAIL();
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "can't find IDnothing");
    }
    try {
        m.insertBefore("nothing", item("x"));
        FAIL();
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "can't find ID nothing");
    }
    m.insert(4, item("End"));  // the size appends
    try {
        // After "End" the size is 5, so 6 is one past the last place an item can go.
        m.insert(6, item("Far"));
        FAIL();
    } catch (const kit::kithelper::IndexOutOfBoundsException& e) {
        EXPECT_EQ(e.msg, "inserting Far at 6");
    }
    EXPECT_THROW(m.insert(-1, item("Neg")), kit::kithelper::IllegalArgumentException);
    // Neither refused insert added anything: the four items plus "End".
    EXPECT_EQ(m.getSize(), 5);
    EXPECT_THROW(m.add(Ref<IContributionItem>()), kitx::core::runtime::AssertionFailedException);
    EXPECT_THROW(m.add(Ref<IAction>()), kitx::core::runtime::AssertionFailedException);
}

// A group runs from its marker to the next group marker, and a name-less separator does not end
// it. From A,x,-,y,B,z: appending to "a" puts "appended" just before B, so group names also match
// in any case. Prepending to A puts "prepended" just after A. Appending to B, which has no later
// marker, puts "last" at the end.
TEST(ContributionManager, GroupsEndAtTheNextGroupMarker) {
    auto held = make<Manager>();  // items watch their manager weakly: it lives on the heap
    Manager& m = *held;
    m.add(make<GroupMarker>(std::string("A")));
    m.add(item("x"));
    m.add(make<Separator>());  // no name: belongs to group A
    m.add(item("y"));
    m.add(make<GroupMarker>(std::string("B")));
    m.add(item("z"));
    m.appendToGroup("a", item("appended"));
    m.prependToGroup("A", item("prepended"));
    m.appendToGroup("B", item("last"));
    EXPECT_EQ(ids(m), (Ids{"A", "prepended", "x", "-", "y", "appended", "B", "z", "last"}));
    try {
        m.appendToGroup("C", item("lost"));
        FAIL();
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "Group not found: C");
    }
    // Both an empty name and no name at all are refused. The assertion's message has nothing after
    // its prefix.
    for (const std::optional<std::string>& bad : {std::optional<std::string>(""), std::optional<std::string>()}) {
        try {
            make<GroupMarker>(bad);
            ADD_FAILURE() << "a group marker without a name";
        } catch (const kitx::core::runtime::AssertionFailedException& e) {
            EXPECT_EQ(e.msg, "assertion failed: ");
        }
    }
    // A separator counts as a group marker exactly while it has an id, and its group name is that
    // id, even when the id is set after it was made.
    auto unnamed = make<Separator>();
    EXPECT_FALSE(unnamed->isGroupMarker());
    unnamed->setId(std::string("later"));
    EXPECT_TRUE(unnamed->isGroupMarker());
    EXPECT_EQ(unnamed->getGroupName(), "later");
    EXPECT_TRUE(make<Separator>(std::string("s"))->isGroupMarker());
    // A group marker is never shown.
    EXPECT_FALSE(make<GroupMarker>(std::string("g"))->isVisible());
}

// replaceItem finds its target by exact-case id. From p,q,p,P it puts r in place of the first "p"
// and drops the later "p". It keeps "P" and detaches the item it replaced. remove by id matches in
// any case and answers the removed item. remove by object needs that very object and answers null
// for an equal-looking one.
TEST(ContributionManager, ReplaceRemoveAndParents) {
    auto held = make<Manager>();  // items watch their manager weakly: it lives on the heap
    Manager& m = *held;
    auto p = item("p");
    m.add(p);
    m.add(item("q"));
    m.add(item("p"));
    m.add(item("P"));
    // Adding an item makes the manager its parent.
    EXPECT_EQ(cast<ContributionItem>(p)->getParent().get(), static_cast<IContributionManager*>(&m));
    auto r = item("p");
    EXPECT_TRUE(m.replaceItem("p", r));
    EXPECT_EQ(ids(m), (Ids{"p", "q", "P"}));  // the exact-case duplicate goes, "P" stays
    EXPECT_EQ(m.getItems()[0], r);
    EXPECT_FALSE(cast<ContributionItem>(p)->getParent());
    EXPECT_FALSE(m.replaceItem("none", item("n")));
    EXPECT_EQ(m.remove("Q")->getId(), "q");
    EXPECT_FALSE(m.remove(item("p")));  // another object with the same id is not in the list
    // Only r and "P" are left.
    EXPECT_EQ(m.getSize(), 2);
}

// A new manager is dirty, and update clears it. While any dynamic item is held, the manager still
// reads dirty after update. removeAll drops the dynamic count and marks the manager dirty. After a
// static item is added, update leaves it clean.
TEST(ContributionManager, DirtinessAndDynamicItems) {
    auto held = make<Manager>();  // items watch their manager weakly: it lives on the heap
    Manager& m = *held;
    EXPECT_TRUE(m.isDirty());
    m.update(false);
    auto dynamicItem = make<Item>(std::string("d"), true);
    m.add(dynamicItem);
    m.add(make<Item>(std::string("e"), true));
    EXPECT_TRUE(m.hasDynamicItems());
    m.update(false);
    EXPECT_TRUE(m.isDirty());  // a dynamic item is dirty
    m.removeAll();
    EXPECT_FALSE(m.hasDynamicItems());
    EXPECT_TRUE(m.isDirty());
    m.update(false);
    m.add(item("static"));
    m.update(false);
    EXPECT_FALSE(m.isDirty());
}

// An item that reports itself dirty makes a clean manager dirty only while
// the manager counts dynamic items: otherwise its own flag alone decides.
TEST(ContributionManager, ADirtyItemInACleanManagerCountsOnlyWithDynamicItems) {
    // An Item whose isDirty answer can be set from the test; it starts dirty.
    class Dirty : public Item {
    public:
        using Item::Item;
        bool isDirty() override { return dirty; }
        bool dirty = true;
    };
    auto held = make<Manager>();
    Manager& m = *held;
    auto dirty = make<Dirty>(std::string("dirty"));
    m.add(dirty);
    m.update(false);
    // The manager's own flag, cleared by update, is all that counts here.
    EXPECT_FALSE(m.isDirty()) << "no dynamic items: the dirty item is not asked";
    auto dynamicItem = make<Dirty>(std::string("d"), true);
    dynamicItem->dirty = false;
    m.add(dynamicItem);
    m.update(false);
    ASSERT_TRUE(m.hasDynamicItems());
    EXPECT_TRUE(m.isDirty()) << "with a dynamic item every item is asked";
    // With only the manager's flag clean, isDirty now follows the items. Once both report clean,
    // including the dynamic one whose override says false, the answer is false.
    dirty->dirty = false;
    EXPECT_FALSE(m.isDirty());
}

// An item whose parent change runs code that changes the manager's list: the
// replacement, the removal of later duplicates and the walks after them go
// by the list as it is then.
TEST(ContributionManager, ReplacingAnItemWhoseParentChangeEmptiesTheList) {
    // An Item that runs a one-time callback when it is detached (its parent set to null).
    class Meddling : public Item {
    public:
        using Item::Item;
        void setParent(IContributionManager* parent) override {
            Item::setParent(parent);
            // The callback is taken out of meddle before it runs. When it calls removeAll and
            // detaches this item again, meddle is already empty and does not run twice.
            if (!parent && meddle) std::exchange(meddle, nullptr)();
        }
        std::function<void()> meddle;
    };
    auto held = make<Manager>();
    Manager& m = *held;
    m.add(item("a"));
    auto p = make<Meddling>(std::string("p"));
    m.add(p);
    // Detaching p during the replacement empties the whole manager, including "a".
    p->meddle = [&m] { m.removeAll(); };
    auto x = item("x");
    // The replacement still answers true, even though the list is then empty.
    EXPECT_TRUE(m.replaceItem("p", x));
    EXPECT_TRUE(m.isEmpty()) << "the list the item's code left";
    EXPECT_FALSE(cast<ContributionItem>(x)->getParent()) << "the replacement never joined";

    // A duplicate whose removal empties the list while the walk goes on.
    m.add(item("q"));
    // List q,x,dup,q: the first "q" is replaced by r. Removing the later "q" duplicates detaches
    // dup, and its callback empties the list while the walk is still running.
    m.add(item("x"));
    auto dup = make<Meddling>(std::string("q"));
    m.add(dup);
    m.add(item("q"));
    // With dup in the middle, the removeAll happens between the two duplicate removals.
    dup->meddle = [&m] { m.removeAll(); };
    EXPECT_TRUE(m.replaceItem("q", item("r")));
    EXPECT_TRUE(m.isEmpty());
    // The manager still takes items normally after its list was emptied from inside a call.
    m.add(item("after"));
    EXPECT_EQ(ids(m), (Ids{"after"})) << "the manager works on";
}

// A list holding a null entry is refused as a whole, with AssertionFailedException, and the old
// list stays. A list without null replaces the items entirely.
TEST(ContributionManager, InternalSetItemsRefusesANullItem) {
    auto held = make<Manager>();
    Manager& m = *held;
    m.add(item("a"));
    EXPECT_THROW(m.internalSetItems({item("b"), Ref<IContributionItem>()}),
                 kitx::core::runtime::AssertionFailedException);
    EXPECT_EQ(ids(m), (Ids{"a"})) << "the list stays as it was";
    // find answers empty for an id no item has.
    EXPECT_FALSE(m.find("x"));
    m.internalSetItems({item("b"), item("c")});
    EXPECT_EQ(ids(m), (Ids{"b", "c"}));
}

// Adding an action wraps it in an ActionContributionItem that takes the action's id. The same
// action added twice makes two items. Items wrapping the same action are equal by opEquals.
// indexOf finds a freshly made wrapper at 0, so it compares by opEquals rather than by object.
TEST(ContributionManager, ActionsAreWrappedAndEqualByAction) {
    auto held = make<Manager>();  // items watch their manager weakly: it lives on the heap
    Manager& m = *held;
    auto action = make<Action>(std::string("&Open"));
    action->setId(std::string("open"));
    m.add(action);
    m.add(Ref<IAction>(action));
    ASSERT_EQ(m.getSize(), 2);
    auto wrapped = cast<ActionContributionItem>(m.getItems()[0]);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->getId(), "open");
    EXPECT_TRUE(wrapped->opEquals(m.getItems()[1].get()));
    EXPECT_EQ(m.indexOf(Ref<IContributionItem>(make<ActionContributionItem>(Ref<IAction>(action)))), 0);
}

// A plain ContributionItem is visible and enabled. It is neither dynamic, dirty, a group marker
// nor a separator, and starts without a parent. Its text form shows its id, or nothing after "id="
// when it has none. StatusLineLayoutData hints start at -1.
TEST(ContributionItems, NeutralAnswersAndTextForm) {
    auto i = make<ContributionItem>(std::string("file"));
    EXPECT_TRUE(i->isVisible());
    EXPECT_TRUE(i->isEnabled());
    EXPECT_FALSE(i->isDynamic() || i->isDirty() || i->isGroupMarker() || i->isSeparator());
    EXPECT_FALSE(i->getParent());
    EXPECT_EQ(i->toString(), "kitx.ui.action.ContributionItem(id=file)");
    EXPECT_EQ(make<ContributionItem>()->toString(), "kitx.ui.action.ContributionItem(id=)");
    StatusLineLayoutData hints;
    EXPECT_EQ(hints.widthHint, -1);
    EXPECT_EQ(hints.heightHint, -1);

    // A SubContributionItem is visible only while both its own flag, which starts false, and the
    // wrapped item are visible. Its id is the wrapped item's id.
    auto inner = item("inner");
    auto sub = make<SubContributionItem>(inner);
    EXPECT_FALSE(sub->isVisible());  // its own flag starts off
    sub->setVisible(true);
    EXPECT_TRUE(sub->isVisible());
    inner->setVisible(false);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(sub->getId(), "inner");
}

}  // namespace
}  // namespace kitx::ui::action
