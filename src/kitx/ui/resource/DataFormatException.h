#pragma once

#include "kit/kithelper/exceptions.h"

namespace kitx::ui::resource {

using kit::kithelper::IllegalArgumentException;

// A text that does not hold the value it should (a colour, a font, a number).
// An illegal-argument exception, so handlers of that family catch it too.
class DataFormatException : public IllegalArgumentException {
    QL_EXCEPTION(DataFormatException, IllegalArgumentException)
};

}  // namespace kitx::ui::resource
