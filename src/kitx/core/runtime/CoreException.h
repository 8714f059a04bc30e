#pragma once

#include "kit/kithelper/Exception.h"
#include "kitx/core/runtime/IStatus.h"

namespace kitx::core::runtime {

// An exception that carries a status; its message is the status's message.
class CoreException : public kit::kithelper::Exception {
    QL_EXCEPTION(CoreException, Exception)
public:
    explicit CoreException(Ref<IStatus> status, std::source_location loc = std::source_location::current())
        : Exception(status ? status->getMessage() : std::string(), nullptr, loc), status(std::move(status)) {}

    Ref<IStatus> getStatus() const { return status; }
    // The status's exception.
    virtual Ref<Exception> getException() const { return status ? status->getException() : nullptr; }
    // To standard error: this exception's place, message and trace lines, then,
    // under "<class>[<code>]: ", those of the status's exception.
    virtual void printStackTrace() const;

private:
    Ref<IStatus> status;
};

}  // namespace kitx::core::runtime
