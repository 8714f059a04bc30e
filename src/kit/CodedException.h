// What KITException and KITError share, written once: an error code from
// KIT's table, the cause kept in the root exception's chained `next`, the
// message with the cause, and the trace report. Each of the two derives from
// its own runtime exception (Base), so neither is the other; Derived is the
// class itself, so clone and rethrow keep it.
#pragma once

#include <iostream>
#include <ostream>
#include <source_location>
#include <string>

#include "kit/KIT.h"
#include "kit/kithelper/Exception.h"

namespace kit::detail {

template <typename Base, typename Derived>
class CodedException : public Base {
public:
    // Code ERROR_UNSPECIFIED with its text.
    explicit CodedException(std::source_location loc = std::source_location::current())
        : CodedException(KIT::ERROR_UNSPECIFIED, loc) {}
    // The code with its fixed text as the message.
    explicit CodedException(ErrorCode code, std::source_location loc = std::source_location::current())
        : CodedException(code, KIT::findErrorText(code), loc) {}
    CodedException(ErrorCode code, std::string message, std::source_location loc = std::source_location::current())
        : Base(std::move(message), nullptr, loc), code(code) {}

    Ref<kithelper::Exception> clone() const override { return make<Derived>(self()); }
    [[noreturn]] void rethrow() const override { throw self(); }

    // The cause lives in the chained `next` of the root exception.
    Ref<kithelper::Exception> setCause(Ref<kithelper::Exception> cause) {
        this->next = cause;
        return cause;
    }
    Ref<kithelper::Exception> getCause() const { return this->next; }
    Ref<kithelper::Exception> getThrowable() const { return this->next; }

    // The message, followed by " (", the cause's text form and ")" when there
    // is a cause. The text form (toString) is the message alone.
    std::string getMessage() const {
        if (!this->next) return this->msg;
        return this->msg + " (" + this->next->toString() + ")";
    }

    // A header line, the recorded trace lines, then, when there is a cause,
    // Derived's header for it and the cause's trace lines; to standard error
    // unless told otherwise. An exception without a recorded trace
    // contributes no lines of its own.
    void printStackTrace() const { printStackTrace(std::cerr); }
    void printStackTrace(std::ostream& out) const {
        out << "stacktrace follows (if feature compiled in)\n";
        for (const std::string& line : this->trace) out << line << '\n';
        if (this->next) {
            out << Derived::kCauseHeader << '\n';
            for (const std::string& line : this->next->trace) out << line << '\n';
        }
        out.flush();
    }

    ErrorCode code = KIT::ERROR_UNSPECIFIED;

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace kit::detail
