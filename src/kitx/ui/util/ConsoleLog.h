// The framework's console log: statuses written as lines on standard output.
#pragma once

#include <string>

#include "kit/kithelper/Exception.h"
#include "kitx/core/runtime/IStatus.h"

namespace kitx::ui::util {

// The text and a line break on standard output.
void writeLine(const std::string& text);
// The status's message, then, when it carries an exception, the exception's
// lines (see writeException).
void logStatus(const kitx::core::runtime::IStatus& status);
// "Exception of type <class> in <file>(<line>): <message>", then one
// "    trc: <line>" per trace line.
void writeException(const kit::kithelper::Exception& e);

}  // namespace kitx::ui::util
