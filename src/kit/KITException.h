// A toolkit failure the application can recover from (a disposed widget, a
// call from the wrong thread, an unreadable image, ...). Raised through
// KIT::error with one of KIT's error codes; KITError is its unrecoverable
// sibling, and neither is the other.
#pragma once

#include <source_location>

#include "kit/CodedException.h"
#include "kit/kithelper/Exception.h"

namespace kit {

class KITException : public detail::CodedException<kithelper::Exception, KITException> {
public:
    using CodedException::CodedException;
    // Declared here so that the source location is the caller's.
    explicit KITException(std::source_location loc = std::source_location::current()) : CodedException(loc) {}

    static constexpr const char* kCauseHeader = "*** Stack trace of contained exception ***";
};

}  // namespace kit
