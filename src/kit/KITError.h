// A toolkit failure the application cannot recover from (no more handles, a
// native call that failed, an unknown error code). The same shape as
// KITException, but it derives from the runtime's PlatformException, so a
// handler for KITException does not catch it, nor the reverse.
#pragma once

#include <source_location>

#include "kit/CodedException.h"
#include "kit/kithelper/exceptions.h"

namespace kit {

class KITError : public detail::CodedException<kithelper::PlatformException, KITError> {
public:
    using CodedException::CodedException;
    // Declared here so that the source location is the caller's.
    explicit KITError(std::source_location loc = std::source_location::current()) : CodedException(loc) {}

    static constexpr const char* kCauseHeader = "*** Stack trace of contained error ***";
};

}  // namespace kit
