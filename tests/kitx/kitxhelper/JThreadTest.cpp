/*
 * Checks the JThread wrapper around a runtime thread: getCurrent inside and outside a run, an
 * exception from run rethrown by join, the mapping between the 1–10 priority scale and the
 * runtime's priorities, the ownership start needs, name and daemon flags, and a started wrapper
 * that outlives its last outside reference.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kit/kithelper/utils.h"
#include "kitx/kitxhelper/JThread.h"

using namespace kit::kithelper;
using kitx::kitxhelper::JThread;

namespace {

class Worker : public JThread {
public:
    // Records what getCurrent returns while running on the new thread.
    void run() override { seen = JThread::getCurrent().get(); }
    JThread* seen = nullptr;
};

class Failing : public JThread {
public:
    // join is expected to rethrow this on the joining thread, with its message.
    void run() override { throw ParseException("bad input"); }
};

}  // namespace

TEST(JThread, CurrentIsTheWrapperInsideAndNullOutside) {
    // The test's own thread has no wrapper, so getCurrent gives an empty Ref.
    EXPECT_FALSE(JThread::getCurrent());
    auto w = make<Worker>();
    w->start();
    w->join();
    EXPECT_EQ(w->seen, w.get());
    EXPECT_FALSE(w->isAlive());
}

TEST(JThread, JoinRethrowsTheRunsException) {
    auto f = make<Failing>();
    f->start();
    try {
        f->join();
        FAIL();
    } catch (const ParseException& e) {
        EXPECT_EQ(e.msg, "bad input");
    }
}

TEST(JThread, PriorityMappingRoundsDown) {
    auto w = make<Worker>();
    // Priority 5 corresponds to the runtime's 0.
    EXPECT_EQ(w->getPriority(), 5);  // the runtime's 0
    struct Case {
        int set, get, base;
    } cases[] = {{10, 10, 15}, {1, 1, -15}, {5, 4, -2}};
    for (const Case& c : cases) {
        w->setPriority(c.set);
        EXPECT_EQ(w->getThread()->getPriority(), c.base);
        EXPECT_EQ(w->getPriority(), c.get) << c.set;
    }
    // 11 lies above the 1–10 scale and is rejected.
    EXPECT_THROW(w->setPriority(11), IllegalArgumentException);
}

TEST(JThread, AWrapperNobodyOwnsIsNotStarted) {
    Worker onStack;
    // start is refused for a wrapper built on the stack, outside any Ref.
    EXPECT_THROW(onStack.start(), IllegalStateException);
}

TEST(JThread, TextFormNameAndDaemon) {
    auto w = make<Worker>();
    w->setName("worker");
    w->setDaemon(true);
    EXPECT_EQ(w->toString(), "JThread worker");
    EXPECT_EQ(w->getName(), "worker");
    EXPECT_TRUE(w->isDaemon());
}

TEST(JThread, AStartedWrapperKeepsItselfAlive) {
    std::atomic<bool> ran = false;
    struct Job : JThread {
        explicit Job(std::atomic<bool>& r) : ran(r) {}
        void run() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ran = true;
        }
        std::atomic<bool>& ran;
    };
    // Holds only the runtime thread, which is what is joined after the wrapper's last outside Ref
    // is gone.
    Ref<kit::kithelper::Thread> t;
    {
        auto job = make<Job>(ran);
        t = job->getThread();
        job->start();
    }  // the last outside reference goes while it runs
    // ran is true only if the wrapper stayed alive until run finished its sleep.
    t->join();
    EXPECT_TRUE(ran);
}
