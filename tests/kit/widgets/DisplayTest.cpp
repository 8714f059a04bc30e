#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestControl.h"
#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/Thread.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kit/graphics/GCData.h"
#include "support/KitErrors.h"

using namespace kit;
using namespace kit::widgets;
using kit::internal::win32::OS;
using kit::kithelper::Runnable;
using kit_test::errorCode;
using testing_support::TestControl;

namespace {

struct DisplayFixture : ::testing::Test {
    void SetUp() override {
        OS::initialize();
        display = Display::newDisplay();
    }
    void TearDown() override {
        if (display && !display->isDisposed()) display->dispose();
    }
    // Runs the loop until `done` or the time is up; never hangs a test.
    void pumpUntil(const std::function<bool()>& done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (!display->readAndDispatch()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void pumpFor(int ms) {
        pumpUntil([] { return false; }, ms);
    }
    Ref<Display> display;
};

}  // namespace

TEST_F(DisplayFixture, RegistersItsWindowClassesAndIsCurrentOnItsThread) {
    WNDCLASSW wc{};
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), display->windowClass.c_str(), &wc));
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), display->windowShadowClass.c_str(), &wc));
    EXPECT_EQ(display->getWindowClass().rfind("KIT_Window", 0), 0u);
    const std::string number = display->getWindowClass().substr(10);
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(OS::fromWide(display->windowShadowClass.c_str()), "KIT_WindowShadow" + number);
    EXPECT_EQ(Display::getCurrent().get(), display.get());
    EXPECT_TRUE(IsWindow(display->hwndMessage));

    // A second display on this thread is refused.
    EXPECT_EQ(errorCode([] { Display::newDisplay(); }), KIT::ERROR_INVALID_THREAD_ACCESS);

    const std::wstring cls = display->windowClass;
    display->dispose();
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), cls.c_str(), &wc));
    EXPECT_EQ(Display::getCurrent().get(), nullptr);
    EXPECT_EQ(errorCode([&] { display->getData(); }), KIT::ERROR_WIDGET_DISPOSED);
    // The thread may have a new display now, with the next class number.
    Ref<Display> next = Display::newDisplay();
    EXPECT_NE(next->windowClass, cls);
    next->dispose();
}

TEST_F(DisplayFixture, MapsWindowsToControlsThroughTheIndexProperty) {
    Ref<TestControl> a = TestControl::open(display.get());
    Ref<TestControl> b = TestControl::open(display.get());
    const ATOM atom = Display::ObjectIndexAtom();
    wchar_t name[64] = {};
    GlobalGetAtomNameW(atom, name, 64);
    EXPECT_STREQ(name, L"KIT_OBJECT_INDEX");
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(a->getHandle(), MAKEINTATOM(atom))), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(b->getHandle(), MAKEINTATOM(atom))), 2);
    EXPECT_EQ(display->getControl(a->getHandle()), a.get());
    EXPECT_EQ(display->findWidget(b->getHandle()), b.get());

    // Messages reach the control through the display's window procedure.
    SendMessageW(b->getHandle(), TestControl::kPing, 0, 0);
    EXPECT_EQ(b->seen, std::vector<UINT>{TestControl::kPing});
    EXPECT_TRUE(a->seen.empty());

    // A foreign child inside a toolkit window belongs to that control.
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, a->getHandle(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(display->getControl(child), nullptr);
    EXPECT_EQ(display->findControl(child), a.get());
    DestroyWindow(child);
    // An owned top-level window is not inside its owner.
    HWND owned = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, a->getHandle(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(display->findControl(owned), nullptr);
    DestroyWindow(owned);

    // A second window registered under a control (as a header is): the
    // lookup asks the control whether it owns the window, the window
    // procedure hands it the messages without asking.
    HWND extra = CreateWindowExW(0, display->windowClass.c_str(), L"", WS_CHILD, 0, 0, 1, 1, b->getHandle(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    display->addControl(extra, b.get());
    EXPECT_EQ(display->getControl(extra), nullptr);
    SendMessageW(extra, TestControl::kPing, 0, 0);
    EXPECT_EQ(b->seen, (std::vector<UINT>{TestControl::kPing, TestControl::kPing}));
    // Having handled its message, the window procedure knows the window's
    // control: the lookups still ask whether it owns the window.
    EXPECT_EQ(display->getControl(extra), nullptr);
    EXPECT_EQ(display->findWidget(extra), nullptr);
    EXPECT_EQ(display->findControl(extra), b.get()) << "through its parent, b's own window";
    EXPECT_EQ(display->removeControl(extra).get(), b.get());
    DestroyWindow(extra);

    // The freed slot is handed out next; unknown handles are left alone.
    HWND aHandle = a->getHandle();
    a->close();
    EXPECT_EQ(display->getControl(aHandle), nullptr);
    EXPECT_EQ(display->removeControl(display->hwndMessage).get(), nullptr);
    Ref<TestControl> c = TestControl::open(display.get());
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(c->getHandle(), MAKEINTATOM(atom))), 1);
    EXPECT_EQ(display->controlTableSize(), Display::GROW_SIZE);
    b->close();
    c->close();
}

TEST_F(DisplayFixture, ARemovedWindowIsNotAnsweredFromTheLookupCaches) {
    Ref<TestControl> a = TestControl::open(display.get());
    HWND handle = a->getHandle();
    EXPECT_EQ(display->getControl(handle), a.get());
    SendMessageW(handle, TestControl::kPing, 0, 0);

    // Both lookups answered from their caches before: neither may now.
    EXPECT_EQ(display->removeControl(handle).get(), a.get());
    SendMessageW(handle, TestControl::kPing, 0, 0);
    EXPECT_EQ(a->seen.size(), 1u);
    EXPECT_EQ(display->getControl(handle), nullptr);

    // Mapped again, the window is no longer known to have no control.
    display->addControl(handle, a.get());
    SendMessageW(handle, TestControl::kPing, 0, 0);
    EXPECT_EQ(a->seen.size(), 2u);
    EXPECT_EQ(display->getControl(handle), a.get());
    a->close();
}

TEST_F(DisplayFixture, ControlTableGrowsPastItsFirstBlock) {
    std::vector<Ref<TestControl>> controls;
    for (int i = 0; i < Display::GROW_SIZE + 1; i++) controls.push_back(TestControl::open(display.get()));
    EXPECT_EQ(display->controlTableSize(), 2 * Display::GROW_SIZE);
    HWND last = controls.back()->getHandle();
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(last, MAKEINTATOM(Display::ObjectIndexAtom()))),
              Display::GROW_SIZE + 1);
    EXPECT_EQ(display->getControl(last), controls.back().get());
    for (auto& c : controls) c->close();
}

