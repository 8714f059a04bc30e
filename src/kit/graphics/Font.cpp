#include "kit/graphics/Font.h"

#include <string>

namespace kit::graphics {

Ref<Font> Font::createFromHandle(Device* device, HFONT handle) {
    Ref<Font> f(new Font(device));
    f->handle = handle;
    return f;
}

void Font::destroy() {
    // Deleting a stock font is harmless; the system ignores it.
    DeleteObject(handle);
    handle = nullptr;
}

std::string Font::toString() const {
    if (isDisposed()) return "Font {*DISPOSED*}";
    return "Font {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
