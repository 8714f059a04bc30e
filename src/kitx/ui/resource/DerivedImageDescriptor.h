#pragma once

#include "kitx/ui/resource/ImageDescriptor.h"

namespace kitx::ui::resource {

// A variant of another descriptor's image: a copy, its disabled look or its
// gray look (Image::IMAGE_COPY, IMAGE_DISABLE, IMAGE_GRAY).
class DerivedImageDescriptor : public ImageDescriptor {
public:
    // "null argument:" without a base.
    DerivedImageDescriptor(Ref<ImageDescriptor> baseDescriptor, int flags);

    // The image of createImage(device); a toolkit failure while making it
    // becomes a DeviceResourceException carrying this descriptor and the cause.
    [[nodiscard]] Ref<Object> createResource(Device* device) override;
    using ImageDescriptor::createImage;  // the shorter forms stay callable here
    // The base's image on the device, its variant, then the base image
    // disposed. Null when the base gives no image.
    [[nodiscard]] Ref<Image> createImage(IfMissing ifMissing, Device* device) override;
    // Made on the current display and read back.
    Ref<ImageData> getImageData() override;

    // Equal for the very same base descriptor object and equal flags.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

private:
    Ref<ImageDescriptor> baseDescriptor_;
    int flags_;
};

}  // namespace kitx::ui::resource
