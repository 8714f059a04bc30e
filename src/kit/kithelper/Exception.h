// The root exception.
//
// Exceptions are thrown by value and caught by reference, like any C++
// exception, and they are Objects so they can be chained, stored and carried
// across threads and native frames:
//
//   - `next` is the chained exception (the cause), held as a Ref to a copy;
//   - clone() copies an exception with its dynamic class kept;
//   - rethrow() throws a copy with its dynamic class kept, which is how an
//     exception caught in a window procedure or a thread body is thrown again
//     after the native call returns.
//
// Each subclass states its place in the tree with QL_EXCEPTION, which inherits
// the constructors and defines clone and rethrow:
//
//     class IOException : public PlatformException {
//         QL_EXCEPTION(IOException, PlatformException)
//     };
//
// The source location defaults to the place where the exception is made.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class Exception : public Object, public std::exception {
public:
    explicit Exception(std::string msg = {}, Ref<Exception> next = nullptr,
                       std::source_location loc = std::source_location::current())
        : msg(std::move(msg)), file(loc.file_name()), line(static_cast<int>(loc.line())), next(std::move(next)) {}
    Exception(std::string msg, std::string file, int line, Ref<Exception> next = nullptr)
        : msg(std::move(msg)), file(std::move(file)), line(line), next(std::move(next)) {}
    Exception(const Exception&) = default;
    Exception(Exception&&) = default;
    Exception& operator=(const Exception&) = default;
    Exception& operator=(Exception&&) = default;
    // A chain is released link by link: releasing it through each link's own
    // destructor would nest one call per link, and a long chain would run
    // out of stack. A link that someone else still holds ends the walk.
    ~Exception() override {
        Ref<Exception> link = std::move(next);
        while (link && link->refCount() == 1) link = std::move(link->next);
    }

    const char* what() const noexcept override { return msg.c_str(); }
    std::string toString() const override { return msg; }

    virtual Ref<Exception> clone() const { return make<Exception>(*this); }
    [[noreturn]] virtual void rethrow() const { throw *this; }

    std::string msg;
    std::string file;
    int line = 0;
    std::vector<std::string> trace;  // optional trace lines, printed as "trc ..."
    Ref<Exception> next;  // the chained (cause) exception
};

#define QL_EXCEPTION(Name, Base)                                                \
public:                                                                         \
    using Base::Base;                                                           \
    ::kit::kithelper::Ref<::kit::kithelper::Exception> clone() const override { \
        return ::kit::kithelper::make<Name>(*this);                             \
    }                                                                           \
    [[noreturn]] void rethrow() const override { throw *this; }                 \
                                                                                \
private:

// Copies whatever is in flight into an Exception (foreign exceptions become a
// plain Exception with their what() text). Used where an exception must be
// stored rather than propagated: threads, native callbacks.
Ref<Exception> captureException(std::exception_ptr e);

}  // namespace kit::kithelper

namespace kit {
using kithelper::Exception;
}
