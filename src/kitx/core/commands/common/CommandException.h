// Failures of the command framework. The cause is the chained exception.
#pragma once

#include "kit/kithelper/Exception.h"

namespace kitx::core::commands::common {

class CommandException : public kit::kithelper::Exception {
    QL_EXCEPTION(CommandException, Exception)
public:
    kit::kithelper::Ref<kit::kithelper::Exception> getCause() const { return next; }
};

// An attribute of an object that is only referenced, not defined, was asked for.
class NotDefinedException : public CommandException {
    QL_EXCEPTION(NotDefinedException, CommandException)
};

}  // namespace kitx::core::commands::common
