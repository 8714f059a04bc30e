// Error raising for the graphics classes.
//
// Graphics reports failures by the toolkit's error numbers; this is the one
// place that turns a number into an exception, so every class here raises the
// same kinds with the same texts.
#pragma once

namespace kit::graphics {

enum GraphicsErrorCode : int {
    ERROR_UNSPECIFIED = 1,
    ERROR_NO_MORE_HANDLES = 2,
    ERROR_ARGUMENT_NULL = 4,
    ERROR_ARGUMENT_NOT_VALID = 5,
    ERROR_INDEX_OUT_OF_BOUNDS = 6,
    ERROR_ARGUMENT_ZERO = 7,
    ERROR_NO_GRAPHICS_LIBRARY = 16,
    ERROR_NOT_IMPLEMENTED = 20,
    ERROR_UNSUPPORTED_COLOR_DEPTH = 38,
    ERROR_IO = 39,
    ERROR_INVALID_IMAGE = 40,
    ERROR_UNSUPPORTED_FORMAT = 42,
    ERROR_GRAPHIC_DISPOSED = 44,
    ERROR_DEVICE_DISPOSED = 45,
};

// Raises the toolkit error `code`; never returns.
[[noreturn]] void raiseError(int code);

}  // namespace kit::graphics
