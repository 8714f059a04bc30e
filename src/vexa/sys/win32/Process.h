// The timed wait that keeps the thread's windows responsive.
#pragma once

#include <cstdint>
#include <functional>

namespace vexa::sys::win32 {

class Process {
public:
    // Dispatches the thread's window messages for `milliseconds`: true when
    // the time ran out, false when the thread's quit message arrived. Must
    // run on a thread with a message queue; any window procedure of the
    // thread may run inside it.
    static bool waitPumpingMessages(int32_t milliseconds);
    // The same wait, ended as soon as `done` answers true (asked before the
    // wait and after each dispatched message); it then also answers true.
    static bool waitPumpingMessages(int32_t milliseconds, const std::function<bool()>& done);
};

}  // namespace vexa::sys::win32
