#include "kit/graphics/Color.h"

#include "kit/KIT.h"

namespace kit::graphics {

Ref<Color> Color::createFromHandle(Device* device, int handle) {
    Ref<Color> c(new Color(device));
    c->handle = handle;
    return c;
}

int Color::getRed() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return handle & 0xFF;
}

int Color::getGreen() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return (handle >> 8) & 0xFF;
}

int Color::getBlue() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return (handle >> 16) & 0xFF;
}

RGB Color::getRGB() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return RGB(handle & 0xFF, (handle >> 8) & 0xFF, (handle >> 16) & 0xFF);
}

std::string Color::toString() const {
    if (isDisposed()) return "Color {*DISPOSED*}";
    return "Color {" + std::to_string(getRed()) + ", " + std::to_string(getGreen()) + ", " +
           std::to_string(getBlue()) + "}";
}

}  // namespace kit::graphics
