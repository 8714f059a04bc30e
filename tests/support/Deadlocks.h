// Calls that may wait for a lock their own thread holds (a listener, an
// equality or a destructor that calls back into the object that locked), or
// that may never end: run on a thread of their own, so such a wait fails the
// test by name instead of hanging it until its time limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "support/TimeScale.h"

namespace qltest {

// Runs `call` on a thread of its own and waits for it; an exception it
// raises reaches the caller. One still running ten seconds after its thread
// began is stuck: `stuck` is printed and the program ends, since the stuck
// thread may hold locks of objects the test would destroy. The ten seconds
// count from the thread's start, not from its making: on a loaded machine a
// new thread may wait a while for a processor.
//
// The thread is joined, never detached: under Wine, mingw-w64's threads
// corrupt their bookkeeping when a thread is detached as it ends (the next
// thread started then never ran), and a joined thread is gone, handle and
// all, when the call returns.
inline void endsOnItsThread(const std::string& stuck, std::function<void()> call) {
    struct Run {
        std::mutex lock;
        std::condition_variable changed;
        bool started = false;
        bool ended = false;
        std::exception_ptr failure;
    };
    auto run = std::make_shared<Run>();
    std::thread thread([call = std::move(call), run] {
        {
            std::lock_guard<std::mutex> g(run->lock);
            run->started = true;
        }
        run->changed.notify_all();
        std::exception_ptr failure;
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> g(run->lock);
        run->failure = failure;
        run->ended = true;
        run->changed.notify_all();
    });
    const auto stop = [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::fflush(nullptr);
        std::_Exit(1);
    };
    std::unique_lock<std::mutex> g(run->lock);
    // Far longer than the starts measured on a machine loaded three times
    // over (a second at most), and shorter than a test entry's time limit: a
    // thread that never starts is named as such.
    if (!run->changed.wait_for(g, std::chrono::milliseconds(scaledMs(30000)), [&] { return run->started; }))
        stop("thread start: the thread that runs the call did not start in 30 s (" + stuck + ")");
    if (!run->changed.wait_for(g, std::chrono::milliseconds(scaledMs(10000)), [&] { return run->ended; })) stop(stuck);
    const std::exception_ptr failure = run->failure;
    g.unlock();
    thread.join();
    if (failure) std::rethrow_exception(failure);
}

// endsOnItsThread for a call that may wait for a lock its own thread holds.
inline void finishes(const char* what, std::function<void()> call) {
    endsOnItsThread(std::string("deadlock: ") + what + " did not finish", std::move(call));
}

}  // namespace qltest
