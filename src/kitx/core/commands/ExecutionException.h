// How an execution can fail: the handler failed, the command is disabled, or
// nothing handles it.
#pragma once

#include "kitx/core/commands/common/CommandException.h"

namespace kitx::core::commands {

using common::CommandException;
using common::NotDefinedException;

class ExecutionException : public CommandException {
    QL_EXCEPTION(ExecutionException, CommandException)
};

class NotEnabledException : public CommandException {
    QL_EXCEPTION(NotEnabledException, CommandException)
};

class NotHandledException : public CommandException {
    QL_EXCEPTION(NotHandledException, CommandException)
};

// A parameter's values could not be listed.
class ParameterValuesException : public CommandException {
    QL_EXCEPTION(ParameterValuesException, CommandException)
};

// A value could not be converted between its object and its text.
class ParameterValueConversionException : public CommandException {
    QL_EXCEPTION(ParameterValueConversionException, CommandException)
};

}  // namespace kitx::core::commands
