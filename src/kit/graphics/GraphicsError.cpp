/*
 * Turns a toolkit graphics error number into a thrown exception carrying a fixed English text, so
 * every caller shares one set of messages.
 */
#include "kit/graphics/GraphicsError.h"

#include "kit/kithelper/Exception.h"

namespace kit::graphics {

namespace {
const char* errorText(int code) {
    switch (code) {
    case 1: return "Unspecified error";
    case 2: return "No more handles";
    case 4: return "Argument cannot be null";
    case 5: return "Argument not valid";
    case 6: return "Index out of bounds";
    case 7: return "Argument cannot be zero";
    case 16: return "Unable to load graphics library";
    case 20: return "Not implemented";
    case 38: return "Unsupported color depth";
    case 39: return "i/o error";
    case 40: return "Invalid image";
    case 42: return "Unsupported or unrecognized format";
    case 44: return "Graphic is disposed";
    case 45: return "Device is disposed";
    // Any number without an entry, such as 3, still raises, but with a generic text.
    default: return "Unknown error";
    }
}
}  // namespace

// Throws on every call, which is what lets the header declare it noreturn.
void raiseError(int code) { throw kit::kithelper::Exception(errorText(code)); }

}  // namespace kit::graphics
