/*
 * Mirrors KITError in construction and cause handling but derives from the plain Exception base,
 * so handlers for one never catch the other.
 */
#include "kit/KITException.h"

#include <iostream>

#include "kit/KIT.h"
#include "kit/ExceptionText.h"

namespace kit {

KITException::KITException(std::source_location loc)
    : KITException(KIT::ERROR_UNSPECIFIED, loc) {}

KITException::KITException(int code, std::source_location loc)
    : KITException(code, KIT::findErrorText(code), loc) {}

// The default and code-only constructors both delegate here, so code and message are set in one
// place.
KITException::KITException(int code, std::string message, std::source_location loc)
    : Exception(std::move(message), nullptr, loc), code(code) {}

Ref<kithelper::Exception> KITException::setCause(Ref<kithelper::Exception> cause) {
    next = cause;
    return cause;
}

std::string KITException::getMessage() const {
    // next stays null until setCause runs, and the helper is handed that null.
    return detail::messageWithCause(msg, next.get());
}

void KITException::printStackTrace() const { printStackTrace(std::cerr); }

void KITException::printStackTrace(std::ostream& out) const {
    // The heading says contained exception, where KITError's says contained error.
    detail::printTraceWithCause(out, *this, "*** Stack trace of contained exception ***");
}

}  // namespace kit