TEST_F(DisplayFixture, FivePostsFromAWorkerRunOldestFirstAfterOneWake) {
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 5; i++) display->asyncExec(Runnable::fromDelegate([&order, i] { order.push_back(i); }));
    });
    worker.join();
    EXPECT_EQ(display->getMessageCount(), 5);
    EXPECT_EQ(display->getSynchronizer()->capacity(), 8);
    // Only the first post woke the thread: one WM_NULL thread message.
    int wakes = 0;
    MSG m;
    while (PeekMessageW(&m, reinterpret_cast<HWND>(-1), WM_NULL, WM_NULL, PM_REMOVE)) wakes++;
    EXPECT_EQ(wakes, 1);
    pumpUntil([&] { return order.size() == 5; });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(display->readAndDispatch());
}

TEST_F(DisplayFixture, SyncExecRethrowsTheRunnablesFailureInTheCaller) {
    // On the display's thread the runnable runs at once, failures unchanged.
    bool ran = false;
    display->syncExec(Runnable::fromDelegate([&] { ran = true; }));
    EXPECT_TRUE(ran);

    std::atomic<ErrorCode> workerCode{};
    std::string causeText;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            display->syncExec(Runnable::fromDelegate([] { throw kithelper::IllegalStateException("broken"); }));
        } catch (const KITException& e) {
            workerCode = e.code;
            causeText = e.getCause() ? e.getCause()->toString() : "";
        }
        finished = true;
    });
    ErrorCode loopCode{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!finished && std::chrono::steady_clock::now() < end) {
        try {
            if (!display->readAndDispatch()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } catch (const KITException& e) {
            loopCode = e.code;
        }
    }
    worker.join();
    EXPECT_EQ(workerCode.load(), KIT::ERROR_FAILED_TO_EXECUTE);
    EXPECT_EQ(loopCode, KIT::ERROR_FAILED_TO_EXECUTE);
    EXPECT_EQ(causeText, "broken");
}

