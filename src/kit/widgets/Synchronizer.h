// The queue through which other threads hand work to a display's thread.
//
// asyncExec posts a runnable and returns; syncExec posts it and waits until
// the display's thread has run it, rethrowing its failure as error 46 with
// the failure as the cause. The display's loop runs the queue when it is idle
// (runAsyncMessages), oldest first. Only the step from an empty to a
// non-empty queue wakes the display's thread, so a burst of posts costs one
// wake-up.
//
// Locks, always in this order: the device class monitor (taken by the
// display's entry points and by syncExec's first step), then messageLock_
// (queue and count only, never while a runnable runs). A RunnableLock's own
// mutex is held by the display's thread while its runnable runs and by the
// waiting thread between its checks.
#pragma once

#include <mutex>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/Thread.h"
#include "kit/widgets/RunnableLock.h"

namespace kit::widgets {

class Display;

class Synchronizer : public Object {
public:
    static constexpr int GROW_SIZE = 4;
    // An emptied queue array longer than this is dropped, its memory with it;
    // one up to this long is kept for the next posts.
    static constexpr int MESSAGE_LIMIT = 64;

    explicit Synchronizer(Display* display) : display_(display) {}

    // Error 45 once released.
    virtual void addLast(Ref<RunnableLock> lock);
    // A null runnable only wakes the display's thread; error 45 once released.
    virtual void asyncExec(Ref<kithelper::Runnable> runnable);
    virtual int getMessageCount();
    // Detaches from the display. Run-and-wait runnables still queued fail
    // with error 45 in their waiting threads; posted ones are dropped. The
    // count stays; nothing more is taken from or added to the queue.
    virtual void releaseSynchronizer();
    virtual Ref<RunnableLock> removeFirst();
    virtual bool runAsyncMessage() { return runAsyncMessages(false); }
    // Runs the oldest runnable, or all of them; true when one ran. A runnable
    // that throws ends the run with error 46 (its failure as the cause).
    virtual bool runAsyncMessages(bool all);
    virtual void syncExec(Ref<kithelper::Runnable> runnable);

    // The thread waiting for the run-and-wait runnable running now, or null.
    Ref<kithelper::Thread> getSyncThread();
    // Length of the queue array (0 when there is none).
    int capacity();

private:
    Display* display_;  // non-owning: the display owns its synchronizer
    std::mutex messageLock_;
    std::vector<Ref<RunnableLock>> messages_;  // oldest first; size is the capacity
    int messageCount_ = 0;
    Ref<kithelper::Thread> syncThread_;
    bool released_ = false;
};

}  // namespace kit::widgets
