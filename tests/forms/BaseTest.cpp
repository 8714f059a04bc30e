#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/base/DObject.h"
#include "forms/base/FormsException.h"
#include "forms/base/dlib.h"
#include "forms/event/EventArgs.h"
#include "forms/event/HandlerList.h"
#include "forms/internal/utf.h"

#ifdef _WIN32
#include <windows.h>

#include "forms/base/Handles.h"
#endif

using namespace forms;

namespace {

struct Sender : kit::Object {};
using List = event::HandlerList<Sender, event::EventArgs>;

// A handler that records its tag and, optionally, runs an action on the list.
struct Probe {
    std::vector<int>* log;
    int tag;
    std::function<void()> action;
    static void call(void* ctx, Sender*, event::EventArgs&) {
        auto* p = static_cast<Probe*>(ctx);
        p->log->push_back(p->tag);
        if (p->action) p->action();
    }
    event::Handler<Sender, event::EventArgs> handler() { return {this, &Probe::call}; }
};

}  // namespace

TEST(HandlerList, AddRemoveAndOrder) {
    std::vector<int> log;
    Probe a{&log, 1}, b{&log, 2}, c{&log, 3};
    List list;
    Sender s;
    list.raise(&s, event::EventArgs::empty());  // empty: nothing happens
    EXPECT_TRUE(log.empty());

    list += a.handler();
    list += b.handler();
    list += c.handler();
    list.remove(a.handler());  // the last handler moves into the gap
    list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(log, (std::vector<int>{3, 2}));

    Probe stranger{&log, 9};
    list.remove(stranger.handler());
    EXPECT_EQ(list.size(), 2u);

    log.clear();
    list += b.handler();  // the same handler twice is called twice
    list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(log, (std::vector<int>{3, 2, 2}));
}

TEST(HandlerList, ChangesDuringARaiseApplyToTheNextRaise) {
    std::vector<int> log;
    List list;
    Sender s;
    Probe later{&log, 3};
    Probe adder{&log, 1};
    Probe remover{&log, 2};
    Probe added{&log, 4};
    adder.action = [&] { list.add(added.handler()); };
    remover.action = [&] { list.remove(later.handler()); };
    list += adder.handler();
    list += remover.handler();
    list += later.handler();

    list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));  // removed "later" still runs, "added" does not yet

    log.clear();
    adder.action = nullptr;
    remover.action = nullptr;
    list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));
}

TEST(HandlerList, HandlerRemovingItselfEmptiesTheList) {
    std::vector<int> log;
    List list;
    Sender s;
    Probe self{&log, 1};
    self.action = [&] { list.remove(self.handler()); };
    list += self.handler();
    list.raise(&s, event::EventArgs::empty());
    EXPECT_TRUE(list.empty());
}

TEST(HandlerList, NestedRaiseKeepsTheOuterWalkIntact) {
    // An inner raise of the same list ends while the outer one still walks its
    // array; a removal after that must not edit the array the outer raise walks.
    std::vector<int> log;
    List list;
    Sender s;
    Probe a{&log, 1}, b{&log, 2}, c{&log, 3}, d{&log, 4};
    bool inInner = false, innerDone = false;
    a.action = [&] {
        if (inInner || innerDone) return;
        inInner = true;
        list.raise(&s, event::EventArgs::empty());
        inInner = false;
        innerDone = true;
    };
    b.action = [&] {
        if (innerDone) list.remove(c.handler());
    };
    for (Probe* p : {&a, &b, &c, &d}) list += p->handler();
    list.raise(&s, event::EventArgs::empty());
    // outer: a, (inner: a b c d), then the outer goes on with b c d unchanged
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2, 3, 4, 2, 3, 4}));
    log.clear();
    b.action = nullptr;
    list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));
}

TEST(HandlerList, AThrowingHandlerEndsTheRaise) {
    std::vector<int> log;
    List list;
    Sender s;
    Probe a{&log, 1}, b{&log, 2}, c{&log, 3};
    a.action = [] { throw std::runtime_error("boom"); };
    list += a.handler();
    list += b.handler();
    list += c.handler();
    EXPECT_THROW(list.raise(&s, event::EventArgs::empty()), std::runtime_error);
    EXPECT_EQ(log, (std::vector<int>{1}));
    // After the aborted raise a removal copies, so the order of the rest stays.
    list.remove(a.handler());
    log.clear();
    list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
}

