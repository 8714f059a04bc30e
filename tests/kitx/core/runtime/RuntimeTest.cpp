#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "kitx/core/commands/common/EventManager.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/core/runtime/ListenerList.h"
#include "kitx/core/runtime/Status.h"
#include "support/ExceptionMessages.h"
#include "support/Deadlocks.h"

using namespace kitx::core::runtime;
using kit::kithelper::make;
using kit::kithelper::Object;
using kit_test::messageOf;
using kitx::core::commands::common::EventManager;
using qltest::finishes;

namespace {

// Two listeners that compare equal by value.
class Named : public Object {
public:
    explicit Named(std::string n) : name(std::move(n)) {}
    bool opEquals(const Object* o) const override {
        auto* other = dynamic_cast<const Named*>(o);
        return other && other->name == name;
    }
    std::string name;
};

// A listener whose destructor, or whose equality, calls back into the list or
// manager it is in. Equal by name, as Named; `onDestroyed` runs when its last
// reference goes, which the list or manager drops.
class Reentrant : public Named {
public:
    explicit Reentrant(std::string n, std::function<void()> destroyed, std::function<void()> compared = nullptr)
        : Named(std::move(n)), onDestroyed(std::move(destroyed)), onCompared(std::move(compared)) {}
    ~Reentrant() override {
        if (onDestroyed) onDestroyed();
    }
    bool opEquals(const Object* o) const override {
        if (onCompared) onCompared();
        return Named::opEquals(o);
    }
    std::function<void()> onDestroyed, onCompared;
};

}  // namespace

TEST(Assert, MessagesAndExceptionClasses) {
    EXPECT_EQ(messageOf<AssertionFailedException>([] { Assert::isNotNullWithMessage(nullptr, "x"); }),
              "null argument:x");
    EXPECT_EQ(messageOf<AssertionFailedException>([] { Assert::isNotNull(nullptr); }), "null argument:");
    EXPECT_EQ(messageOf<AssertionFailedException>([] { Assert::isTrueWithMessage(false, "bad"); }),
              "assertion failed: bad");
    EXPECT_EQ(messageOf<AssertionFailedException>([] { Assert::isTrue(false); }), "assertion failed: ");
    EXPECT_EQ(messageOf<AssertionFailedException>([] { Assert::isNotNullText(std::nullopt); }), "assertion failed: ");
    EXPECT_NO_THROW(Assert::isNotNullText(std::string()));
    EXPECT_EQ(messageOf<kit::kithelper::IllegalArgumentException>([] { Assert::isLegal(false); }), "");
    EXPECT_EQ(messageOf<kit::kithelper::IllegalArgumentException>([] { Assert::isLegalWithMessage(false, "m"); }), "m");
    EXPECT_TRUE(Assert::isTrue(true));
    EXPECT_TRUE(Assert::isLegal(true));
}

// A failed check names the line that made it, not the checking class.
TEST(Assert, FailureRecordsTheCallersPlace) {
    const auto placeOf = [](auto&& check) -> std::pair<std::string, int> {
        try {
            check();
        } catch (const kit::kithelper::Exception& e) {
            return {e.file, e.line};
        }
        return {};
    };
    const int line = __LINE__ + 1;
    const auto legal = placeOf([] { Assert::isLegal(false); });
    const auto text = placeOf([] { Assert::isNotNullText(std::nullopt); });
    EXPECT_NE(legal.first.find("RuntimeTest.cpp"), std::string::npos) << legal.first;
    EXPECT_EQ(legal.second, line);
    EXPECT_EQ(text.second, line + 1);
}

