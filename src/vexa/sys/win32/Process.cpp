#include "vexa/sys/win32/Process.h"

#include "forms/application/Application.h"

namespace vexa::sys::win32 {

bool Process::waitPumpingMessages(int32_t milliseconds) {
    // A negative wait is no wait: it dispatches what is pending.
    return forms::application::Application::pumpEventsFor(milliseconds < 0 ? 0u : static_cast<uint32_t>(milliseconds));
}

}  // namespace vexa::sys::win32
