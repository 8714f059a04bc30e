// The model the removal tests compare containers with: a table of the ways
// children leave a container (Kind, Removal), and a fixture that runs each
// with a Dispose listener on a child that goes which changes the container.
// Each test file that includes it gets its own copy (an unnamed namespace).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Widget.h"
#include "WidgetTestSupport.h"

namespace kit::widgets::test {
namespace {

// Every kind's `make` must give exactly this many children, since runCase asserts it; the rows 0
// to 5 in disposingContainer's targets are these six.
constexpr int CHILDREN = 6;

using Children = std::vector<Ref<Widget>>;

// Copies refs of a concrete widget type into a list of Widget refs, so a kind whose API returns
// typed refs can still return Children.
template <typename T>
Children widen(const std::vector<Ref<T>>& items) {
    return Children(items.begin(), items.end());
}

// On a failed cast this records a non-fatal failure and still returns nullptr, so the caller goes
// on with a null pointer.
template <typename T>
T* as(Widget* w) {
    T* t = dynamic_cast<T*>(w);
    EXPECT_NE(t, nullptr);
    return t;
}

// One way children leave: the rows it takes out of the six, and the call.
struct Removal {
    std::string name;
    // Indices into the children as they were made; the model expects each of these rows gone after
    // `run`.
    std::vector<int> targets;
    std::function<void(Widget* container, const Children& initial)> run;
    // When set, the model expects every child and the container disposed, whatever the listener
    // did.
    bool container = false;  // the container goes too
};

// A widget or item that holds children, seen through its own API and through
// the native control.
struct Kind {
    std::string name;
    // The container under the shell, holding CHILDREN children.
    std::function<Ref<Widget>(Shell*)> make;
    // Adds one child to the container and returns it; only the AddChild action calls it.
    std::function<Ref<Widget>(Widget*)> add;
    // The current children in order; runCase takes the first list and the one after the removal
    // from here.
    std::function<Children(Widget*)> children;
    std::function<int(Widget*)> count;
    std::function<int(Widget*)> nativeCount;
    // Takes one child out by the container's own index call; none when the
    // container has no such call (the child is disposed instead).
    std::function<void(Widget*, int)> removeAt;
    // Every removal here is run with the listener on each of its targets and with each Action.
    std::vector<Removal> removals;
};

// Targets only `row`; the call disposes that child straight from the initial list and ignores the
// container argument.
Removal disposingOne(int row) {
    return {"child " + std::to_string(row) + ".dispose()", {row}, [row](Widget*, const Children& initial) {
                initial[static_cast<size_t>(row)]->dispose();
            }};
}

// Lists all six rows as targets and sets the container flag, so every child is expected disposed.
Removal disposingContainer() {
    return {"container.dispose()",
            {0, 1, 2, 3, 4, 5},
            [](Widget* container, const Children&) { container->dispose(); },
            true};
}

// What the listener on a child that goes does.
enum class Action { DisposeStaying, RemoveStaying, DisposeGoing, RemoveGoing, DisposeContainer, AddChild };

// Used only to label the scoped trace; "?" is returned only for a value outside the enum.
const char* actionName(Action a) {
    switch (a) {
    case Action::DisposeStaying: return "disposes a child that stays";
    case Action::RemoveStaying: return "removes a child that stays by index";
    case Action::DisposeGoing: return "disposes another child that goes";
    case Action::RemoveGoing: return "removes another child that goes by index";
    case Action::DisposeContainer: return "disposes the container";
    case Action::AddChild: return "adds a child";
    }
    return "?";
}

// Counts each widget's Dispose events.
class DisposeCounter : public Object, public Listener {
public:
    // A map entry starts at 0 on first use, so reading a child that never went reads 0.
    void handleEvent(Event* e) override { ++counts[e->widget.get()]; }
    std::map<Widget*, int> counts;
};

// Runs its action at most once: std::exchange empties `action` before calling it, so a repeated or
// reentrant Dispose event finds it null; runCase checks that null to know the listener ran.
class OnDispose : public Object, public Listener {
public:
    explicit OnDispose(std::function<void()> f) : action(std::move(f)) {}
    void handleEvent(Event*) override {
        if (action) std::exchange(action, nullptr)();
    }
    std::function<void()> action;
};

struct RemovalListeners : WidgetFixture {
    // Each case starts with the shell open and pending events pumped.
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }

    // One case: the listener sits on the child at `listened` (a target).
    void runCase(const Kind& kind, const Removal& removal, int listened, Action action) {
        SCOPED_TRACE(kind.name + ", " + removal.name + ", listener on child " + std::to_string(listened) + " " +
                     actionName(action));
        Ref<Widget> container = kind.make(shell.get());
        const Children initial = kind.children(container.get());
        ASSERT_EQ(initial.size(), static_cast<size_t>(CHILDREN));
        const std::set<int> targets(removal.targets.begin(), removal.targets.end());
        int staying = -1, going = -1;
        // `staying` is the lowest row not targeted and `going` the lowest targeted row other than
        // `listened`. Example: targets {2}, listened 2 gives staying 0 and going -1, so the two
        // Going actions return early; container.dispose with listened 3 gives staying -1 and going
        // 0.
        for (int i = 0; i < CHILDREN; ++i) {
            if (!targets.count(i) && staying < 0) staying = i;
            if (targets.count(i) && i != listened) going = going < 0 ? i : going;
        }
        // Another that goes and is still there when the listener runs.
        auto stillGoing = [&]() -> int {
            for (int i : removal.targets) {
                if (i != listened && !initial[static_cast<size_t>(i)]->isDisposed()) return i;
            }
            return -1;
        };
        // Combinations that do not apply return without running or failing: index removal on a
        // kind with no removeAt, or an action whose child does not exist.
        const bool byIndex = action == Action::RemoveStaying || action == Action::RemoveGoing;
        if (byIndex && !kind.removeAt) return;
        if ((action == Action::DisposeStaying || action == Action::RemoveStaying) && staying < 0) return;
        if ((action == Action::DisposeGoing || action == Action::RemoveGoing) && going < 0) return;

        auto counter = make<DisposeCounter>();
        for (const Ref<Widget>& child : initial) child->addListener(KIT::Dispose, counter.get());
        Ref<Widget> added;
        Widget* c = container.get();
        auto other = [&](int i) -> Widget* { return initial[static_cast<size_t>(i)].get(); };
        // By index, the child's current position is looked up each time because earlier removals
        // shift the rows. The ASSERT_NE returns only from this lambda.
        auto takeOut = [&](Widget* child) {
            if (!byIndex) {
                child->dispose();
                return;
            }
            const Children now = kind.children(c);
            const auto at = std::find(now.begin(), now.end(), Ref<Widget>(child));
            ASSERT_NE(at, now.end());
            kind.removeAt(c, static_cast<int>(at - now.begin()));
        };
        auto listener = make<OnDispose>([&] {
            switch (action) {
            case Action::DisposeStaying:
            case Action::RemoveStaying: takeOut(other(staying)); break;
            case Action::DisposeGoing:
            case Action::RemoveGoing:
                if (const int g = stillGoing(); g >= 0) takeOut(other(g));
                break;
            case Action::DisposeContainer: c->dispose(); break;
            case Action::AddChild: added = kind.add(c); break;
            }
        });
        // Only the listened child carries the acting listener; every child carries the counter.
        other(listened)->addListener(KIT::Dispose, listener.get());

        std::string failure;
        // An exception from the removal is kept as its message, so the checks below still run.
        try {
            removal.run(c, initial);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "") << "the removal raised an error";
        EXPECT_EQ(listener->action, nullptr) << "the listener did not run";

        // The model.
        std::set<int> gone = targets;
        if (action == Action::DisposeStaying || action == Action::RemoveStaying) gone.insert(staying);
        const bool containerGone = action == Action::DisposeContainer || removal.container;
        Children expected;
        if (!containerGone) {
            for (int i = 0; i < CHILDREN; ++i)
                if (!gone.count(i)) expected.push_back(initial[static_cast<size_t>(i)]);
            // A child added by the listener is expected at the end of the list.
            if (added) expected.push_back(added);
        }
        // Each child that should go must get exactly one Dispose event; the others get none.
        for (int i = 0; i < CHILDREN; ++i) {
            const bool shouldGo = containerGone || gone.count(i) != 0;
            EXPECT_EQ(counter->counts[other(i)], shouldGo ? 1 : 0) << "Dispose events of child " << i;
            EXPECT_EQ(other(i)->isDisposed(), shouldGo) << "child " << i << " disposed";
        }
        // When the container is gone, an added child must be disposed too, and the lists are not
        // compared.
        if (containerGone) {
            EXPECT_TRUE(c->isDisposed());
            if (added) {
                EXPECT_TRUE(added->isDisposed());
            }
            return;
        }
        ASSERT_FALSE(c->isDisposed());
        const Children now = kind.children(c);
        // Renders each widget as its initial row, "new" for the added one, "null" or "?", with
        // "(disposed)" after it. Example: removing row 2 of six expects "0 1 3 4 5 ".
        auto names = [&](const Children& list) {
            std::string s;
            for (const Ref<Widget>& w : list) {
                const auto at = std::find(initial.begin(), initial.end(), w);
                s += at != initial.end() ? std::to_string(at - initial.begin())
                     : !w                ? std::string("null")
                     : w == added        ? std::string("new")
                                         : std::string("?");
                if (w && w->isDisposed()) s += "(disposed)";
                s += " ";
            }
            return s;
        };
        EXPECT_EQ(names(now), names(expected)) << "children left";
        // The API's item count and the native control's rows must both match the model.
        EXPECT_EQ(kind.count(c), static_cast<int>(expected.size())) << "item count";
        EXPECT_EQ(kind.nativeCount(c), static_cast<int>(expected.size())) << "native rows";
        // A kind whose `make` returns the shell itself is not disposed here; the container is
        // disposed before the next case, and events are pumped.
        if (container != Ref<Widget>(shell)) container->dispose();
        pump(display.get());
    }

    // Runs every removal, with the listener on each of its targets, with all six actions.
    void runKind(const Kind& kind) {
        for (const Removal& removal : kind.removals) {
            for (int listened : removal.targets) {
                for (Action a : {Action::DisposeStaying, Action::RemoveStaying, Action::DisposeGoing,
                                 Action::RemoveGoing, Action::DisposeContainer, Action::AddChild}) {
                    runCase(kind, removal, listened, a);
                }
            }
        }
    }
};

}  // namespace
}  // namespace kit::widgets::test
