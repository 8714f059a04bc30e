#pragma once

#include "kit/kithelper/exceptions.h"

namespace kitx::core::runtime {

// Raised by an operation that noticed through its monitor that it was cancelled.
class OperationCanceledException : public kit::kithelper::RuntimeException {
    QL_EXCEPTION(OperationCanceledException, RuntimeException)
};

}  // namespace kitx::core::runtime
