// The forms library's own failures. Every error of the library that carries a
// text is a FormsException with a fixed English message.
#pragma once

#include "kit/kithelper/Exception.h"

namespace forms::base {

using kit::kithelper::Exception;

class FormsException : public Exception {
    QL_EXCEPTION(FormsException, Exception)
};

// A control answered its dialog-code query too often within a second: some
// loop keeps asking. The message loop drops it without showing anything.
class WindowsHungFormsException : public FormsException {
    QL_EXCEPTION(WindowsHungFormsException, FormsException)
};

// Allocation failure in the library's own C-allocated blocks.
class OomException : public kit::Exception {
public:
    OomException(std::source_location loc = std::source_location::current())
        : kit::Exception("Memory allocation failed", nullptr, loc) {}
    kit::Ref<kit::Exception> clone() const override { return kit::make<OomException>(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
};

}  // namespace forms::base
