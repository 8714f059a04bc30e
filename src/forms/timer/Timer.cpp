#include "forms/timer/Timer.h"

#include <unordered_map>

#include "forms/base/FormsException.h"
#include "forms/base/ThreadExceptions.h"
#include "kit/kithelper/NativeGuard.h"

namespace forms::timer {

namespace {
// System timer id -> running Timer. Only the user-interface thread starts,
// stops and ticks timers, so the table takes no lock.
// Never destroyed: a timer that ends while the program's statics are
// destroyed still takes itself off.
std::unordered_map<UINT_PTR, Timer*>& runningTimers() {
    static auto* const table = new std::unordered_map<UINT_PTR, Timer*>;
    return *table;
}
}  // namespace

Timer::~Timer() { stop(); }

size_t Timer::runningCount() { return runningTimers().size(); }

void Timer::setInterval(uint32_t ms) {
    if (ms == 0) throw base::FormsException("Invalid timer interval");
    if (ms == interval_) return;
    interval_ = ms;
    if (timerId_) {
        stop();
        start();
    }
}

void Timer::start() {
    if (timerId_) return;
    UINT_PTR id = SetTimer(nullptr, 0, interval_, &Timer::timerProc);
    if (!id) throw base::FormsException("Unable to start timer");
    timerId_ = id;
    runningTimers()[id] = this;
}

void Timer::stop() {
    if (!timerId_) return;
    runningTimers().erase(timerId_);
    KillTimer(nullptr, timerId_);
    timerId_ = 0;
}

void Timer::setEnabled(bool enabled) {
    if (enabled)
        start();
    else
        stop();
}

void CALLBACK Timer::timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    // A tick of a timer stopped after its WM_TIMER was queued finds no entry.
    kit::kithelper::NativeGuard::run([&] {
        auto& table = runningTimers();
        auto it = table.find(id);
        if (it == table.end()) return;
        Timer* t = it->second;
        // A handler may drop the last reference to a shared timer.
        kit::Ref<Timer> keep = t->refCount() ? kit::Ref<Timer>(t) : nullptr;
        try {
            t->onTick(event::EventArgs::empty());
        } catch (...) {
            base::ThreadExceptions::handle(kit::kithelper::captureException(std::current_exception()));
        }
    });
}

}  // namespace forms::timer
