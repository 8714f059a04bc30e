/*
 * Colour descriptors make colours on a device and dispose them; RGB descriptors compare and hash
 * by their RGB value, so descriptors of equal values count as one key in a manager.
 */
#include "kitx/ui/resource/ColorDescriptor.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::resource {

void ColorDescriptor::destroyResource(const Ref<Object>& resource) {
    // A resource that is not a Color is left alone.
    if (auto color = kit::kithelper::cast<Color>(resource)) destroyColor(color);
}

void RGBColorDescriptor::destroyColor(const Ref<Color>& color) {
    kitx::core::runtime::Assert::isNotNull(color.get());
    color->dispose();
}

Ref<ColorDescriptor> ColorDescriptor::fromRGB(const RGB& rgb) { return kit::make<RGBColorDescriptor>(rgb); }

bool RGBColorDescriptor::opEquals(const Object* other) const {
    auto* d = dynamic_cast<const RGBColorDescriptor*>(other);
    return d && d->color_ == color_;
}

}  // namespace kitx::ui::resource
