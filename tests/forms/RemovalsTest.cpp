// Every way children leave a forms collection, compared with a model: the
// children that remain and their order, the native children (child windows,
// menu items), what the children that left know of their parent, and no
// error. For controls, a handler that runs during the removal (the owner's
// controlRemoved, a child's disposed) also takes out a child that stays,
// disposes the owner, or adds a child. Menu items raise nothing while they
// leave: their collection is checked without handlers.
#include "FormsTestSupport.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "forms/menu/ContextMenu.h"
#include "forms/menu/Menu.h"

using namespace forms;
using control::Control;
using menu::ContextMenu;
using menu::Menu;
using menu::MenuItem;

namespace {

// Each owner gets five children, numbered 0 to 4, and both the control and the menu removals name
// their targets by these indices.
constexpr int CHILDREN = 5;

// Counts the direct child windows of `parent` by taking its first child and then walking the
// sibling chain until GetWindow returns null, so the count can be set against the collection's
// length.
int childWindows(HWND parent) {
    int n = 0;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++n;
    return n;
}

// What the handler does at the first raise during a removal: nothing, take out another child,
// dispose the owner of the collection, or add a new child.
enum class Action { None, RemoveStaying, DisposeOwner, AddChild };

const char* actionName(Action a) {
    switch (a) {
    case Action::None: return "no handler";
    case Action::RemoveStaying: return "takes out a child that stays";
    case Action::DisposeOwner: return "disposes the owner";
    case Action::AddChild: return "adds a child";
    }
    return "?";
}

// One way a control leaves; `target` is its index among the five.
struct ControlRemoval {
    std::string name;
    int target;
    bool disposes;  // the child is disposed, not only taken out
    // Performs the removal itself; it receives the owner and the child at `target`, and some ways
    // use only one of them.
    std::function<void(Control& owner, Control& child)> run;
};

class ControlRemovals : public formstest::FormsTest {
protected:
    // A handler of the removal, called once: `act` runs at its first raise.
    struct Once {
        std::function<void()> act;
        template <typename Sender, typename Args>
        static void hit(void* self, Sender*, Args&) {
            auto* once = static_cast<Once*>(self);
            // `act` is cleared before it is called. A raise caused by the handler's own change,
            // such as the second controlRemoved from RemoveStaying, then finds nothing to run, and
            // `act == nullptr` afterwards shows that the handler ran.
            if (once->act) std::exchange(once->act, nullptr)();
        }
    };

