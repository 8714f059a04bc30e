// The runtime's thread: a body run on a new operating-system thread, with a
// name, a daemon flag, a priority and a join that hands back the body's
// failure.
//
// Every thread has one Thread object, including threads the runtime did not
// start (the first thread among them): Thread::getThis() makes it on first
// use, so two calls on one thread give the same object.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class Thread : public Object {
public:
    // The platform's priority range.
    static constexpr int kMinPriority = -15;
    static constexpr int kMaxPriority = 15;

    explicit Thread(std::function<void()> body);
    ~Thread() override;

    // Runs the body on a new thread. `keepAlive` is held until the body has
    // returned (the owner of the body, when the body points into it).
    // Starting twice raises IllegalStateException.
    void start(Ref<Object> keepAlive = nullptr);

    // Waits until the body has ended; an exception that ended the body is
    // thrown again here (on every join). A thread that never started is
    // joined at once. Joining the calling thread itself raises
    // IllegalStateException rather than waiting forever.
    void join();

    bool isRunning() const;

    bool isDaemon() const;
    // Before start only: IllegalStateException afterwards.
    void setDaemon(bool daemon);

    std::string getName() const;
    void setName(std::string name);

    int getPriority() const;
    // kMinPriority..kMaxPriority, else IllegalArgumentException.
    void setPriority(int priority);

    // The calling thread's Thread object.
    static Ref<Thread> getThis();

    // Whether the calling thread has its Thread object yet (a thread the
    // runtime started always has; another thread from its first getThis).
    static bool hasThis();

    // Ends the process's hold on `thread` when it is the calling thread's
    // object made by getThis for a thread the runtime did not start: it then
    // lives as long as its other references, and the thread's next getThis
    // makes a new one. For an owner whose getThis made the object, when it is
    // done with the thread (a display released on a thread of its own);
    // anything else is left as it is.
    static void endAdoption(Thread* thread);

    // Waits for every running thread that is not a daemon, repeatedly, until
    // none is left. Their failures are not rethrown here.
    static void joinAllNonDaemon();

private:
    enum class State { New, Running, Ended };
    struct Adopted {};
    explicit Thread(Adopted);
    void runBody();

    mutable std::mutex lock_;
    std::condition_variable ended_;
    std::function<void()> body_;
    Ref<Object> keepAlive_;
    State state_ = State::New;
    bool daemon_ = false;
    std::string name_;
    int priority_ = 0;
    Ref<Exception> failure_;
};

}  // namespace kit::kithelper
