/*
 * Builds a KITError from a code and a message, taking the code's fixed text from
 * KIT::findErrorText when no message is given, and keeps an optional cause in next, which the
 * message and trace helpers join with this error's own.
 */
#include "kit/KITError.h"

#include <iostream>

#include "kit/KIT.h"
#include "kit/ExceptionText.h"

namespace kit {

KITError::KITError(std::source_location loc) : KITError(KIT::ERROR_UNSPECIFIED, loc) {}

KITError::KITError(int code, std::source_location loc)
    : KITError(code, KIT::findErrorText(code), loc) {}

KITError::KITError(int code, std::string message, std::source_location loc)
    : PlatformException(std::move(message), nullptr, loc), code(code) {}

Ref<kithelper::Exception> KITError::setCause(Ref<kithelper::Exception> cause) {
    // The cause replaces any cause set before, and the passed cause is returned rather than this
    // error.
    next = cause;
    return cause;
}

std::string KITError::getMessage() const {
    return detail::messageWithCause(msg, next.get());
}

void KITError::printStackTrace() const { printStackTrace(std::cerr); }

void KITError::printStackTrace(std::ostream& out) const {
    detail::printTraceWithCause(out, *this, "*** Stack trace of contained error ***");
}

}  // namespace kit
