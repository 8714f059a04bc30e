#include "kitx/kitxhelper/JThread.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/utils.h"

namespace kitx::kitxhelper {

using kit::kithelper::Thread;

namespace {
thread_local JThread* tlsWrapper = nullptr;
}

// The body points at this wrapper; start hands the thread a reference to
// the wrapper for as long as the body runs.
JThread::JThread() : thread(kit::make<Thread>([this] { runBody(); })) {}

void JThread::runBody() {
    kit::kithelper::FlagScope slot(tlsWrapper, this, kit::kithelper::atExit, nullptr);
    if (runnable)
        runnable->run();
    else
        run();
}

Ref<JThread> JThread::getCurrent() { return Ref<JThread>(tlsWrapper); }

std::string JThread::toString() const { return "JThread " + thread->getName(); }

void JThread::start() {
    // The running body keeps the wrapper alive through a reference, which
    // must not be the first one: that would free a wrapper nobody owns.
    if (refCount() == 0) throw kit::kithelper::IllegalStateException("JThread.start: make the wrapper with make<>()");
    thread->start(Ref<Object>(this));
}

int JThread::getPriority() const {
    constexpr int lo = Thread::kMinPriority, hi = Thread::kMaxPriority;
    return (thread->getPriority() - lo) * 9 / (hi - lo) + 1;
}

void JThread::setPriority(int priority) {
    constexpr int64_t lo = Thread::kMinPriority, hi = Thread::kMaxPriority;
    // In 64 bits, so any int maps without overflow; the runtime thread
    // refuses what lands outside its range.
    const int64_t base = (int64_t{priority} - 1) * (hi - lo) / 9 + lo;
    thread->setPriority(static_cast<int>(std::clamp<int64_t>(base, INT_MIN, INT_MAX)));
}

bool JThread::isAlive() const { return thread->isRunning(); }
bool JThread::isDaemon() const { return thread->isDaemon(); }
void JThread::join() { thread->join(); }
void JThread::setDaemon(bool daemon) { thread->setDaemon(daemon); }
void JThread::setName(std::string name) { thread->setName(std::move(name)); }
std::string JThread::getName() const { return thread->getName(); }
void JThread::stub() { kit::kithelper::utils::exitNotImplemented(); }

}  // namespace kitx::kitxhelper