    // With a shown form `f` the owner and its children have windows.
    void runCase(form::Form* f, const ControlRemoval& removal, Action action) {
        // A non-null form means the owner is added to a shown form, so the owner and its children
        // get windows; with null they stay windowless.
        const bool windowed = f != nullptr;
        SCOPED_TRACE(std::string(windowed ? "with windows, " : "without windows, ") + removal.name + ", handler " +
                     actionName(action));
        kit::Ref<Control> owner = kit::make<Control>();
        owner->setBounds(0, 0, 200, 100);
        if (windowed) {
            f->controls().add(owner.get());
            ASSERT_NE(owner->handle(), nullptr);
        }
        std::vector<kit::Ref<Control>> initial;
        for (int i = 0; i < CHILDREN; ++i) {
            initial.push_back(kit::make<Control>());
            initial.back()->setBounds(0, 10 * i, 20, 10);
            owner->controls().add(initial.back().get());
        }
        // The child the RemoveStaying handler takes out must differ from the target: child 1 when
        // the target is 0, otherwise child 0. For example, removeAt(2) takes out child 0 in its
        // handler.
        const int staying = removal.target == 0 ? 1 : 0;
        kit::Ref<Control> added;
        Once once;
        once.act = [&] {
            switch (action) {
            case Action::None: break;
            case Action::RemoveStaying: owner->controls().remove(initial[static_cast<size_t>(staying)].get()); break;
            case Action::DisposeOwner: owner->dispose(); break;
            case Action::AddChild:
                added = kit::make<Control>();
                owner->controls().add(added.get());
                break;
            }
        };
        // A disposing removal raises the child's disposed event, and the other ways raise the
        // owner's controlRemoved, so the handler hooks whichever event that way raises.
        if (removal.disposes)
            initial[static_cast<size_t>(removal.target)]->disposed.add(&once, &Once::hit<Control, event::EventArgs>);
        else
            owner->controlRemoved.add(&once, &Once::hit<Control, control::ControlEventArgs>);

        // Any std::exception thrown by the removal or by the handler is kept as text, so the check
        // below shows the message instead of ending the test.
        std::string raised;
        try {
            removal.run(*owner, *initial[static_cast<size_t>(removal.target)]);
        } catch (const std::exception& e) {
            raised = e.what();
        }
        EXPECT_EQ(raised, "");
        // The handler must have run if there are windows or if the child is only taken out, not
        // disposed.
        if (windowed || !removal.disposes) {
            EXPECT_EQ(once.act, nullptr) << "the handler did not run";
        }

        // The model.
        if (action == Action::DisposeOwner && once.act == nullptr) {
            EXPECT_TRUE(owner->isDisposed());
            return;
        }
        // The model: the five children in order, without the target, without the staying child if
        // RemoveStaying ran, and with any added child at the end. For example, removeAt(0) with
        // RemoveStaying expects children 2 3 4.
        std::vector<Control*> expected;
        for (int i = 0; i < CHILDREN; ++i) {
            if (i == removal.target || (action == Action::RemoveStaying && i == staying && once.act == nullptr))
                continue;
            expected.push_back(initial[static_cast<size_t>(i)].get());
        }
        if (added) expected.push_back(added.get());
        std::vector<Control*> now;
        for (const kit::Ref<Control>& c : owner->controls().items()) now.push_back(c.get());
        // Turns a list into its children's initial indices, "new" for the added child and "?" for
        // any other, so a mismatch reads like "0 1 3 4 " against "0 1 4 ".
        auto names = [&](const std::vector<Control*>& list) {
            std::string s;
            for (Control* c : list) {
                const auto at = std::find_if(initial.begin(), initial.end(), [&](auto& r) { return r.get() == c; });
                s += at != initial.end() ? std::to_string(at - initial.begin()) : c == added.get() ? "new" : "?";
                s += " ";
            }
            return s;
        };
        EXPECT_EQ(names(now), names(expected)) << "children left";
        EXPECT_EQ(owner->controls().length(), expected.size());
        // The native children are checked only while the owner still has a window; the windowless
        // runs compare the collection alone.
        if (owner->handle()) {
            EXPECT_EQ(childWindows(owner->handle()), static_cast<int>(expected.size())) << "windows";
        }
        // Whether it was disposed or only taken out, the child that left must no longer name any
        // parent.
        EXPECT_EQ(initial[static_cast<size_t>(removal.target)]->parent(), nullptr);
        for (Control* c : expected) EXPECT_EQ(c->parent(), owner.get());
        // Disposing the owner here ends this case before the next one.
        owner->dispose();
    }
};

TEST_F(ControlRemovals, EveryWayAChildLeavesWhileAHandlerChangesTheCollection) {
    const ControlRemoval removals[] = {
        {"removeAt(2)", 2, false, [](Control& owner, Control&) { owner.controls().removeAt(2); }},
        {"removeAt(0)", 0, false, [](Control& owner, Control&) { owner.controls().removeAt(0); }},
        {"remove(child 3)", 3, false, [](Control& owner, Control& c) { owner.controls().remove(&c); }},
        {"child 2 dispose()", 2, true, [](Control&, Control& c) { c.dispose(); }},
        {"child 2 setParent(null)", 2, false, [](Control&, Control& c) { c.setParent(nullptr); }},
    };
    auto f = shownForm();
    f->show();
    formstest::pump();
    // Each way is run first with windows under the shown form and then without windows.
    for (form::Form* parent : {f.get(), static_cast<form::Form*>(nullptr)}) {
        for (const ControlRemoval& removal : removals) {
            // A control that never had a window leaves no list by its disposal.
            if (!parent && removal.disposes) continue;
            for (Action a : {Action::None, Action::RemoveStaying, Action::DisposeOwner, Action::AddChild})
                runCase(parent, removal, a);
        }
    }
}

// ---- Menu items ----------------------------------------------------------------------------------

struct MenuRemoval {
    std::string name;
    std::vector<int> gone;  // of the five
    bool replaced;  // one new item takes the first place that went
    // Performs the removal on the owner; the five items are passed in so that some ways can name
    // an item or move all of them.
    std::function<void(Menu& owner, const std::vector<kit::Ref<MenuItem>>& items)> run;
};

TEST(MenuItemRemovals, EveryWayItemsLeaveKeepsTheNativeMenuAndTheSubmenuInStep) {
    const MenuRemoval removals[] = {
        {"removeAt(1)", {1}, false, [](Menu& m, auto&) { m.items.removeAt(1); }},
        {"removeAt(4)", {4}, false, [](Menu& m, auto&) { m.items.removeAt(4); }},
        {"remove(item 2)", {2}, false, [](Menu& m, auto& items) { m.items.remove(items[2].get()); }},
        {"remove(\"I3\")", {3}, false, [](Menu& m, auto&) { m.items.remove(std::string_view("I3")); }},
        {"replaceAt(0, new)", {0}, true, [](Menu& m, auto&) { (void)m.items.replaceAt(0, "new"); }},
        {"clear()", {0, 1, 2, 3, 4}, false, [](Menu& m, auto&) { m.items.clear(); }},
        {"items moved to another menu",
         {0, 1, 2, 3, 4},
         false,
         [](Menu&, auto& items) {
             // Adding an item to this other menu takes it out of the owner. Clearing the other
             // menu afterwards then leaves the moved items with no parent.
             const kit::Ref<ContextMenu> other = kit::make<ContextMenu>();
             for (const auto& item : items) other->items.add(item);
             other->items.clear();
         }},
    };
    for (const bool submenu : {false, true}) {
        for (const MenuRemoval& removal : removals) {
            SCOPED_TRACE(std::string(submenu ? "submenu, " : "context menu, ") + removal.name);
            const auto top = kit::make<ContextMenu>();
            kit::Ref<MenuItem> parentItem;
            Menu* owner = top.get();
            // In the submenu case, the owner is a "File" item at position 0 of the context menu,
            // so the five items live in that item's submenu.
            if (submenu) {
                parentItem = top->items.add("File");
                owner = parentItem.get();
            }
            std::vector<kit::Ref<MenuItem>> items;
            for (int i = 0; i < CHILDREN; ++i) items.push_back(owner->items.add("I" + std::to_string(i)));
            removal.run(*owner, items);

            std::vector<std::string> expected;
            for (int i = 0; i < CHILDREN; ++i) {
                const bool gone = std::count(removal.gone.begin(), removal.gone.end(), i) != 0;
                if (!gone) expected.push_back("I" + std::to_string(i));
                // The new item takes the first place that went. replaceAt(0, "new") therefore
                // expects new I1 I2 I3 I4.
                if (gone && removal.replaced && i == removal.gone.front()) expected.push_back("new");
                if (gone) {
                    EXPECT_NE(items[static_cast<size_t>(i)]->parent(), owner) << i;
                    // An index of -1 is required only of an item left with no parent at all.
                    if (!items[static_cast<size_t>(i)]->parent()) {
                        EXPECT_EQ(items[static_cast<size_t>(i)]->index(), -1) << i;
                    }
                }
            }
            std::vector<std::string> now;
            for (size_t i = 0; i < owner->items.count(); ++i) {
                now.push_back(owner->items[i].text());
                // The remaining items must be renumbered to match their positions after the
                // removal.
                EXPECT_EQ(owner->items[i].index(), static_cast<int>(i));
            }
            EXPECT_EQ(now, expected);
            // When a submenu is emptied, its parent item must stop being a parent, and the native
            // item at position 0 of the top menu must no longer open a submenu.
            if (expected.empty() && submenu) {
                EXPECT_FALSE(parentItem->isParent()) << "an emptied submenu is released";
                MENUITEMINFOW info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_SUBMENU;
                ASSERT_TRUE(GetMenuItemInfoW(top->handle, 0, TRUE, &info));
                EXPECT_EQ(info.hSubMenu, nullptr) << "the item still opens a submenu";
            } else {
                // In every other case the owner keeps a native menu whose item count matches the
                // model, including an empty context menu.
                ASSERT_NE(owner->handle, nullptr);
                EXPECT_EQ(GetMenuItemCount(owner->handle), static_cast<int>(expected.size())) << "native items";
            }
        }
    }
}

}  // namespace
