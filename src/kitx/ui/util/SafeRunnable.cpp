#include "kitx/ui/util/SafeRunnable.h"

#include <cstdio>
#include <exception>

#include "kit/kithelper/Exception.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/util/ConsoleLog.h"
#include "kitx/ui/util/Policy.h"

namespace kitx::ui::util {

using kit::kithelper::Exception;
using kit::kithelper::make;
using kitx::core::runtime::Status;

namespace {

// The code 4 of the framework's own failures.
constexpr int INTERNAL_ERROR = 4;
// The error severity (ERROR_SEVERITY; the name clashes with a system macro).
constexpr int ERROR_SEVERITY = 4;

// Logs the failure (a cancellation is not one), then shows it with the
// runnable's message; a failing log falls back to the console.
void report(const std::string& message, const Ref<Exception>& failure, bool cancelled) {
    if (!cancelled) {
        try {
            Policy::getLog()->log(Status(ERROR_SEVERITY, Policy::KITX, INTERNAL_ERROR, "Exception occurred", failure));
        } catch (...) {
            if (failure) writeException(*failure);
        }
    }
    Policy::getStatusHandler()->show(make<Status>(ERROR_SEVERITY, Policy::KITX, message, failure), message);
}

}  // namespace

void SafeRunnable::run(const std::string& message, const std::function<void()>& code) {
    try {
        code();
    } catch (const kitx::core::runtime::OperationCanceledException& e) {
        report(message, e.clone(), true);
    } catch (...) {
        report(message, kit::kithelper::captureException(std::current_exception()), false);
    }
}

}  // namespace kitx::ui::util
