// Runs application callbacks so that one failure is reported and the caller
// goes on (the other listeners of an event are still told).
#pragma once

#include <functional>
#include <string>

namespace kitx::ui::util {

class SafeRunnable {
public:
    // Runs code; an exception it throws is reported on standard error with
    // the given message and the exception's text, and not propagated.
    static void run(const std::string& message, const std::function<void()>& code);
};

}  // namespace kitx::ui::util
