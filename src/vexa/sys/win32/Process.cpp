#include "vexa/sys/win32/Process.h"

#include "forms/application/Application.h"

namespace vexa::sys::win32 {

bool Process::waitPumpingMessages(int32_t milliseconds) { return waitPumpingMessages(milliseconds, nullptr); }

bool Process::waitPumpingMessages(int32_t milliseconds, const std::function<bool()>& done) {
    // A negative wait is no wait: it dispatches what is pending.
    return forms::application::Application::pumpEventsFor(milliseconds < 0 ? 0u : static_cast<uint32_t>(milliseconds),
                                                          done);
}

}  // namespace vexa::sys::win32