TEST_F(DisplayFixture, DisposingTheDisplayFailsRunAndWaitCallersInsteadOfHangingThem) {
    std::atomic<ErrorCode> workerCode{};
    display->runMessages = false;  // nothing runs the queue any more
    std::thread worker([&] {
        try {
            display->syncExec(Runnable::fromDelegate([] {}));
        } catch (const KITException& e) {
            workerCode = e.code;
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (display->getMessageCount() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(display->getMessageCount(), 1);
    display->dispose();
    worker.join();
    EXPECT_EQ(workerCode.load(), KIT::ERROR_DEVICE_DISPOSED);
    // And later callers are refused at once.
    EXPECT_EQ(errorCode([&] { display->syncExec(Runnable::fromDelegate([] {})); }), KIT::ERROR_DEVICE_DISPOSED);
    EXPECT_EQ(errorCode([&] { display->asyncExec(nullptr); }), KIT::ERROR_DEVICE_DISPOSED);
}

TEST_F(DisplayFixture, TimerRunsOnceAndANegativeDelayCancels) {
    int cancelledRuns = 0, runs = 0;
    auto cancelled = Runnable::fromDelegate([&] { cancelledRuns++; });
    auto once = Runnable::fromDelegate([&] { runs++; });
    display->timerExec(0, cancelled);
    display->timerExec(-1, cancelled);
    display->timerExec(10, once);
    display->timerExec(10, once);  // restarts: one entry, same id
    // The cancelled entry was freed and is taken by the next runnable.
    EXPECT_EQ(display->timerIds(), (std::vector<int>{102, 0, 0, 0}));
    pumpFor(200);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_EQ(runs, 1);

    // Five different runnables: the slots grow by four, ids keep counting.
    std::vector<Ref<Runnable>> five;
    for (int i = 0; i < 5; i++) {
        five.push_back(Runnable::fromDelegate([] {}));
        display->timerExec(1000, five.back());
    }
    EXPECT_EQ(display->timerSlots(), 8);
    EXPECT_EQ(display->timerIds()[4], 107);
    EXPECT_THROW(display->timerExec(1, nullptr), kithelper::IllegalArgumentException);
}

TEST_F(DisplayFixture, AListenerExceptionSurfacesFromReadAndDispatch) {
    auto thrower = Listener::dgListener([](Event*) { throw std::runtime_error("listener failed"); });
    display->addListener(KIT::Close, thrower.get());
    PostMessageW(display->hwndMessage, WM_QUERYENDSESSION, 0, 0);
    EXPECT_THROW(pumpFor(200), std::runtime_error);
    // A timer runnable's failure comes out the same way.
    display->timerExec(0, Runnable::fromDelegate([] { throw kithelper::IllegalStateException("timer"); }));
    EXPECT_THROW(pumpFor(500), kithelper::IllegalStateException);
    // A control's handler failure too.
    Ref<TestControl> c = TestControl::open(display.get());
    c->onPing = [] { throw kithelper::IllegalArgumentException("handler"); };
    PostMessageW(c->getHandle(), TestControl::kPing, 0, 0);
    EXPECT_THROW(pumpFor(200), kithelper::IllegalArgumentException);
    c->close();
}

// update paints every shell now, so a paint listener's failure is raised
// by update itself.
TEST_F(DisplayFixture, UpdatePaintsTheShellsNowAndRaisesTheirFailures) {
    Ref<Shell> shell = Shell::create(display.get());
    shell->setBounds(0, 0, 100, 80);
    shell->open();
    pumpFor(100);
    int paints = 0;
    bool fail = false;
    auto painter = Listener::dgListener([&](Event*) {
        paints++;
        if (fail) throw kithelper::IllegalStateException("paint");
    });
    shell->addListener(KIT::Paint, painter.get());
    InvalidateRect(shell->getHandle(), nullptr, TRUE);
    display->update();
    EXPECT_EQ(paints, 1);
    fail = true;
    InvalidateRect(shell->getHandle(), nullptr, TRUE);
    EXPECT_THROW(display->update(), kithelper::IllegalStateException);
    shell->dispose();
}

TEST_F(DisplayFixture, CloseAsksTheListenersAndQueryEndSessionCanBeRefused) {
    bool veto = true;
    int closes = 0;
    auto listener = Listener::dgListener([&](Event* e) {
        closes++;
        EXPECT_EQ(e->display.get(), display.get());
        e->doit = !veto;
    });
    display->addListener(KIT::Close, listener.get());
    EXPECT_EQ(SendMessageW(display->hwndMessage, WM_QUERYENDSESSION, 0, 0), 0);
    display->close();
    EXPECT_FALSE(display->isDisposed());
    veto = false;
    display->close();
    EXPECT_TRUE(display->isDisposed());
    EXPECT_EQ(closes, 3);
}

TEST_F(DisplayFixture, DisposeSendsDisposeDrainsTheQueueThenRunsDisposeRunnables) {
    std::vector<std::string> log;
    auto onDispose = Listener::dgListener([&](Event*) { log.push_back("dispose event"); });
    display->addListener(KIT::Dispose, onDispose.get());
    display->disposeExec(Runnable::fromDelegate([&] { log.push_back("first"); }));
    display->disposeExec(nullptr);
    display->disposeExec(Runnable::fromDelegate([&] { log.push_back("second"); }));
    display->asyncExec(Runnable::fromDelegate([&] { log.push_back("queued"); }));
    display->dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"dispose event", "queued", "first", "second"}));
    display->dispose();  // idempotent
}

// A dispose runnable that fails stops neither the others nor the release:
// its failure comes out once the display is gone, and a second dispose runs
// nothing again.
TEST_F(DisplayFixture, AFailingDisposeRunnableRunsOnceAndTheReleaseFinishes) {
    int first = 0, second = 0;
    display->disposeExec(Runnable::fromDelegate([&] {
        ++first;
        throw kithelper::IllegalStateException("refused");
    }));
    display->disposeExec(Runnable::fromDelegate([&] { ++second; }));
    EXPECT_THROW(display->dispose(), kithelper::IllegalStateException);
    EXPECT_TRUE(display->isDisposed());
    EXPECT_EQ(second, 1);
    display->dispose();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// The native teardown lets go of the modal dialog and of the menu item table.
TEST_F(DisplayFixture, ReleaseLetsGoOfTheModalDialogAndTheMenuItems) {
    struct Dialog : ModalDialog {
        Shell* getParent() override { return nullptr; }
    };
    WeakRef<Object> dialog;
    {
        auto shown = make<Dialog>();
        display->setModalDialog(shown);
        dialog = WeakRef<Object>(shown.get());
    }
    auto shell = Shell::create(display.get());
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    MenuItem::create(menu.get(), KIT::PUSH);
    ASSERT_GT(display->menuItemSlots(), 0);
    ASSERT_TRUE(dialog.lock());
    display->dispose();
    EXPECT_FALSE(dialog.lock()) << "the dialog is released";
    EXPECT_EQ(display->menuItemSlots(), 0);
}

// While the display is being disposed, another thread can still post to it
// (the post is drained with the rest), and a listener of the disposal that
// disposes the display again does not start a second release.
TEST_F(DisplayFixture, DisposalLetsOtherThreadsPostAndIgnoresANestedDispose) {
    std::atomic<int> posted{0};  // 0: still waiting, 1: posted, 2: refused
    int postedBeforeTheListenerReturned = 0;
    bool ran = false;
    std::thread worker;
    int calls = 0;
    auto onDispose = Listener::dgListener([&](Event*) {
        if (calls++ > 0) return;  // a second release would call it again
        display->dispose();
        worker = std::thread([&] {
            try {
                display->asyncExec(Runnable::fromDelegate([&] { ran = true; }));
                posted = 1;
            } catch (const KITException&) {
                posted = 2;
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (posted == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        postedBeforeTheListenerReturned = posted;
    });
    display->addListener(KIT::Dispose, onDispose.get());
    EXPECT_NO_THROW(display->dispose());
    worker.join();
    EXPECT_EQ(postedBeforeTheListenerReturned, 1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(display->isDisposed());
}

TEST_F(DisplayFixture, KeyedDataAndTheRunMessageSwitches) {
    auto a = make<kithelper::Integer>(1), b = make<kithelper::Integer>(2);
    display->setKeyedData("a", a);
    display->setKeyedData("b", b);
    display->setKeyedData("a", nullptr);
    EXPECT_EQ(display->getKeyedData("a").get(), nullptr);
    EXPECT_EQ(display->getKeyedData("b").get(), b.get());
    display->setKeyedData("b", a);  // replaced in place
    EXPECT_EQ(display->getKeyedData("b").get(), a.get());
    display->setKeyedData("missing", nullptr);

    display->setKeyedData(Display::RUN_MESSAGES_IN_IDLE_KEY, make<kithelper::Boolean>(true));
    EXPECT_TRUE(display->runMessagesInIdle);
    display->setKeyedData(Display::RUN_MESSAGES_IN_IDLE_KEY, a);  // not a Boolean: off
    EXPECT_FALSE(display->runMessagesInIdle);
    auto flag = cast<kithelper::Boolean>(display->getKeyedData(Display::RUN_MESSAGES_IN_IDLE_KEY));
    ASSERT_TRUE(flag);
    EXPECT_FALSE(flag->value);

    const Ref<kithelper::Thread> maker = kithelper::Thread::getThis();
    std::thread other([&] {
        EXPECT_EQ(errorCode([&] { display->getData(); }), KIT::ERROR_INVALID_THREAD_ACCESS);
        EXPECT_EQ(Display::getCurrent().get(), nullptr);
        // The default display stays bound to the thread that made it.
        EXPECT_EQ(Display::getDefault().get(), display.get());
        EXPECT_EQ(display->getThread().get(), maker.get());
        EXPECT_NE(display->getThread().get(), kithelper::Thread::getThis().get());
        EXPECT_FALSE(display->isValidThread());
    });
    other.join();
}

TEST_F(DisplayFixture, TheDeviceQueriesCheckTheDisplaysThreadAndRelease) {
    // The queries the display inherits from its device run its own check.
    const std::vector<std::pair<const char*, std::function<void()>>> queries = {
        {"getDepth", [&] { display->getDepth(); }},
        {"getDPI", [&] { display->getDPI(); }},
        {"getFontList", [&] { display->getFontList("", true); }},
        {"getDeviceData", [&] { display->getDeviceData(); }},
    };
    for (const auto& [name, call] : queries) EXPECT_EQ(errorCode(call), kit::ErrorCode{}) << name;
    std::thread other([&] {
        for (const auto& [name, call] : queries)
            EXPECT_EQ(errorCode(call), KIT::ERROR_INVALID_THREAD_ACCESS) << name << " off the display's thread";
    });
    other.join();
    display->dispose();
    for (const auto& [name, call] : queries)
        EXPECT_EQ(errorCode(call), KIT::ERROR_WIDGET_DISPOSED) << name << " after the release";
}

TEST_F(DisplayFixture, FiltersSeeDisplayEventsFirstAndGoAwayWithTheLastOne) {
    std::vector<std::string> log;
    auto filter = Listener::dgListener([&](Event*) { log.push_back("filter"); });
    auto listener = Listener::dgListener([&](Event*) { log.push_back("listener"); });
    display->addListener(KIT::Settings, listener.get());
    display->addFilter(KIT::Settings, filter.get());
    EXPECT_TRUE(display->filters(KIT::Settings));
    display->sendEvent(KIT::Settings, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"filter", "listener"}));
    display->removeFilter(KIT::Settings, filter.get());
    EXPECT_FALSE(display->filters(KIT::Settings));
    EXPECT_THROW(display->addFilter(KIT::Settings, nullptr), kithelper::IllegalArgumentException);
}

TEST_F(DisplayFixture, RemovingAPopupLeavesNoHoleThatHidesLaterOnes) {
    // Only the queue is exercised; the menus are never shown or touched.
    int storage[3];
    auto* a = reinterpret_cast<Menu*>(&storage[0]);
    auto* b = reinterpret_cast<Menu*>(&storage[1]);
    auto* c = reinterpret_cast<Menu*>(&storage[2]);
    display->addPopup(a);
    display->addPopup(b);
    display->addPopup(a);  // held once
    display->addPopup(c);
    display->removePopup(b);
    EXPECT_EQ(display->pendingPopups(), (std::vector<Menu*>{a, c}));
    display->removePopup(a);
    display->removePopup(c);
    EXPECT_TRUE(display->pendingPopups().empty());
}

TEST_F(DisplayFixture, ANullPopupIsNotQueued) {
    display->addPopup(nullptr);
    ASSERT_TRUE(display->pendingPopups().empty());
    EXPECT_FALSE(display->runPopups());
}

TEST_F(DisplayFixture, DeferredEventsReachLiveWidgetsInOrder) {
    Ref<TestControl> c = TestControl::open(display.get());
    std::vector<int> got;
    auto listener = Listener::dgListener([&](Event* e) {
        got.push_back(e->detail);
        if (e->detail == 1) {
            // Posted while delivering: delivered in the same run, last.
            auto later = make<Event>();
            later->type = KIT::Selection;
            later->widget = c.get();
            later->detail = 3;
            display->postEvent(later);
        }
    });
    c->addListener(KIT::Selection, listener.get());
    for (int detail : {1, 2}) {
        auto e = make<Event>();
        e->type = KIT::Selection;
        e->widget = c.get();
        e->detail = detail;
        display->postEvent(e);
    }
    display->runDeferredEvents();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(display->eventQueueSize(), 0);
    c->close();

    // An event whose widget went away before the loop reached it is dropped.
    Ref<Shell> shell = Shell::create(display.get());
    int delivered = 0;
    auto counter = Listener::dgListener([&](Event*) { delivered++; });
    shell->addListener(KIT::Selection, counter.get());
    auto e = make<Event>();
    e->type = KIT::Selection;
    e->widget = shell.get();
    display->postEvent(e);
    shell->dispose();
    display->runDeferredEvents();
    EXPECT_EQ(delivered, 0);
}

TEST_F(DisplayFixture, AKeyHookOnAForeignThreadHandsKeysToTheDisplaysThread) {
    Ref<TestControl> c = TestControl::open(display.get());
    MSG foreign{};
    std::atomic<DWORD> foreignThread{0};
    std::atomic<bool> hooked{false};
    std::thread embedded([&] {
        foreignThread = GetCurrentThreadId();
        while (!hooked) std::this_thread::yield();
        foreign.hwnd = c->getHandle();
        foreign.message = WM_KEYDOWN;
        foreign.wParam = 'A';
        // The hook's view of a key message being removed from the queue.
        Display::getMsgCallback(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&foreign));
    });
    while (!foreignThread) std::this_thread::yield();
    display->hookEmbedded(foreignThread);
    hooked = true;
    embedded.join();
    // The foreign window does not see the key; the control does, on this thread.
    EXPECT_EQ(foreign.message, static_cast<UINT>(WM_NULL));
    pumpUntil([&] { return !c->seen.empty(); });
    EXPECT_EQ(c->seen, std::vector<UINT>{WM_KEYDOWN});
    c->close();
}

TEST_F(DisplayFixture, DisposeClosesTheShellsInOrderBeforeTheDisposeRunnables) {
    std::vector<std::string> log;
    std::vector<HWND> handles;
    std::vector<Ref<Object>> listeners;
    for (std::string name : {"first", "second", "third"}) {
        Ref<Shell> shell = Shell::create(display.get());
        handles.push_back(shell->getHandle());
        listeners.push_back(Listener::dgListener([&log, name](Event*) { log.push_back(name); }));
        shell->addListener(KIT::Dispose, dynamic_cast<Listener*>(listeners.back().get()));
    }
    ASSERT_EQ(display->getShells().size(), 3u);
    display->disposeExec(Runnable::fromDelegate([&] { log.push_back("dispose runnable"); }));
    display->dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "dispose runnable"}));
    for (HWND h : handles) EXPECT_FALSE(IsWindow(h));
}

TEST_F(DisplayFixture, DisposeHoldsEachShellWhileClosingTheOthers) {
    // Owned shells that nobody but the control table holds: disposing their
    // owner releases them while the display is still walking its list.
    std::vector<HWND> handles;
    {
        Ref<Shell> owner = Shell::create(display.get());
        handles.push_back(owner->getHandle());
        for (int i = 0; i < 3; i++) handles.push_back(Shell::create(owner.get(), KIT::DIALOG_TRIM)->getHandle());
    }
    ASSERT_EQ(display->getShells().size(), 4u);
    display->dispose();
    for (HWND h : handles) EXPECT_FALSE(IsWindow(h));
}

TEST_F(DisplayFixture, DisplaysOnOtherThreadsComeAndGoWithTheirThreads) {
    for (int round = 0; round < 5; ++round) {
        bool ranOnItsThread = false;
        std::thread worker([&] {
            Ref<Display> own = Display::newDisplay();
            Ref<Shell> shell = Shell::create(own.get());
            ranOnItsThread = Display::getCurrent().get() == own.get();
            own->asyncExec(Runnable::fromDelegate([] {}));
            while (own->readAndDispatch()) {
            }
            own->dispose();
            EXPECT_TRUE(shell->isDisposed());
        });
        worker.join();
        EXPECT_TRUE(ranOnItsThread);
    }
    // This thread's display is untouched by the others.
    EXPECT_EQ(Display::getCurrent().get(), display.get());
}

// A display made on a thread the runtime did not start is the first to ask
// for that thread's Thread object; released, it lets the object go rather
// than leave it to the process (one object for every such display made).
// A thread that had its object before the display keeps it.
TEST_F(DisplayFixture, AReleasedDisplayLetsGoOfTheThreadObjectItMade) {
    kithelper::WeakRef<kithelper::Thread> madeForIt;
    kithelper::Ref<kithelper::Thread> had;
    bool keptOwn = false;
    std::thread([&] {
        Ref<Display> own = Display::newDisplay();
        madeForIt = kithelper::WeakRef<kithelper::Thread>(own->getThread());
        own->dispose();
    }).join();
    std::thread([&] {
        had = kithelper::Thread::getThis();
        Ref<Display> own = Display::newDisplay();
        own->dispose();
        keptOwn = kithelper::Thread::getThis().get() == had.get();
    }).join();
    EXPECT_FALSE(madeForIt.lock()) << "the thread's object outlived the display that made it";
    EXPECT_TRUE(keptOwn);
    EXPECT_EQ(Display::getCurrent().get(), display.get());
}

TEST_F(DisplayFixture, HiddenListColumnsAreNotAskedForTheirText) {
    Ref<TestControl> c = TestControl::open(display.get());
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = c->getHandle();
    info.hdr.code = LVN_GETDISPINFOW;
    {
        const Display::ShownColumnsScope redraw(display.get(), c->getHandle(), {true, false});
        info.item.iSubItem = 1;  // hidden: answered by the display
        EXPECT_EQ(SendMessageW(c->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_TRUE(c->seen.empty());
        info.item.iSubItem = 0;  // visible: reaches the control
        EXPECT_EQ(SendMessageW(c->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), 1);
    }
    info.item.iSubItem = 1;  // shortcut off
    SendMessageW(c->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(c->seen.size(), 2u);
    c->close();
}

TEST_F(DisplayFixture, ATimerThatSchedulesItselfRunsAgain) {
    int runs = 0;
    Ref<Runnable> again;
    again = Runnable::fromDelegate([&] {
        if (++runs < 3) display->timerExec(1, again);
    });
    display->timerExec(1, again);
    pumpUntil([&] { return runs == 3; }, 3000);
    EXPECT_EQ(runs, 3);
    again = nullptr;
}

TEST_F(DisplayFixture, TheSystemFontIsTheMessageFontAndScreenContextsCarryIt) {
    Ref<graphics::Font> font = display->getSystemFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(display->getSystemFont().get(), font.get());
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
    LOGFONTW lf{};
    GetObjectW(font->handle, sizeof(lf), &lf);
    EXPECT_STREQ(lf.lfFaceName, metrics.lfMessageFont.lfFaceName);

    auto data = make<graphics::GCData>();
    data->style = KIT::RIGHT_TO_LEFT;
    HDC hdc = display->internalNewGC(data.get());
    ASSERT_TRUE(hdc);
    EXPECT_EQ(data->layout, 1);
    EXPECT_EQ(data->device, display.get());
    EXPECT_EQ(data->font.get(), font.get());
    display->internalDisposeGC(hdc, data.get());
}

TEST_F(DisplayFixture, HitTestFloodIsCountedAndAnyOtherMessageRestartsTheCount) {
    Ref<TestControl> c = TestControl::open(display.get());
    for (int i = 0; i < 1030; i++) SendMessageW(c->getHandle(), WM_NCHITTEST, 0, 0);
    EXPECT_EQ(display->hitCount, 1030);
    SendMessageW(c->getHandle(), WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(display->hitCount, 0);
    c->close();
}

TEST_F(DisplayFixture, TheRegistryReusesFreedEntriesAndTheDefaultIsRemade) {
    // Displays on other threads are not made here: the runtime's thread
    // object and the native guard's slot together crash a std::thread that
    // ends under Wine (reported; see the runtime).
    EXPECT_EQ(Display::getDefault().get(), display.get());
    const int slots = Display::registrySlots();
    EXPECT_GE(slots, 4);
    display->dispose();
    Ref<Display> made = Display::getDefault();  // a new default on this thread
    EXPECT_NE(made.get(), display.get());
    EXPECT_EQ(Display::getCurrent().get(), made.get());
    EXPECT_EQ(Display::registrySlots(), slots);
    made->dispose();
}

TEST_F(DisplayFixture, SettingAndColourChangesStartTheSettingsTimerOfTheHiddenWindow) {
    HWND hidden = display->hwndMessage;
    // KillTimer answers whether the timer was running.
    EXPECT_FALSE(KillTimer(hidden, Display::SETTINGS_ID));
    const bool vistaOrLater = OS::WIN32_VERSION >= OS::makeVersion(6, 0);
    for (WPARAM wParam : {WPARAM(0), WPARAM(1), WPARAM(SPI_SETHIGHCONTRAST), WPARAM(2)}) {
        SendMessageW(hidden, WM_SETTINGCHANGE, wParam, 0);
        EXPECT_EQ(KillTimer(hidden, Display::SETTINGS_ID) != 0, wParam != 2 || vistaOrLater) << wParam;
    }
    SendMessageW(hidden, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    EXPECT_TRUE(KillTimer(hidden, Display::SETTINGS_ID));
    SendMessageW(hidden, WM_TIMER, 0x7FFF, 0);  // an unknown timer id does nothing
}

TEST_F(DisplayFixture, TheIdleAndFilterHooksServeTheQueueOneRunnableAtATime) {
    int ran = 0;
    auto count = [&] { ran++; };
    auto drain = [&](UINT message) {
        MSG m;
        int n = 0;
        while (PeekMessageW(&m, nullptr, message, message, PM_REMOVE)) n++;
        return n;
    };
    display->asyncExec(Runnable::fromDelegate(count));
    display->asyncExec(Runnable::fromDelegate(count));
    drain(WM_NULL);
    // Idle while running in idle is off: only a wake-up.
    display->foregroundIdleProc(HC_ACTION, 0, 0);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(drain(WM_NULL), 1);
    // On, through the hidden window: 0x8006 is posted, and the wake-up too.
    display->setKeyedData(Display::RUN_MESSAGES_IN_IDLE_KEY, kithelper::Boolean::True());
    display->foregroundIdleProc(HC_ACTION, 0, 0);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(drain(Display::MSG_RUNASYNC), 1);
    EXPECT_EQ(drain(WM_NULL), 1);
    // On, directly: one runnable runs in the hook.
    display->setKeyedData(Display::RUN_MESSAGES_IN_MESSAGE_PROC_KEY, kithelper::Boolean::False());
    display->foregroundIdleProc(HC_ACTION, 0, 0);
    EXPECT_EQ(ran, 1);
    drain(WM_NULL);
    // A modal loop's wake-up with nothing else pending runs the next one and wakes again.
    MSG wake{};
    wake.message = WM_NULL;
    display->msgFilterProc(MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(&wake));
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(drain(WM_NULL), 1);
    // Pending input or posted messages keep priority: nothing runs.
    display->asyncExec(Runnable::fromDelegate(count));
    drain(WM_NULL);
    PostMessageW(display->hwndMessage, WM_USER, 0, 0);
    display->msgFilterProc(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&wake));
    EXPECT_EQ(ran, 2);
    drain(WM_USER);
    // An empty queue is never woken for.
    display->runAsyncMessages(true);
    drain(WM_NULL);
    display->foregroundIdleProc(HC_ACTION, 0, 0);
    EXPECT_EQ(drain(WM_NULL), 0);
}

TEST_F(DisplayFixture, MenuItemIdsStartAt108GrowBy64AndAreReused) {
    Ref<Shell> shell = Shell::create(display.get(), KIT::SHELL_TRIM);
    Ref<Menu> menu = Menu::create(shell.get(), KIT::POP_UP);
    std::vector<Ref<MenuItem>> items;
    for (int i = 0; i < 65; i++) items.push_back(MenuItem::create(menu.get(), KIT::PUSH));
    EXPECT_EQ(items.front()->getId(), 108);
    EXPECT_EQ(items.back()->getId(), 172);
    EXPECT_EQ(display->menuItemSlots(), 128);
    const int freed = items[5]->getId();
    items[5]->dispose();
    EXPECT_EQ(display->getMenuItem(freed), nullptr);
    EXPECT_EQ(MenuItem::create(menu.get(), KIT::PUSH)->getId(), freed);
    EXPECT_EQ(display->getMenuItem(107), nullptr);
    EXPECT_EQ(display->getMenuItem(108 + 128), nullptr);
    shell->dispose();
}

TEST_F(DisplayFixture, TheLastShellMadeModalIsTheModalShell) {
    Ref<Shell> a = Shell::create(display.get(), KIT::SHELL_TRIM);
    Ref<Shell> b = Shell::create(display.get(), KIT::SHELL_TRIM);
    display->setModalShell(a.get());
    display->setModalShell(b.get());
    display->setModalShell(a.get());  // already held: stays where it was
    EXPECT_EQ(display->getModalShell(), b.get());
    display->clearModal(a.get());
    EXPECT_EQ(display->getModalShell(), b.get());
    display->clearModal(a.get());  // not held: nothing
    display->clearModal(b.get());
    EXPECT_EQ(display->getModalShell(), nullptr);
    EXPECT_TRUE(display->modalShells.empty());
    a->dispose();
    b->dispose();
}

// Any program on the desktop can find the hidden window and post it the
// private key message: only copies the display made itself are taken (and
// freed), anything else is ignored.
TEST_F(DisplayFixture, KeyMessagesTheDisplayDidNotMakeAreIgnored) {
    Ref<TestControl> c = TestControl::open(display.get());
    MSG forged{};
    forged.hwnd = c->getHandle();
    forged.message = WM_KEYDOWN;
    forged.wParam = 'A';
    SendMessageW(display->hwndMessage, Display::MSG_KEY, 0, 0);
    SendMessageW(display->hwndMessage, Display::MSG_KEY, 0, reinterpret_cast<LPARAM>(&forged));
    PostMessageW(display->hwndMessage, Display::MSG_KEY, 0, reinterpret_cast<LPARAM>(&forged));
    pumpFor(50);
    EXPECT_TRUE(c->seen.empty());
    c->close();
}
