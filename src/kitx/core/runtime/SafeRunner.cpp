/*
 * Runs a runnable so that anything it throws is captured instead of escaping, and passes the
 * failure to its own handler. Capture happens inside a catch-all and handling after it, so a
 * handler that throws leaves run normally. Cancellations are handed over without a printed trace.
 * CoreException's printStackTrace also lives here: it prints its own place and trace, then a class
 * and status-code line, then the inner exception's place.
 */
#include "kitx/core/runtime/SafeRunner.h"

#include <cstdio>

#include "kit/kithelper/utils.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/core/runtime/CoreException.h"
#include "kitx/core/runtime/OperationCanceledException.h"

namespace kitx::core::runtime {

void SafeRunner::run(ISafeRunnable* code) {
    Assert::isNotNull(code);
    Ref<kit::kithelper::Exception> failure;
    try {
        code->run();
    } catch (...) {
        // catch (...) also takes throws that are not kit Exceptions; captureException turns the
        // current exception into one Exception reference for handling below.
        failure = kit::kithelper::captureException(std::current_exception());
    }
    // Handled outside the catch block, so that the runnable's own handler may throw.
    if (failure) handleException(code, *failure);
}

void SafeRunner::handleException(ISafeRunnable* code, const kit::kithelper::Exception& exception) {
    if (!dynamic_cast<const OperationCanceledException*>(&exception)) {
        kit::kithelper::utils::printStackTrace(&exception);
    }
    code->handleException(exception);
}

namespace {
void printPlace(const kit::kithelper::Exception& e) {
    std::fprintf(stderr, "Exception in File %s(%d): %s\n", e.file.c_str(), e.line, e.msg.c_str());
    for (const auto& line : e.trace) std::fprintf(stderr, "    trc: %s\n", line.c_str());
}
}  // namespace

void CoreException::printStackTrace() const {
    printPlace(*this);
    if (auto inner = getException()) {
        // A CoreException without a status prints code 0 on this line.
        std::fprintf(stderr, "%s[%d]: ", className().c_str(), status ? status->getCode() : 0);
        printPlace(*inner);
    }
}

}  // namespace kitx::core::runtime
