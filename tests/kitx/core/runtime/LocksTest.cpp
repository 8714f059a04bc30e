// The listener list and the event manager run the listeners' code (their
// equality, and their destructor when a change lets go of the last
// reference) while a change is under way; that code may read, add, remove
// and clear on the same list, on its own thread and on another, and nothing
// waits for ever (support/LockTries.h).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "kitx/core/commands/common/EventManager.h"
#include "kitx/core/runtime/ListenerList.h"
#include "support/LockTries.h"

using kit::kithelper::make;
using kit::kithelper::Object;
using kit::kithelper::Ref;
using kitx::core::commands::common::EventManager;
using kitx::core::runtime::ListenerList;
using qltest::locks::Holder;
using qltest::locks::Operation;

namespace {

// Equal by name; runs `onCompared` when asked its equality and `onGone` when
// its last reference goes.
class Calling : public Object {
public:
    Calling(std::string n, std::function<void()> gone, std::function<void()> compared)
        : name(std::move(n)), onGone(std::move(gone)), onCompared(std::move(compared)) {}
    ~Calling() override {
        if (onGone) onGone();
    }
    bool opEquals(const Object* o) const override {
        if (onCompared) onCompared();
        auto* other = dynamic_cast<const Calling*>(o);
        return other && other->name == name;
    }
    std::string name;
    std::function<void()> onGone, onCompared;
};

Ref<Object> plain(std::string name) { return make<Calling>(std::move(name), nullptr, nullptr); }

// The operations on `list`: the list is shared with the callback, which may
// run after the call that armed it has returned.
template <class L>
std::vector<Operation> operationsOn(const std::shared_ptr<Ref<L>>& list) {
    return {{"reads", [list] { (void)(*list)->getListeners(); }},
            {"adds", [list] { (*list)->addListener(plain("added")); }},
            {"removes", [list] { (*list)->removeListener(plain("kept")); }},
            {"clears", [list] { (*list)->clearListeners(); }}};
}

// The list under the event manager's names, so one table serves both.
class List : public Object {
public:
    explicit List(int mode) : list_(make<ListenerList>(mode)) {}
    auto getListeners() const { return list_->getListeners(); }
    void addListener(const Ref<Object>& l) { list_->add(l); }
    void removeListener(const Ref<Object>& l) { list_->remove(l); }
    void clearListeners() { list_->clear(); }

private:
    Ref<ListenerList> list_;
};

// Rows for a list of type L made by `made`: the callback runs from the
// destructor of a listener a removal, a clear or the list's end lets go, and
// from the equality an add or a removal asks.
// A list that compares by identity removes the very listener it holds: the
// caller's reference then outlives the removal, so its destructor is tried
// through a clear and the list's end only.
template <class L>
std::vector<Holder> rowsFor(const std::string& name, std::function<Ref<L>()> made, bool byEquality) {
    std::vector<Holder> rows = {
        {name + ", a cleared listener's destructor",
         [made](std::function<void()> callback) {
             auto list = std::make_shared<Ref<L>>(made());
             (*list)->addListener(make<Calling>("gone", callback, nullptr));
             (*list)->addListener(plain("kept"));
             return Holder::Armed{operationsOn(list), [list] { (*list)->clearListeners(); }};
         }},
        {name + ", a listener's destructor when the list ends",
         [made](std::function<void()> callback) {
             auto list = std::make_shared<Ref<L>>(made());
             // The operations act on another list: this one is ending.
             auto next = std::make_shared<Ref<L>>(made());
             (*next)->addListener(plain("kept"));
             (*list)->addListener(make<Calling>("gone", callback, nullptr));
             return Holder::Armed{operationsOn(next), [list] { *list = nullptr; }};
         }},
    };
    if (!byEquality) return rows;
    rows.push_back({name + ", a removed listener's destructor", [made](std::function<void()> callback) {
                        auto list = std::make_shared<Ref<L>>(made());
                        (*list)->addListener(make<Calling>("gone", callback, nullptr));
                        (*list)->addListener(plain("kept"));
                        return Holder::Armed{operationsOn(list), [list] { (*list)->removeListener(plain("gone")); }};
                    }});
    std::vector<Holder> compared = {
        {name + ", a listener's equality asked by an add",
         [made](std::function<void()> callback) {
             auto list = std::make_shared<Ref<L>>(made());
             (*list)->addListener(plain("kept"));
             return Holder::Armed{operationsOn(list),
                                  [list, callback] { (*list)->addListener(make<Calling>("new", nullptr, callback)); }};
         }},
        {name + ", a listener's equality asked by a removal",
         [made](std::function<void()> callback) {
             auto list = std::make_shared<Ref<L>>(made());
             (*list)->addListener(plain("kept"));
             (*list)->addListener(plain("other"));
             return Holder::Armed{operationsOn(list), [list, callback] {
                                      (*list)->removeListener(make<Calling>("other", nullptr, callback));
                                  }};
         }},
    };
    for (Holder& h : compared) rows.push_back(std::move(h));
    return rows;
}

}  // namespace

TEST(Locks, ListenerCodeRunByAListOrManagerMayUseIt) {
    std::vector<Holder> holders;
    for (auto& h : rowsFor<List>(
             "ListenerList (equality)", [] { return make<List>(ListenerList::EQUALITY); }, true))
        holders.push_back(std::move(h));
    for (auto& h : rowsFor<List>(
             "ListenerList (identity)", [] { return make<List>(ListenerList::IDENTITY); }, false))
        holders.push_back(std::move(h));
    for (auto& h : rowsFor<EventManager>(
             "EventManager", [] { return make<EventManager>(); }, false))
        holders.push_back(std::move(h));
    // Five rows by equality, two by identity, each row four operations from
    // two threads.
    EXPECT_EQ(qltest::locks::tryAll(holders), (5 + 2 + 2) * 4 * 2);
}
