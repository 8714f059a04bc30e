#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ChildProcess.h"
#include "kit/kithelper/Thread.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;

TEST(Thread, JoinRethrowsTheBodysException) {
    auto t = make<Thread>([] { throw IllegalStateException("worker failed"); });
    t->start();
    for (int round = 0; round < 2; ++round) {  // on every join
        try {
            t->join();
            FAIL();
        } catch (const IllegalStateException& e) {
            EXPECT_EQ(e.msg, "worker failed");
        }
    }
    EXPECT_FALSE(t->isRunning());
}

TEST(Thread, RunsOnceAndRefusesASecondStart) {
    std::atomic<int> runs = 0;
    auto t = make<Thread>([&] { ++runs; });
    t->join();  // not started: returns at once
    t->start();
    EXPECT_THROW(t->start(), IllegalStateException);
    t->join();
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(t->setDaemon(true), IllegalStateException);
}

TEST(Thread, EachThreadHasOneThreadObject) {
    Ref<Thread> main1 = Thread::getThis(), main2 = Thread::getThis();
    EXPECT_EQ(main1.get(), main2.get());
    EXPECT_TRUE(main1->isRunning());
    Ref<Thread> seen;
    auto t = make<Thread>([&] { seen = Thread::getThis(); });
    t->start();
    t->join();
    EXPECT_EQ(seen.get(), t.get());
    EXPECT_THROW(main1->join(), IllegalStateException);  // would wait for itself
}

// A thread the runtime did not start keeps its Thread object until its
// adopter ends the adoption; then the object goes with its last reference.
TEST(Thread, AnAdoptionEndsWhenItsAdopterEndsIt) {
    WeakRef<Thread> first;
    bool hadBefore = true, hadAfter = true, sameBeforeEnd = false, newAfterEnd = false;
    std::thread([&] {
        hadBefore = Thread::hasThis();
        Ref<Thread> a = Thread::getThis();
        sameBeforeEnd = Thread::getThis().get() == a.get();
        first = WeakRef<Thread>(a.get());
        Thread::endAdoption(nullptr);  // nothing
        Thread::endAdoption(Thread::getThis().get());
        hadAfter = Thread::hasThis();
        Ref<Thread> b = Thread::getThis();
        newAfterEnd = b.get() != a.get();
        Thread::endAdoption(b.get());
    }).join();
    EXPECT_FALSE(hadBefore);
    EXPECT_TRUE(sameBeforeEnd);
    EXPECT_FALSE(hadAfter);
    EXPECT_TRUE(newAfterEnd);
    EXPECT_FALSE(first.lock()) << "the ended adoption still holds the thread's object";
}

// Ending an adoption leaves alone a thread the runtime started and another
// thread's object.
TEST(Thread, EndingAnAdoptionLeavesOtherThreadsAlone) {
    Ref<Thread> main = Thread::getThis();
    bool keptOwn = false;
    auto t = make<Thread>([&] {
        Thread::endAdoption(main.get());  // not this thread's
        Ref<Thread> self = Thread::getThis();
        Thread::endAdoption(self.get());  // started by the runtime
        keptOwn = Thread::hasThis() && Thread::getThis().get() == self.get();
    });
    t->start();
    t->join();
    EXPECT_TRUE(keptOwn);
    EXPECT_EQ(Thread::getThis().get(), main.get());
}

TEST(Thread, NamePriorityDaemon) {
    auto t = make<Thread>([] {});
    t->setName("w");
    t->setDaemon(true);
    t->setPriority(-15);
    EXPECT_EQ(t->getName(), "w");
    EXPECT_TRUE(t->isDaemon());
    EXPECT_EQ(t->getPriority(), -15);
    EXPECT_THROW(t->setPriority(16), IllegalArgumentException);
}

TEST(Thread, JoinAllWaitsForNonDaemonThreadsOnly) {
    std::atomic<bool> release = false, finished = false;
    auto worker = make<Thread>([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    auto daemon = make<Thread>([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    daemon->setDaemon(true);
    daemon->start();
    worker->start();
    Thread::joinAllNonDaemon();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(daemon->isRunning());
    release = true;
    daemon->join();
}

// Bodies that end at once, started back to back: each thread may end before
// start has handed it off, which once corrupted the runtime's bookkeeping
// under Wine (a later start ran on freed memory, or a join never woke). On
// one processor a new thread more often runs to its end before its starter
// moves on, which makes that order far likelier; it still depends on the
// scheduler, so a run without a failure proves less than one with.
TEST(Thread, ShortLivedThreadsStartedBackToBackAllRunOnce) {
#ifdef _WIN32
    struct OneProcessor {
        DWORD_PTR process = 0, system = 0;
        OneProcessor() {
            if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
                SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1));  // lowest one
        }
        ~OneProcessor() {
            if (process) SetProcessAffinityMask(GetCurrentProcess(), process);
        }
    } oneProcessor;
#endif
    constexpr int kRounds = 150, kBurst = 20;
    std::atomic<int> runs = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<Ref<Thread>> burst;
        for (int i = 0; i < kBurst; ++i) {
            burst.push_back(make<Thread>([&] { ++runs; }));
            burst.back()->start();
        }
        for (const Ref<Thread>& t : burst) {
            t->join();
            EXPECT_FALSE(t->isRunning());
        }
        ASSERT_EQ(runs, (round + 1) * kBurst);
    }
}

// A daemon thread is not waited for: its body may end while the program's
// statics are being destroyed, and ending must not touch anything they owned.
TEST(Thread, DaemonEndingDuringExitIsHarmless) {
    ql_test::ChildResult r = ql_test::ChildProcess::run("daemon-outlives-main");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

namespace {

int daemonOutlivesMain() {
    // Made before any thread starts, so it is destroyed after the runtime's
    // statics, and it holds the exit open while the daemon's body ends.
    struct SlowExit {
        ~SlowExit() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
    };
    static SlowExit slowExit;
    auto t = make<Thread>([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    t->setDaemon(true);
    t->start();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return ql_test::ChildProcess::main(argc, argv, {{"daemon-outlives-main", daemonOutlivesMain}});
}
