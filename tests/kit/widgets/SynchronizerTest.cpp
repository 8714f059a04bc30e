#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/Thread.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Synchronizer.h"
#include "support/Deadlocks.h"
#include "support/KitErrors.h"
#include "support/ProcessTallies.h"

using namespace kit;
using namespace kit::widgets;
using kit::kithelper::Runnable;

namespace {

struct SyncFixture : ::testing::Test {
    void SetUp() override {
        internal::win32::OS::initialize();
        display = Display::newDisplay();
        sync = display->getSynchronizer();
    }
    void TearDown() override { display->dispose(); }
    // Removes the thread's pending wake-ups and counts them.
    static int takeWakes() {
        int wakes = 0;
        MSG m;
        while (PeekMessageW(&m, reinterpret_cast<HWND>(-1), WM_NULL, WM_NULL, PM_REMOVE)) wakes++;
        return wakes;
    }
    Ref<Display> display;
    Ref<Synchronizer> sync;
};

}  // namespace

TEST_F(SyncFixture, TheArrayStaysUpToTheLimitAndIsDroppedBeyondIt) {
    for (int count : {64, 65}) {
        for (int i = 0; i < count; i++) sync->asyncExec(Runnable::fromDelegate([] {}));
        EXPECT_EQ(sync->getMessageCount(), count);
        EXPECT_TRUE(sync->runAsyncMessages(true));
        EXPECT_EQ(sync->getMessageCount(), 0);
        EXPECT_EQ(sync->capacity(), count == 64 ? 64 : 0) << count;
    }
    EXPECT_FALSE(sync->runAsyncMessages(true));
}

// A dropped array gives its memory back: after a burst far beyond the limit
// the heap holds less than with the array the limit keeps.
TEST_F(SyncFixture, ADroppedArrayGivesItsMemoryBack) {
    const auto burst = [&](int count) {
        for (int i = 0; i < count; i++) sync->asyncExec(Runnable::fromDelegate([] {}));
        sync->runAsyncMessages(true);
    };
    burst(Synchronizer::MESSAGE_LIMIT);
    const long long kept = qltest::process_tallies::heapBytesInUse.load();
    burst(4096);
    EXPECT_EQ(sync->capacity(), 0);
    EXPECT_LT(qltest::process_tallies::heapBytesInUse.load(), kept) << "the dropped array's memory is still held";
}

