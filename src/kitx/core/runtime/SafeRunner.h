#pragma once

#include "kitx/core/runtime/ISafeRunnable.h"

namespace kitx::core::runtime {

class SafeRunner {
public:
    SafeRunner() = delete;
    // Runs code; a failure never escapes (unless code's own handleException
    // throws). A null runnable raises AssertionFailedException.
    static void run(ISafeRunnable* code);
    // Prints the failure's chain to standard error unless it is a
    // cancellation, then hands it to the runnable.
    static void handleException(ISafeRunnable* code, const kit::kithelper::Exception& exception);
};

}  // namespace kitx::core::runtime
