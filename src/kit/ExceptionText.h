// What KITException and KITError share: their message with the cause, and
// the trace report. Private to the kit module.
#pragma once

#include <ostream>
#include <string>

#include "kit/kithelper/Exception.h"

namespace kit::detail {

inline std::string messageWithCause(const std::string& message, const kithelper::Exception* cause) {
    if (!cause) return message;
    return message + " (" + cause->toString() + ")";
}

// A header line, this exception's recorded trace lines, then, when there is a
// cause, `causeHeader` and the cause's trace lines. An exception without a
// recorded trace contributes no lines of its own.
inline void printTraceWithCause(std::ostream& out, const kithelper::Exception& e,
                                const char* causeHeader) {
    out << "stacktrace follows (if feature compiled in)\n";
    for (const std::string& line : e.trace) out << line << '\n';
    if (e.next) {
        out << causeHeader << '\n';
        for (const std::string& line : e.next->trace) out << line << '\n';
    }
    out.flush();
}

}  // namespace kit::detail
