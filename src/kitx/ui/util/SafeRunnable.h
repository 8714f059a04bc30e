// Runs application callbacks so that one failure is reported and the caller
// goes on (the other listeners of an event are still told).
#pragma once

#include <functional>
#include <string>

namespace kitx::ui::util {

class SafeRunnable {
public:
    // Runs code. An exception it throws does not propagate: it is logged
    // through the policy's log ("Exception occurred" with the exception; a
    // cancellation is not logged), then shown with the given message through
    // the policy's status handler. The defaults write both on standard output.
    static void run(const std::string& message, const std::function<void()>& code);
};

}  // namespace kitx::ui::util
