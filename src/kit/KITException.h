// A toolkit failure the application can recover from (a disposed widget, a
// call from the wrong thread, an unreadable image, ...). Raised through
// KIT::error with one of KIT's error codes; KITError is its unrecoverable
// sibling, and neither is the other.
#pragma once

#include <iosfwd>
#include <source_location>
#include <string>

#include "kit/kithelper/Exception.h"

namespace kit {

class KITException : public kithelper::Exception {
public:
    // Code ERROR_UNSPECIFIED with its text.
    explicit KITException(std::source_location loc = std::source_location::current());
    // The code with its fixed text as the message.
    explicit KITException(int code, std::source_location loc = std::source_location::current());
    KITException(int code, std::string message,
                 std::source_location loc = std::source_location::current());

    Ref<kithelper::Exception> clone() const override { return make<KITException>(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }

    // The cause lives in the chained `next` of the root exception.
    Ref<kithelper::Exception> setCause(Ref<kithelper::Exception> cause);
    Ref<kithelper::Exception> getCause() const { return next; }
    Ref<kithelper::Exception> getThrowable() const { return next; }

    // The message, followed by " (", the cause's text form and ")" when there
    // is a cause. The text form (toString) is the message alone.
    std::string getMessage() const;

    // Writes the recorded trace, then the cause's, to standard error.
    void printStackTrace() const;
    void printStackTrace(std::ostream& out) const;

    int code = 1;
};

}  // namespace kit
