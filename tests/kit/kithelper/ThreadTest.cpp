#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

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
