#include "kit/kithelper/Thread.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "kit/kithelper/exceptions.h"

namespace kit::kithelper {

namespace {

// The thread object of the calling thread. A plain pointer, so the slot needs
// no destructor (see NativeGuard's slot for why that matters under Wine):
// a started thread's object is held by its body's closure while it runs, and
// an adopted one by the process-long list below.
thread_local Thread* tlsCurrent = nullptr;

// Thread objects made for threads the runtime did not start (the first
// thread, foreign threads). Kept for the life of the process, like the
// threads they describe may be.
std::vector<Ref<Thread>>& adoptedThreads() {
    static auto* v = new std::vector<Ref<Thread>>;
    return *v;
}

// Threads running now, for joinAllNonDaemon. Both live as long as the
// process and are never destroyed: a daemon thread may still be running while
// the program's statics are torn down at exit, and it takes itself out of the
// registry when its body ends.
std::mutex& registryLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<Ref<Thread>>& registry() {
    static auto* v = new std::vector<Ref<Thread>>;
    return *v;
}

}  // namespace

Thread::Thread(std::function<void()> body) : body_(std::move(body)) {}

Thread::Thread(Adopted) : state_(State::Running) {}

Thread::~Thread() = default;

void Thread::start(Ref<Object> keepAlive) {
    // The registry and the running thread keep copies of this hold (qualified:
    // the parameter hides the name).
    const auto alive = kithelper::keepAlive(this);  // the caller may drop its Thread once it is started
    {
        std::lock_guard<std::mutex> g(lock_);
        if (state_ != State::New) throw IllegalStateException("Thread.start: already started");
        state_ = State::Running;
        keepAlive_ = std::move(keepAlive);
    }
    {
        std::lock_guard<std::mutex> g(registryLock());
        registry().push_back(alive);
    }
    try {
        // Detached: the Thread object, not the std::thread, is what callers
        // join; the new thread holds a reference to it while it runs. The
        // new thread waits for `lock_` before its body, so it cannot end
        // before it is detached: with mingw-w64's threads under Wine, a
        // thread that ended first had its bookkeeping freed twice, and a
        // later thread then started on freed memory or a wait never woke.
        std::lock_guard<std::mutex> gate(lock_);
        std::thread([alive] { alive->runBody(); }).detach();
    } catch (const std::system_error& e) {
        {
            std::lock_guard<std::mutex> g(registryLock());
            auto& r = registry();
            r.erase(std::find(r.begin(), r.end(), alive));
        }
        std::lock_guard<std::mutex> g(lock_);
        state_ = State::New;
        keepAlive_ = nullptr;
        throw IllegalStateException(std::string("Thread.start: ") + e.what());
    }
}

void Thread::runBody() {
    { std::lock_guard<std::mutex> untilDetached(lock_); }  // see start
    tlsCurrent = this;
    Ref<Exception> failure;
    try {
        body_();
    } catch (...) {
        failure = captureException(std::current_exception());
    }
    Ref<Object> keepAlive;
    std::function<void()> body;
    {
        std::lock_guard<std::mutex> g(lock_);
        failure_ = std::move(failure);
        state_ = State::Ended;
        keepAlive = std::move(keepAlive_);
        body = std::move(body_);  // whatever the body holds goes with it
    }
    ended_.notify_all();
    {
        std::lock_guard<std::mutex> g(registryLock());
        auto& r = registry();
        auto it = std::find(r.begin(), r.end(), Ref<Thread>(this));
        if (it != r.end()) r.erase(it);
    }
}

void Thread::join() {
    if (tlsCurrent == this) throw IllegalStateException("Thread.join: a thread cannot join itself");
    Ref<Exception> failure;
    {
        std::unique_lock<std::mutex> g(lock_);
        if (state_ == State::New) return;
        ended_.wait(g, [this] { return state_ == State::Ended; });
        failure = failure_;
    }
    if (failure) failure->rethrow();
}

bool Thread::isRunning() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_ == State::Running;
}

bool Thread::isDaemon() const {
    std::lock_guard<std::mutex> g(lock_);
    return daemon_;
}

void Thread::setDaemon(bool daemon) {
    std::lock_guard<std::mutex> g(lock_);
    if (state_ != State::New) throw IllegalStateException("Thread.setDaemon: already started");
    daemon_ = daemon;
}

std::string Thread::getName() const {
    std::lock_guard<std::mutex> g(lock_);
    return name_;
}

void Thread::setName(std::string name) {
    std::lock_guard<std::mutex> g(lock_);
    name_ = std::move(name);
}

int Thread::getPriority() const {
    std::lock_guard<std::mutex> g(lock_);
    return priority_;
}

void Thread::setPriority(int priority) {
    if (priority < kMinPriority || priority > kMaxPriority)
        throw IllegalArgumentException("Thread.setPriority: priority out of range");
    std::lock_guard<std::mutex> g(lock_);
    priority_ = priority;
}

Ref<Thread> Thread::getThis() {
    if (!tlsCurrent) {
        Ref<Thread> adopted(new Thread(Adopted{}));
        std::lock_guard<std::mutex> g(registryLock());
        adoptedThreads().push_back(adopted);
        tlsCurrent = adopted.get();
    }
    return Ref<Thread>(tlsCurrent);
}

bool Thread::hasThis() { return tlsCurrent != nullptr; }

void Thread::endAdoption(Thread* thread) {
    if (!thread || tlsCurrent != thread) return;
    Ref<Thread> held;  // released after the lock
    {
        std::lock_guard<std::mutex> g(registryLock());
        auto& adopted = adoptedThreads();
        auto it = std::find(adopted.begin(), adopted.end(), Ref<Thread>(thread));
        if (it == adopted.end()) return;  // started by the runtime
        held = std::move(*it);
        adopted.erase(it);
    }
    tlsCurrent = nullptr;
}

void Thread::joinAllNonDaemon() {
    for (;;) {
        std::vector<Ref<Thread>> waiting;
        {
            std::lock_guard<std::mutex> g(registryLock());
            for (const Ref<Thread>& t : registry())
                if (!t->isDaemon() && t.get() != tlsCurrent) waiting.push_back(t);
        }
        if (waiting.empty()) return;
        for (const Ref<Thread>& t : waiting) {
            try {
                t->join();
            } catch (...) {
                // Its joiner, if any, sees the failure; here we only wait.
            }
        }
    }
}

}  // namespace kit::kithelper
