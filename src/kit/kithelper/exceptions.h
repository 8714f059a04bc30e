// The exception classes of the runtime.
//
// Two families live here. The first are the base library's own kinds, which
// everything below the toolkit raises: IllegalArgumentException, the platform
// failures (IOException), the text failures (UnicodeException) and the
// registry's. The second are the kinds the toolkit, the framework and the
// collections raise for their own reasons (RuntimeException and friends).
//
// Each class adds nothing but what its constructor takes; the text form of
// every exception is its message. Every constructor records where the
// exception was made, so a report can name the file and line.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "kit/kithelper/Exception.h"

// The toolkit's error codes (kit/KIT.h); declared here without the table so
// the argument exception can carry one without the helpers using the toolkit.
namespace kit {
enum class ErrorCode : int;
}

namespace kit::kithelper {

using SourceLocation = std::source_location;

// ---- The base library's kinds ---------------------------------------------

class IllegalArgumentException : public Exception {
    QL_EXCEPTION(IllegalArgumentException, Exception)
public:
    // The toolkit's error code when KIT::error raised it (4 to 7), else
    // ErrorCode{} (0).
    ErrorCode code{};
};

// Failures reported by the operating system or the C runtime.
class PlatformException : public Exception {
    QL_EXCEPTION(PlatformException, Exception)
};

class IOException : public PlatformException {
    QL_EXCEPTION(IOException, PlatformException)
};

class TextException : public Exception {
    QL_EXCEPTION(TextException, Exception)
};

// A text could not be decoded; `index` is the byte where decoding failed.
class UnicodeException : public TextException {
    QL_EXCEPTION(UnicodeException, TextException)
public:
    UnicodeException(std::string msg, int64_t index, SourceLocation loc = SourceLocation::current())
        : TextException(std::move(msg), nullptr, loc), index(index) {}

    int64_t index = 0;
};

class RegistryException : public Exception {
    QL_EXCEPTION(RegistryException, Exception)
};

// ---- The toolkit's and framework's kinds -----------------------------------

class RuntimeException : public Exception {
    QL_EXCEPTION(RuntimeException, Exception)
public:
    // The chained exception, if any. Subclasses may answer something else.
    virtual Ref<Exception> getCause() const { return next; }
};

class UnsupportedOperationException : public RuntimeException {
    QL_EXCEPTION(UnsupportedOperationException, RuntimeException)
};

class IndexOutOfBoundsException : public Exception {
    QL_EXCEPTION(IndexOutOfBoundsException, Exception)
};

class NullPointerException : public Exception {
    QL_EXCEPTION(NullPointerException, Exception)
};

class IllegalStateException : public Exception {
    QL_EXCEPTION(IllegalStateException, Exception)
};

// Raised to report that an operation was cancelled.
class InterruptedException : public Exception {
    QL_EXCEPTION(InterruptedException, Exception)
};

class ParseException : public Exception {
    QL_EXCEPTION(ParseException, Exception)
};

// Wraps what a run operation threw. The target is kept apart from the chain:
// the text form stays the message alone.
class InvocationTargetException : public Exception {
    QL_EXCEPTION(InvocationTargetException, Exception)
public:
    InvocationTargetException(Ref<Exception> target, std::string msg, SourceLocation loc = SourceLocation::current())
        : Exception(std::move(msg), nullptr, loc), target(std::move(target)) {}

    virtual Ref<Exception> getTargetException() const { return target; }

    Ref<Exception> target;
};

class MissingResourceException : public Exception {
    QL_EXCEPTION(MissingResourceException, Exception)
public:
    MissingResourceException(std::string msg, std::string className, std::string key,
                             SourceLocation loc = SourceLocation::current())
        : Exception(std::move(msg), nullptr, loc), className(std::move(className)), key(std::move(key)) {}

    std::string className;
    std::string key;
};

// A number could not be read from a text. Made from another exception, it
// takes that exception's message but does not chain it: the parsers use this
// to turn their own failures into the kind callers catch.
class NumberFormatException : public IllegalArgumentException {
    QL_EXCEPTION(NumberFormatException, IllegalArgumentException)
public:
    NumberFormatException(const Exception& from, SourceLocation loc = SourceLocation::current())
        : IllegalArgumentException(from.toString(), nullptr, loc) {}
};

}  // namespace kit::kithelper
