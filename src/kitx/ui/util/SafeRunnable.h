// Runs application callbacks so that one failure is reported and the caller
// goes on (the other listeners of an event are still told).
#pragma once

#include <functional>
#include <string>

namespace kitx::ui::util {

class SafeRunnable {
public:
    // Runs code. An exception it throws does not propagate: it is written to
    // standard output as the framework's console log writes a status ("Exception
    // occurred", then the exception's class, place and message, then its trace
    // lines), followed by the given message.
    static void run(const std::string& message, const std::function<void()>& code);
};

}  // namespace kitx::ui::util
