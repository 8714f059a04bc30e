// Runs application callbacks so that one failure is reported and the caller
// goes on (the other listeners of an event are still told). A failure is
// logged through the policy's log and handed to the runnable's
// handleException, which shows it through the policy's status handler.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kitx/core/runtime/ISafeRunnable.h"

namespace kitx::ui::util {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class ISafeRunnableRunner : public virtual Object {
public:
    virtual void run(kitx::core::runtime::ISafeRunnable& code) = 0;
};

class SafeRunnable : public kitx::core::runtime::ISafeRunnable {
public:
    // The message shown with a failure: the framework's general error text
    // unless one is given.
    SafeRunnable() = default;
    explicit SafeRunnable(std::string message) : message_(std::move(message)) {}

    // Shows the failure with this runnable's message through the policy's
    // status handler.
    void handleException(const kit::kithelper::Exception& exception) override;

    // Runs code through the current runner; nothing escapes.
    static void run(kitx::core::runtime::ISafeRunnable& code);
    // Runs a function as a safe runnable with the given message.
    static void run(const std::string& message, const std::function<void()>& code);
    // The runner, the default one made on first use (thread-safe).
    static Ref<ISafeRunnableRunner> getRunner();
    // Null goes back to the default runner.
    static void setRunner(Ref<ISafeRunnableRunner> runner);
    // Calls run; a failure other than a cancellation is logged ("Exception
    // occurred"; when the log itself fails, the exception goes to the
    // console), then every failure goes to the runnable's handleException.
    static Ref<ISafeRunnableRunner> createDefaultRunner();

private:
    std::optional<std::string> message_;
};

}  // namespace kitx::ui::util
