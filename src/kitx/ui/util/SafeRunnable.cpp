#include "kitx/ui/util/SafeRunnable.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include "kit/kithelper/Exception.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/util/ConsoleLog.h"
#include "kitx/ui/util/Policy.h"

namespace kitx::ui::util {

using kit::kithelper::Exception;
using kit::kithelper::make;
using kitx::core::runtime::ISafeRunnable;
using kitx::core::runtime::Status;

namespace {

// The code 4 of the framework's own failures.
constexpr int INTERNAL_ERROR = 4;
// The error severity (IStatus::ERROR; the name clashes with a system macro).
constexpr int ERROR_SEVERITY = 4;
// The framework message table's text for "SafeRunnable.errorMessage"; the
// table lives above this library.
constexpr const char* ERROR_MESSAGE = "An error has occurred. See error log for more details.";

class DefaultRunner : public ISafeRunnableRunner {
public:
    void run(ISafeRunnable& code) override {
        Ref<Exception> failure;
        bool cancelled = false;
        try {
            code.run();
            return;
        } catch (const kitx::core::runtime::OperationCanceledException& e) {
            failure = e.clone();
            cancelled = true;
        } catch (...) {
            failure = kit::kithelper::captureException(std::current_exception());
        }
        if (!cancelled) {
            try {
                Policy::getLog()->log(
                    Status(ERROR_SEVERITY, Policy::KITX, INTERNAL_ERROR, "Exception occurred", failure));
            } catch (...) {
                writeException(*failure);
                std::fflush(stdout);
            }
        }
        code.handleException(*failure);
    }
};

// A function run as a safe runnable.
class FunctionRunnable : public SafeRunnable {
public:
    FunctionRunnable(const std::string& message, const std::function<void()>& code)
        : SafeRunnable(message), code_(code) {}
    void run() override { code_(); }

private:
    const std::function<void()>& code_;  // borrowed: lives through the call that runs it
};

struct RunnerSlot {
    std::mutex lock;
    Ref<ISafeRunnableRunner> runner;
};

RunnerSlot& slot() {
    static RunnerSlot s;
    return s;
}

}  // namespace

void SafeRunnable::handleException(const Exception& exception) {
    if (!message_) message_ = ERROR_MESSAGE;
    auto status = make<Status>(ERROR_SEVERITY, Policy::KITX, *message_, exception.clone());
    Policy::getStatusHandler()->show(status, ERROR_MESSAGE);
}

void SafeRunnable::run(ISafeRunnable& code) { getRunner()->run(code); }

void SafeRunnable::run(const std::string& message, const std::function<void()>& code) {
    FunctionRunnable runnable(message, code);
    run(runnable);
}

Ref<ISafeRunnableRunner> SafeRunnable::getRunner() {
    std::lock_guard<std::mutex> guard(slot().lock);
    if (!slot().runner) slot().runner = createDefaultRunner();
    return slot().runner;
}

void SafeRunnable::setRunner(Ref<ISafeRunnableRunner> runner) {
    std::lock_guard<std::mutex> guard(slot().lock);
    std::swap(slot().runner, runner);  // the old one goes after the lock: its destructor may ask for the runner
}

Ref<ISafeRunnableRunner> SafeRunnable::createDefaultRunner() { return make<DefaultRunner>(); }

}  // namespace kitx::ui::util
