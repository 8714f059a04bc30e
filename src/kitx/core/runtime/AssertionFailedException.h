#pragma once

#include "kit/kithelper/exceptions.h"

namespace kitx::core::runtime {

// What the Assert checks raise (other than the isLegal pair).
using kit::kithelper::RuntimeException;

class AssertionFailedException : public RuntimeException {
    QL_EXCEPTION(AssertionFailedException, RuntimeException)
};

}  // namespace kitx::core::runtime