TEST_F(SyncFixture, ANullPostOnlyWakesAndAFailingRunnableStopsTheRun) {
    takeWakes();
    std::thread([&] { display->asyncExec(nullptr); }).join();
    EXPECT_EQ(takeWakes(), 1);
    display->wake();  // the display's own thread is awake already
    EXPECT_EQ(takeWakes(), 0);
    EXPECT_EQ(sync->getMessageCount(), 0);

    std::vector<int> ran;
    sync->asyncExec(Runnable::fromDelegate([&] { ran.push_back(1); }));
    sync->asyncExec(Runnable::fromDelegate([] { throw kithelper::IllegalStateException("bad"); }));
    sync->asyncExec(Runnable::fromDelegate([&] { ran.push_back(3); }));
    try {
        sync->runAsyncMessages(true);
        FAIL() << "no failure";
    } catch (const KITException& e) {
        EXPECT_EQ(e.code, KIT::ERROR_FAILED_TO_EXECUTE);
        ASSERT_TRUE(e.getCause());
        EXPECT_EQ(e.getCause()->toString(), "bad");
    }
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(sync->getMessageCount(), 1);  // the one behind stays queued
    while (display->readAndDispatch()) {
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(SyncFixture, RunAndWaitWithNullFromAnotherThreadReturnsAtOnce) {
    takeWakes();
    std::thread([&] { display->syncExec(nullptr); }).join();
    EXPECT_EQ(takeWakes(), 1);
    EXPECT_EQ(sync->getMessageCount(), 0);
}

TEST_F(SyncFixture, ANewSynchronizerRunsWhatTheOldOneHadQueued) {
    int ran = 0;
    display->asyncExec(Runnable::fromDelegate([&] { ran++; }));
    display->asyncExec(Runnable::fromDelegate([&] { ran++; }));
    auto replacement = make<Synchronizer>(display.get());
    display->setSynchronizer(replacement);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(display->getSynchronizer().get(), replacement.get());
    EXPECT_THROW(display->setSynchronizer(nullptr), kithelper::IllegalArgumentException);
}

TEST_F(SyncFixture, RunMessagesOffKeepsTheQueueAndTheIdleSwitchRunsItFromTheHiddenWindow) {
    int ran = 0;
    display->asyncExec(Runnable::fromDelegate([&] { ran++; }));
    display->runMessages = false;
    while (display->readAndDispatch()) {
    }
    EXPECT_EQ(ran, 0);
    display->runMessages = true;

    // Posted 0x8006 runs one runnable only while running in idle is on.
    SendMessageW(display->hwndMessage, Display::MSG_RUNASYNC, 0, 0);
    EXPECT_EQ(ran, 0);
    display->setKeyedData(Display::RUN_MESSAGES_IN_IDLE_KEY, kithelper::Boolean::True());
    SendMessageW(display->hwndMessage, Display::MSG_RUNASYNC, 0, 0);
    EXPECT_EQ(ran, 1);
}

TEST_F(SyncFixture, SyncThreadIsTheWaitingThreadWhileItsRunnableRuns) {
    std::atomic<bool> done{false};
    Ref<kithelper::Thread> seen;
    Ref<kithelper::Thread> waiter;
    std::thread worker([&] {
        waiter = kithelper::Thread::getThis();
        display->syncExec(Runnable::fromDelegate([&] { seen = display->getSyncThread(); }));
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < end) {
        if (!display->readAndDispatch()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(seen.get(), waiter.get());
    EXPECT_EQ(display->getSyncThread().get(), nullptr);
}

// A thread the runtime did not start that waits in syncExec has a Thread
// object while it waits (getSyncThread); the wait over, the object goes with
// its last reference, so every such thread does not leave one for good.
TEST_F(SyncFixture, AWaiterMetFirstBySyncExecIsNotKeptAfterIt) {
    std::atomic<bool> done{false};
    kithelper::WeakRef<kithelper::Thread> seen;
    std::thread worker([&] {
        display->syncExec(
            Runnable::fromDelegate([&] { seen = kithelper::WeakRef<kithelper::Thread>(display->getSyncThread()); }));
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < end) {
        if (!display->readAndDispatch()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_FALSE(seen.lock()) << "the waiting thread's object outlived its syncExec";
}

// A runnable that disposes the display releases the synchronizer in the
// middle of a run. The display's release runs what is queued unless running
// queued runnables is off; then the release drops them, and the run that
// released the queue must not take them from it afterwards.
TEST_F(SyncFixture, ARunnableThatDisposesTheDisplayEndsTheRun) {
    int behind = 0;
    display->runMessages = false;
    sync->asyncExec(Runnable::fromDelegate([&] { display->dispose(); }));
    sync->asyncExec(Runnable::fromDelegate([&] { behind++; }));
    sync->asyncExec(Runnable::fromDelegate([&] { behind++; }));
    EXPECT_TRUE(sync->runAsyncMessages(true));
    EXPECT_TRUE(display->isDisposed());
    EXPECT_EQ(behind, 0);
    EXPECT_FALSE(sync->runAsyncMessages(true));
    EXPECT_FALSE(sync->runAsyncMessage());
    // The released queue takes nothing more: posts fail as on the display.
    EXPECT_EQ(kit_test::errorCode([&] { sync->asyncExec(Runnable::fromDelegate([&] { behind++; })); }),
              KIT::ERROR_DEVICE_DISPOSED);
    EXPECT_EQ(behind, 0);
}

// The same from the display's loop, with nobody else holding the
// synchronizer: it outlives the run that released it.
namespace {
int runsUnderWay = 0;
bool endedUnderARun = false;
class TrackedSynchronizer : public Synchronizer {
public:
    using Synchronizer::Synchronizer;
    ~TrackedSynchronizer() override { endedUnderARun = endedUnderARun || runsUnderWay > 0; }
    bool runAsyncMessages(bool all) override {
        runsUnderWay++;
        const bool ran = Synchronizer::runAsyncMessages(all);
        runsUnderWay--;
        return ran;
    }
};
}  // namespace

TEST_F(SyncFixture, TheLoopSurvivesARunnableThatDisposesTheDisplay) {
    int behind = 0;
    display->setSynchronizer(make<TrackedSynchronizer>(display.get()));
    sync = nullptr;
    display->asyncExec(Runnable::fromDelegate([&] { display->dispose(); }));
    display->asyncExec(Runnable::fromDelegate([&] { behind++; }));
    for (int step = 0; step < 10 && !display->isDisposed(); step++) display->readAndDispatch();
    EXPECT_TRUE(display->isDisposed());
    EXPECT_EQ(behind, 1);  // run by the display's release
    EXPECT_EQ(runsUnderWay, 0);
    EXPECT_FALSE(endedUnderARun);
}

TEST_F(SyncFixture, RunAndWaitOnTheDisplaysThreadRunsAtOnceAheadOfTheQueue) {
    std::vector<int> order;
    sync->asyncExec(Runnable::fromDelegate([&] { order.push_back(1); }));
    display->syncExec(Runnable::fromDelegate([&] { order.push_back(2); }));
    EXPECT_EQ(order, std::vector<int>{2});
    EXPECT_EQ(sync->getMessageCount(), 1);
    // Its failure reaches the caller as it was raised, not as error 46.
    EXPECT_THROW(display->syncExec(Runnable::fromDelegate([] { throw kithelper::IllegalStateException("own"); })),
                 kithelper::IllegalStateException);
    EXPECT_TRUE(sync->runAsyncMessages(true));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

// A runnable the display's release lets go without running (posted by a
// dispose runnable, after the last run of the queue) is let go after the
// class lock: its destructor may wait for a thread that looks for a display.
TEST(Synchronizer, ARunnableLetGoByTheReleaseRunsNoCodeUnderTheClassLock) {
    struct Waiting : Runnable {
        void run() override {}
        ~Waiting() override {
            std::thread([] { (void)Display::findDisplay(nullptr); }).join();
        }
    };
    qltest::finishes("a display's release letting go of a waiting runnable", [] {
        std::thread([] {
            internal::win32::OS::initialize();
            Ref<Display> d = Display::newDisplay();
            Display* raw = d.get();  // non-owning: the thread holds the display
            d->disposeExec(Runnable::fromDelegate([raw] { raw->asyncExec(kit::kithelper::make<Waiting>()); }));
            d->dispose();
        }).join();
    });
}
