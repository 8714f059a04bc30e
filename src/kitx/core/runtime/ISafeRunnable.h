#pragma once

#include "kit/kithelper/Exception.h"

namespace kitx::core::runtime {

// Client code run by SafeRunner: run does the work, handleException hears of
// its failure.
class ISafeRunnable : public kit::kithelper::Object {
public:
    virtual void handleException(const kit::kithelper::Exception& exception) = 0;
    virtual void run() = 0;
};

}  // namespace kitx::core::runtime
