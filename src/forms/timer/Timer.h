// A timer that raises its tick event at a fixed interval on the thread that
// pumps messages. It uses a window-less system timer; one shared procedure
// finds the Timer of a system timer id in a process-wide table.
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/base/DObject.h"
#include "forms/event/EventArgs.h"
#include "forms/event/HandlerList.h"

namespace forms::timer {

class Timer : public base::DObject {
public:
    Timer() = default;
    ~Timer() override;
    // The timers running in the process: an inspection.
    static size_t runningCount();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Raised with (this timer, EventArgs::empty()) at every tick.
    event::HandlerList<Timer, event::EventArgs> tick;

    // A new interval restarts a running timer, so it counts from now.
    // Zero raises "Invalid timer interval".
    void setInterval(uint32_t milliseconds);
    uint32_t getInterval() const { return interval_; }

    void start();  // "Unable to start timer" when the system refuses one
    void stop();

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return timerId_ != 0; }
    virtual void dispose() { stop(); }
    virtual void onTick(event::EventArgs& args) { tick.raise(this, args); }

    UINT_PTR timerId() const { return timerId_; }

    static void CALLBACK timerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

private:
    uint32_t interval_ = 100;
    UINT_PTR timerId_ = 0;
};

}  // namespace forms::timer
