#include "kit/widgets/Synchronizer.h"

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/graphics/Device.h"
#include "kit/widgets/Display.h"

namespace kit::widgets {

using kithelper::Runnable;
using kithelper::Thread;

void RunnableLock::run() {
    if (runnable) runnable->run();
    runnable = nullptr;
}

void Synchronizer::addLast(Ref<RunnableLock> lock) {
    bool wake = false;
    Display* display = nullptr;
    {
        std::lock_guard<std::mutex> g(messageLock_);
        // The released queue keeps its count but has no array to hold more.
        if (released_) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
        if (messages_.empty()) messages_.resize(GROW_SIZE);
        if (messageCount_ == static_cast<int>(messages_.size())) messages_.resize(messages_.size() + GROW_SIZE);
        messages_[static_cast<size_t>(messageCount_++)] = std::move(lock);
        wake = messageCount_ == 1;
        display = display_;
    }
    if (wake && display) display->wakeThread();
}

void Synchronizer::asyncExec(Ref<Runnable> runnable) {
    if (!runnable) {
        if (display_) display_->wake();
        return;
    }
    addLast(make<RunnableLock>(std::move(runnable)));
}

int Synchronizer::getMessageCount() {
    std::lock_guard<std::mutex> g(messageLock_);
    return messageCount_;
}

int Synchronizer::capacity() {
    std::lock_guard<std::mutex> g(messageLock_);
    return static_cast<int>(messages_.size());
}

Ref<Thread> Synchronizer::getSyncThread() {
    std::lock_guard<std::mutex> g(messageLock_);
    return syncThread_;
}

void Synchronizer::releaseSynchronizer() {
    // Let go after the locks: a runnable's destructor is the caller's code,
    // which may wait for a thread that needs them.
    std::vector<Ref<RunnableLock>> pending;
    {
        // Under the class monitor, like syncExec's first step: after this no
        // thread can queue a runnable behind the check for a live display.
        std::lock_guard<std::recursive_mutex> cls(graphics::Device::classMonitor());
        std::lock_guard<std::mutex> g(messageLock_);
        pending.assign(messages_.begin(), messages_.begin() + messageCount_);
        std::vector<Ref<RunnableLock>>().swap(messages_);
        display_ = nullptr;
        syncThread_ = nullptr;
        released_ = true;
    }
    // Nobody will run these any more; a thread waiting for one would wait
    // forever.
    for (auto& lock : pending) {
        if (!lock->thread) continue;
        std::lock_guard<std::mutex> held(lock->mutex());
        lock->abandoned = true;
        lock->notifyAll();
    }
}

Ref<RunnableLock> Synchronizer::removeFirst() {
    std::lock_guard<std::mutex> g(messageLock_);
    // A released queue hands out nothing: what it held was dropped.
    if (released_ || messageCount_ == 0) return nullptr;
    Ref<RunnableLock> lock = std::move(messages_[0]);
    messageCount_--;
    for (int i = 0; i < messageCount_; i++)
        messages_[static_cast<size_t>(i)] = std::move(messages_[static_cast<size_t>(i) + 1]);
    messages_[static_cast<size_t>(messageCount_)] = nullptr;
    // Dropped with its memory (clearing alone would keep the capacity for good).
    if (messageCount_ == 0 && static_cast<int>(messages_.size()) > MESSAGE_LIMIT)
        std::vector<Ref<RunnableLock>>().swap(messages_);
    return lock;
}

bool Synchronizer::runAsyncMessages(bool all) {
    // A runnable may dispose the display, which drops its synchronizer.
    const auto alive = keepAlive(this);
    bool ran = false;
    while (Ref<RunnableLock> lock = removeFirst()) {
        ran = true;
        {
            std::lock_guard<std::mutex> held(lock->mutex());
            {
                std::lock_guard<std::mutex> g(messageLock_);
                syncThread_ = lock->thread;
            }
            kithelper::OnExit finish([this, lock = lock.get()] {
                {
                    std::lock_guard<std::mutex> g(messageLock_);
                    syncThread_ = nullptr;
                }
                lock->notifyAll();
            });
            try {
                lock->run();
            } catch (...) {
                lock->throwable = kithelper::captureException(std::current_exception());
                KIT::errorWithCause(KIT::ERROR_FAILED_TO_EXECUTE, lock->throwable.get());
            }
        }
        if (!all) break;
    }
    return ran;
}

void Synchronizer::syncExec(Ref<Runnable> runnable) {
    Ref<RunnableLock> lock;
    bool adopted = false;  // the Thread object of this thread was made for this wait
    {
        std::lock_guard<std::recursive_mutex> cls(graphics::Device::classMonitor());
        if (!display_ || display_->isDisposed()) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
        if (!display_->isValidThread()) {
            if (!runnable) {
                display_->wake();
                return;
            }
            lock = make<RunnableLock>(std::move(runnable));
            adopted = !Thread::hasThis();
            lock->thread = Thread::getThis();
            addLast(lock);
        }
    }
    if (!lock) {
        // On the display's thread: at once, failures pass unchanged.
        if (runnable) runnable->run();
        return;
    }
    std::unique_lock<std::mutex> held(lock->mutex());
    while (!lock->done()) lock->waitDone(held);
    // A thread the runtime did not start, met first here, does not keep its
    // Thread object for good after one wait.
    if (adopted) Thread::endAdoption(lock->thread.get());
    if (lock->throwable) KIT::errorWithCause(KIT::ERROR_FAILED_TO_EXECUTE, lock->throwable.get());
    if (lock->abandoned && lock->runnable) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
}

}  // namespace kit::widgets