TEST(Status, SeverityMasksAndChecks) {
    Status error(IStatus::ERROR, "p", "m");
    Status cancel(IStatus::CANCEL, "p", "m");
    Status warning(IStatus::WARNING, "p", "m");
    Status ok(IStatus::OK, "p", "m");
    EXPECT_TRUE(error.matches(0x0C));
    EXPECT_TRUE(cancel.matches(0x0C));
    EXPECT_FALSE(warning.matches(0x0C));
    for (int mask = 0; mask < 16; ++mask) EXPECT_FALSE(ok.matches(mask));
    EXPECT_TRUE(ok.isOK());

    EXPECT_EQ(messageOf<kit::kithelper::IllegalArgumentException>([] { Status s(3, "p", "m"); }), "");
    EXPECT_EQ(messageOf<kit::kithelper::IllegalArgumentException>([] { Status s(IStatus::OK, "", "m"); }), "");
    EXPECT_EQ(messageOf<kit::kithelper::IllegalArgumentException>(
                  [] { Status s(IStatus::OK, std::nullopt, 0, "m", nullptr); }),
              "");
    EXPECT_EQ(Status(IStatus::INFO, "p", std::nullopt).getMessage(), "");
}

TEST(Status, TextFormAndSharedStatuses) {
    Status s(IStatus::ERROR, "kitx.ui", 7, "broken", make<kit::Exception>("why"));
    EXPECT_EQ(s.toString(), "Status ERROR: kitx.ui code=7 broken why");
    EXPECT_EQ(Status(IStatus::WARNING, "p", "m").toString(), "Status WARNING: p code=0 m ");
    EXPECT_EQ(Status::OK_STATUS()->getMessage(), "ok");
    EXPECT_EQ(Status::OK_STATUS()->getPlugin(), "kitx.core.runtime");
    EXPECT_EQ(Status::CANCEL_STATUS()->getCode(), 1);
    EXPECT_EQ(Status::CANCEL_STATUS()->getSeverity(), IStatus::CANCEL);
}

TEST(ListenerList, EqualityAndIdentityModes) {
    ListenerList byValue;
    byValue.add(make<Named>("a"));
    byValue.add(make<Named>("a"));  // equal: ignored
    EXPECT_EQ(byValue.size(), 1);

    ListenerList byIdentity(ListenerList::IDENTITY);
    auto a = make<Named>("a");
    byIdentity.add(a);
    byIdentity.add(a);
    byIdentity.add(make<Named>("a"));  // another object
    EXPECT_EQ(byIdentity.size(), 2);

    EXPECT_THROW(ListenerList(2), kit::kithelper::IllegalArgumentException);
    EXPECT_THROW(byValue.add(nullptr), kit::kithelper::IllegalArgumentException);
    EXPECT_THROW(byValue.remove(nullptr), kit::kithelper::IllegalArgumentException);
}

TEST(ListenerList, SnapshotsSurviveChanges) {
    ListenerList list;
    auto a = make<Named>("a"), b = make<Named>("b"), c = make<Named>("c");
    list.add(a);
    list.add(b);
    list.add(c);
    auto before = list.getListeners();
    list.remove(b);
    list.remove(make<Named>("zz"));  // absent: nothing
    ASSERT_EQ(before->size(), 3u);
    EXPECT_EQ((*before)[1].get(), b.get());
    auto after = list.getListeners();
    ASSERT_EQ(after->size(), 2u);
    EXPECT_EQ((*after)[0].get(), a.get());
    EXPECT_EQ((*after)[1].get(), c.get());
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(before->size(), 3u);
}

TEST(EventManager, ListIsMadeAndDropped) {
    EventManager m;
    EXPECT_FALSE(m.hasListeners());
    EXPECT_TRUE(m.getListeners()->empty());
    auto a = make<Named>("a");
    m.addListener(a);
    m.addListener(make<Named>("a"));  // identity mode: a second entry
    EXPECT_EQ(m.getListeners()->size(), 2u);
    m.removeListener(a);
    EXPECT_TRUE(m.hasListeners());
    m.removeListener((*m.getListeners())[0]);
    EXPECT_FALSE(m.hasListeners());  // the last one went: the list is dropped
    m.addListener(a);
    m.clearListeners();
    EXPECT_TRUE(m.hasListeners());  // cleared, but the list object stays
    EXPECT_TRUE(m.getListeners()->empty());
}

