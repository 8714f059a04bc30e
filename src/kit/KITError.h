// A toolkit failure the application cannot recover from (no more handles, a
// native call that failed, an unknown error code). The same shape as
// KITException, but it derives from the runtime's PlatformException, so a
// handler for KITException does not catch it, nor the reverse.
#pragma once

#include <iosfwd>
#include <source_location>
#include <string>

#include "kit/kithelper/exceptions.h"

namespace kit {

class KITError : public kithelper::PlatformException {
public:
    explicit KITError(std::source_location loc = std::source_location::current());
    explicit KITError(int code, std::source_location loc = std::source_location::current());
    KITError(int code, std::string message,
             std::source_location loc = std::source_location::current());

    Ref<kithelper::Exception> clone() const override { return make<KITError>(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }

    Ref<kithelper::Exception> setCause(Ref<kithelper::Exception> cause);
    Ref<kithelper::Exception> getCause() const { return next; }
    Ref<kithelper::Exception> getThrowable() const { return next; }

    std::string getMessage() const;

    void printStackTrace() const;
    void printStackTrace(std::ostream& out) const;

    int code = 1;
};

}  // namespace kit
