/*
 * Makes a variant image by creating the base descriptor's image, converting it with the flags and
 * disposing the base image; createResource wraps toolkit failures, and getImageData reads a
 * throwaway variant made on the current display.
 */
#include "kitx/ui/resource/DerivedImageDescriptor.h"

#include "kit/kithelper/Scopes.h"
#include "kit/KITException.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/DeviceResourceException.h"

namespace kitx::ui::resource {

DerivedImageDescriptor::DerivedImageDescriptor(Ref<ImageDescriptor> baseDescriptor, int flags)
    : baseDescriptor_(std::move(baseDescriptor)), flags_(flags) {
    kitx::core::runtime::Assert::isNotNull(baseDescriptor_.get());
}

Ref<Object> DerivedImageDescriptor::createResource(Device* device) {
    try {
        // As createImage(device): a base that cannot be read still gives the
        // variant of the missing picture, never a null resource.
        Ref<Image> image = createImage(IfMissing::ReturnDefault, device);
        if (!image) throw DeviceResourceException::fromDescriptor(*this);
        return image;
    } catch (const kit::KITException& e) {
        // Any toolkit failure, the base's included, is rethrown as a DeviceResourceException with
        // a copy of the original as its cause.
        throw DeviceResourceException(*this, e.clone());
    }
}

Ref<Image> DerivedImageDescriptor::createImage(IfMissing ifMissing, Device* device) {
    Ref<Image> source = baseDescriptor_->createImage(ifMissing, device);
    if (!source) return nullptr;
    // Runs when the function leaves, after fromImage returns or throws, so the base image is
    // disposed in both cases.
    kit::kithelper::OnExit release([image = source.get()] { image->dispose(); });
    return Image::fromImage(device, source.get(), flags_);
}

Ref<ImageData> DerivedImageDescriptor::getImageData() {
    Ref<Image> image = createImage(IfMissing::ReturnDefault, kit::widgets::Display::getCurrent().get());
    if (!image) return nullptr;
    kit::kithelper::OnExit release([image = image.get()] { image->dispose(); });
    return image->getImageData();
}

bool DerivedImageDescriptor::opEquals(const Object* other) const {
    auto* d = dynamic_cast<const DerivedImageDescriptor*>(other);
    return d && d->baseDescriptor_ == baseDescriptor_ && d->flags_ == flags_;
}

// Equal descriptors share the base and flags, so they hash equally; the unsigned sum wraps around
// instead of overflowing.
uint32_t DerivedImageDescriptor::toHash() const { return baseDescriptor_->toHash() + static_cast<uint32_t>(flags_); }

}  // namespace kitx::ui::resource