TEST(ListenerList, AListenerThatGoesMayUseItsList) {
    // The list lets go of a listener's last reference: its destructor runs
    // outside the list's locks and may read or change the list.
    for (int mode : {ListenerList::EQUALITY, ListenerList::IDENTITY}) {
        SCOPED_TRACE(mode);
        auto list = make<ListenerList>(mode);
        ListenerList* raw = list.get();  // non-owning: the test holds the list
        auto kept = make<Named>("kept");
        int seen = -1;
        list->add(make<Reentrant>("r", [&] { seen = raw->size(); }));
        list->add(kept);
        finishes("clear", [&] { list->clear(); });
        EXPECT_EQ(seen, 0);
    }
    // Removed through an equal listener: the entry's last reference was the list's.
    auto list = make<ListenerList>();
    ListenerList* raw = list.get();  // non-owning: the test holds the list
    auto kept = make<Named>("kept");
    list->add(make<Reentrant>("r", [&] {
        raw->remove(kept);
        raw->add(make<Named>("added on the way out"));
    }));
    list->add(kept);
    finishes("remove", [&] { list->remove(make<Named>("r")); });
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(static_cast<Named*>((*list->getListeners())[0].get())->name, "added on the way out");
}

TEST(ListenerList, AnEqualityThatUsesTheListRunsOutsideItsLock) {
    // Adding compares the new listener with each entry by its equality:
    // application code, which may change the list meanwhile. The add still
    // keeps the list free of duplicates and loses no change.
    auto list = make<ListenerList>();
    auto a = make<Named>("a"), b = make<Named>("b");
    list->add(a);
    list->add(b);
    // Run by the first comparison only.
    std::function<void()> change = [&] {
        list->remove(a);
        list->add(make<Named>("c"));
    };
    auto newcomer = make<Reentrant>("n", nullptr, [&] {
        if (auto once = std::exchange(change, nullptr)) once();
    });
    finishes("add", [&] { list->add(newcomer); });
    auto now = list->getListeners();
    ASSERT_EQ(now->size(), 3u);
    EXPECT_EQ((*now)[0].get(), b.get());
    EXPECT_EQ(static_cast<Named*>((*now)[1].get())->name, "c");
    EXPECT_EQ((*now)[2].get(), newcomer.get());
    finishes("add again", [&] { list->add(make<Named>("n")); });
    EXPECT_EQ(list->size(), 3) << "an equal listener is no new entry";
    change = [&] { list->remove(make<Named>("c")); };
    finishes("remove", [&] { list->remove(newcomer); });
    now = list->getListeners();
    ASSERT_EQ(now->size(), 1u) << "the equality's own change and the removal both took";
    EXPECT_EQ(static_cast<Named*>((*now)[0].get())->name, "b");
}

// The watchdog's thread is over when it returns, with all the call held:
// nothing of one call goes on beside the test's next steps.
TEST(Finishes, WhatTheCallHeldIsGoneWhenItReturns) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<void> held(nullptr, [released](void*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // slow to let go
        *released = true;
    });
    finishes("a call that holds the last reference", [held = std::move(held)] {});
    EXPECT_TRUE(*released) << "the call's thread let go of it after the watchdog had returned";
}

TEST(EventManager, AListenerThatGoesMayUseItsManager) {
    EventManager m;
    bool had = false;
    size_t count = 99;
    m.addListener(make<Reentrant>("r", [&] {
        had = m.hasListeners();
        count = m.getListeners()->size();
        m.addListener(make<Named>("added on the way out"));
    }));
    finishes("clearListeners", [&] { m.clearListeners(); });
    EXPECT_TRUE(had);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(m.getListeners()->size(), 1u);
}
