// One queued runnable of the synchronizer, with the mutex and condition a
// thread that runs it and waits (syncExec) sleeps on until it has run.
#pragma once

#include <condition_variable>
#include <mutex>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Object.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/Thread.h"

namespace kit::widgets {

class RunnableLock : public Object {
public:
    explicit RunnableLock(Ref<kithelper::Runnable> runnable) : runnable(std::move(runnable)) {}

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    [[nodiscard]] bool tryLock() { return mutex_.try_lock(); }
    std::mutex& mutex() { return mutex_; }

    // The runnable has run, or it failed, or the queue was torn down.
    bool done() const { return !runnable || throwable || abandoned; }
    // Runs the runnable; it stays set when it throws.
    void run();
    void notifyAll() { condition_.notify_all(); }
    // Waits for notifyAll; `held` must hold this lock's mutex.
    void waitDone(std::unique_lock<std::mutex>& held) { condition_.wait(held); }

    Ref<kithelper::Runnable> runnable;
    Ref<kithelper::Thread> thread;  // the waiting thread of a syncExec; null for a post
    Ref<kithelper::Exception> throwable;  // what the runnable threw
    // The display went away before the runnable ran: the waiter fails instead
    // of waiting for a thread that will never run it.
    bool abandoned = false;

private:
    std::mutex mutex_;
    std::condition_variable condition_;
};

}  // namespace kit::widgets