TEST(StringObject, OrdersByBytesThenLength) {
    base::StringObject ab("ab"), abc("abc"), ab2("ab");
    base::StringObject abcd("abcd");
    EXPECT_LT(ab.opCmp(&abc), 0);
    EXPECT_GT(abc.opCmp(&ab), 0);
    EXPECT_EQ(ab.opCmp(&abcd), -2);  // a common prefix: the difference of the lengths
    EXPECT_EQ(abcd.opCmp(&ab), 2);
    EXPECT_EQ(ab.opCmp(&ab2), 0);
    EXPECT_TRUE(ab.opEquals(&ab2));
    EXPECT_FALSE(ab.opEquals(&abc));
    EXPECT_EQ(ab.toHash(), ab2.toHash());
}

TEST(Dlib, CaseWordsAndDecoding) {
    EXPECT_EQ(base::dlib::lowerAscii(U'Q'), U'q');
    EXPECT_EQ(base::dlib::lowerAscii(U'\u00C9'), U'\u00C9');
    EXPECT_EQ(base::winapi::makeLong(0x12345, 0xABCD), 0xABCD2345u);
    EXPECT_EQ(base::stdcwindows::highWord(0xABCD2345u), 0xABCD);
    EXPECT_EQ(base::stdcwindows::lowWord(0xABCD2345u), 0x2345);

    std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xE2";  // a, e-acute, an emoji, a cut-off sequence
    size_t i = 0;
    EXPECT_EQ(base::dlib::decodeUtf8(text, i), U'a');
    EXPECT_EQ(base::dlib::decodeUtf8(text, i), U'\u00E9');
    EXPECT_EQ(base::dlib::decodeUtf8(text, i), U'\U0001F600');
    EXPECT_EQ(base::dlib::decodeUtf8(text, i), U'\uFFFD');
    EXPECT_EQ(i, text.size());
}

TEST(Utf, RoundTripsAndCounts) {
    std::string text = "Gr\xC3\xBC\xC3\x9F \xE6\x97\xA5 \xF0\x9F\x98\x80";
    std::u16string w = internal::utf::toUtf16(text);
    EXPECT_EQ(w.size(), internal::utf::utf16Length(text));
    EXPECT_EQ(w.size(), 9u);  // the emoji takes two units
    EXPECT_EQ(internal::utf::fromUtf16(w), text);
    EXPECT_EQ(internal::utf::strlen("abc"), 3u);
    EXPECT_EQ(internal::utf::strlen(nullptr), 0u);
}

TEST(HandlerList, AHandlerMayEndTheObjectThatHoldsTheList) {
    // A handler that ends the list's owner (a timer whose tick disposes of
    // it, a form closed from its own event): the raise must not touch the
    // list again, and the handlers it started with still run.
    struct Owner {
        List list;
    };
    std::vector<int> log;
    auto* owner = new Owner;
    Sender s;
    Probe ender{&log, 1}, after{&log, 2};
    ender.action = [&] {
        delete owner;
        owner = nullptr;
    };
    owner->list += ender.handler();
    owner->list += after.handler();
    owner->list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    // The same when a handler first changed the list (the raise walks a copy)
    // and then ended it.
    owner = new Owner;
    Probe adder{&log, 3};
    adder.action = [&] { owner->list += after.handler(); };
    owner->list += adder.handler();
    owner->list += ender.handler();
    log.clear();
    owner->list.raise(&s, event::EventArgs::empty());
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log, (std::vector<int>{3, 1}));
}

#ifdef _WIN32
TEST(WaitHandle, WaitingWithoutAHandleIsAWaitFailure) {
    // The empty handle value is also the handle of this very process: a wait
    // on it would last until the process ends instead of failing.
    auto failsToWait = [](base::WaitHandle& h, int ms) {
        try {
            h.waitOneFor(ms);
        } catch (const base::FormsException& e) {
            return std::string(e.what()) == "Wait failure";
        }
        return false;
    };
    base::WaitHandle never;
    EXPECT_EQ(never.getHandle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(failsToWait(never, 0));
    never.close();
    EXPECT_EQ(never.getHandle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(failsToWait(never, 20));

    base::WaitHandle event(CreateEventW(nullptr, TRUE, TRUE, nullptr), true);
    EXPECT_EQ(event.waitOneFor(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.waitOne(), WAIT_OBJECT_0);
    event.close();
    EXPECT_EQ(event.getHandle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(failsToWait(event, 0));
}
#endif
