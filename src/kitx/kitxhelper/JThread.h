// The framework's thread class. Subclasses override run with their work;
// JThread::getCurrent tells a body which wrapper it runs under.
//
// Priorities are spoken as 1 (lowest) to 10 (highest) and mapped onto the
// runtime thread's range; the two mappings round down, so they do not
// round-trip for every value (5 reads back as 4).
#pragma once

#include <string>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/Thread.h"

namespace kitx::kitxhelper {

using kit::Object;
using kit::Ref;

class JThread : public Object {
public:
    // Makes the runtime thread; it does not start yet. Make wrappers with
    // make<...>(): a running wrapper keeps itself alive through a reference.
    JThread();

    // The wrapper the calling thread is running, or null (the first thread
    // and threads not started by a wrapper).
    static Ref<JThread> getCurrent();

    // "JThread " followed by the name.
    std::string toString() const override;

    virtual void start();
    virtual int getPriority() const;
    virtual void setPriority(int priority);
    virtual bool isAlive() const;
    virtual bool isDaemon() const;
    // Waits for the body; an exception that ended it is thrown again here.
    virtual void join();
    virtual void setDaemon(bool daemon);
    virtual void setName(std::string name);
    virtual std::string getName() const;
    virtual void stub();
    // The work; does nothing here.
    virtual void run() {}
    virtual Ref<kit::kithelper::Thread> getThread() const { return thread; }

protected:
    Ref<kit::kithelper::Thread> thread;
    // When set, run instead of the wrapper's own run.
    Ref<kit::kithelper::Runnable> runnable;

private:
    void runBody();
};

}  // namespace kitx::kitxhelper
