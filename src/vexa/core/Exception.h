// The interop library's exception classes, named after the failures they
// report. Text-shaped failures (bad formats, invalid operations) derive from
// the runtime's TextException, argument failures from IllegalArgumentException,
// and COM failures from COMException, which carries the HRESULT of the call.
//
// Some classes are declared only so that code written against the library's
// full family compiles; nothing in this system raises them.
#pragma once

#include <cstdint>
#include <string>

#include "kit/kithelper/exceptions.h"

namespace vexa::core {

using kit::kithelper::Exception;
using kit::kithelper::IllegalArgumentException;
using kit::kithelper::TextException;

// A text that should hold a GUID (or a similar fixed format) does not.
class FormatException : public TextException {
    QL_EXCEPTION(FormatException, TextException)
};

class NotImplementedException : public TextException {
    QL_EXCEPTION(NotImplementedException, TextException)
};

// The object is not in a state that allows the call (an event interface that
// cannot be advised, for example).
class InvalidOperationException : public TextException {
    QL_EXCEPTION(InvalidOperationException, TextException)
};

class UnauthorizedAccessException : public TextException {
    QL_EXCEPTION(UnauthorizedAccessException, TextException)
};

class NullReferenceException : public TextException {
    QL_EXCEPTION(NullReferenceException, TextException)
};

class ArgumentOutOfRangeException : public IllegalArgumentException {
    QL_EXCEPTION(ArgumentOutOfRangeException, IllegalArgumentException)
};

// A required argument was null; the message is the parameter's name alone.
class ArgumentNullException : public IllegalArgumentException {
    QL_EXCEPTION(ArgumentNullException, IllegalArgumentException)
};

// A COM call failed. The error code is the call's HRESULT when the raiser
// knows it, else 0.
class COMException : public Exception {
    QL_EXCEPTION(COMException, Exception)
public:
    virtual int32_t getErrorCode() const { return errorCode; }

    int32_t errorCode = 0;
};

// Internet Explorer could not be created or driven.
class IEException : public COMException {
    QL_EXCEPTION(IEException, COMException)
};

class MailException : public COMException {
    QL_EXCEPTION(MailException, COMException)
};

// QueryInterface refused the interface asked for.
class InvalidCastException : public COMException {
    QL_EXCEPTION(InvalidCastException, COMException)
};

}  // namespace vexa::core
