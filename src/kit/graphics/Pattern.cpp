/*
 * Disposes a pattern by passing its brush to the graphics context's brush deleter and clearing the
 * handle that isDisposed checks; toString shows the handle's address.
 */
#include "kit/graphics/Pattern.h"

#include "kit/graphics/GC.h"

namespace kit::graphics {

void Pattern::destroy() {
    GC::deleteGdipBrush(handle);
    handle = nullptr;
}

std::string Pattern::toString() const {
    if (isDisposed()) return "Pattern {*DISPOSED*}";
    return "Pattern {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
