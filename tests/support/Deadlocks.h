// Calls that may wait for a lock their own thread holds (a listener, an
// equality or a destructor that calls back into the object that locked):
// run on a thread of their own, so such a wait fails the test by name
// instead of hanging it until its time limit.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "support/TimeScale.h"

namespace qltest {

// Runs `call` on a thread of its own and waits for it; an exception it
// raises reaches the caller. One still running after ten seconds waits for
// a lock it holds itself: that is reported and the program ends, since the
// stuck thread holds locks of objects the test would destroy.
inline void finishes(const char* what, std::function<void()> call) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([call = std::move(call), done] {
        try {
            call();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    }).detach();
    if (finished.wait_for(std::chrono::milliseconds(scaledMs(10000))) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: %s did not finish\n", what);
        std::fflush(stderr);
        std::_Exit(1);
    }
    finished.get();
}

}  // namespace qltest
