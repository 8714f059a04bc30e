#pragma once

#include "kitx/core/runtime/RuntimeShim.h"

namespace kitx::core::runtime {

// What the Assert checks raise (other than the isLegal pair).
using shim::RuntimeException;

class AssertionFailedException : public RuntimeException {
    QL_EXCEPTION(AssertionFailedException, RuntimeException)
};

}  // namespace kitx::core::runtime
