// Threads that touch more than one piece of the runtime's per-thread state
// (the current thread object, the parked-exception slot) must end cleanly.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/Thread.h"

using namespace kit::kithelper;

// Twenty rounds of four threads each. Every thread creates its current Thread object, then parks
// an exception and rethrows it, so each thread ends holding both kinds of per-thread state.
TEST(ThreadLocalState, ThreadsUsingSeveralSlotsEndCleanly) {
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([] {
                Ref<Thread> self = Thread::getThis();
                EXPECT_TRUE(self);
                EXPECT_FALSE(NativeGuard::hasPending());
                // run catches the thrown Exception and keeps it as pending instead of letting it
                // leave the lambda, as the next check shows.
                NativeGuard::run([] { throw Exception("parked"); });
                EXPECT_TRUE(NativeGuard::hasPending());
                EXPECT_THROW(NativeGuard::rethrowPending(), Exception);
            });
        }
        for (auto& t : threads) t.join();
    }
}

TEST(ThreadLocalState, StartedThreadSeesItselfAsCurrent) {
    Ref<Thread> seen;
    Ref<Thread> t = make<Thread>([&] {
        seen = Thread::getThis();
        NativeGuard::run([] { throw Exception("parked"); });
        EXPECT_THROW(NativeGuard::rethrowPending(), Exception);
    });
    t->start();
    t->join();
    // Inside a thread started through Thread::start, getThis returns that same object, not a fresh
    // one.
    EXPECT_EQ(seen.get(), t.get());
}
