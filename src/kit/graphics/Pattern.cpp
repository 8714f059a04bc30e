#include "kit/graphics/Pattern.h"

namespace kit::graphics {

using internal::gdip::Gdip;

void Pattern::destroy() {
    switch (Gdip::GetBrushType(handle)) {
    case Gdip::BrushTypeSolidColor:
    case Gdip::BrushTypeHatchFill:
    case Gdip::BrushTypeTextureFill:
    case Gdip::BrushTypeLinearGradient:
        Gdip::DeleteBrush(handle);
        break;
    default:
        break;
    }
    handle = nullptr;
}

std::string Pattern::toString() const {
    if (isDisposed()) return "Pattern {*DISPOSED*}";
    return "Pattern {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
