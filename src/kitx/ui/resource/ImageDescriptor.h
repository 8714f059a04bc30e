// A light, device-independent recipe for an image: nothing is decoded or
// allocated until an image is asked for on a device. Registries and resource
// managers cache and share what descriptors make.
#pragma once

#include "kit/graphics/Device.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kitx/ui/resource/DeviceResourceDescriptor.h"
#include "kitx/ui/resource/EmbeddedFile.h"

namespace kitx::ui::resource {

using kit::graphics::Device;
using kit::graphics::Image;
using kit::graphics::ImageData;

// What createImage answers when the descriptor's image cannot be made.
enum class IfMissing { ReturnNull, ReturnDefault };

class ImageDescriptor : public DeviceResourceDescriptor {
public:
    // createImage(ReturnNull, device); DeviceResourceException when that is null.
    [[nodiscard]] Ref<Object> createResource(Device* device) override;
    // Disposes the image.
    void destroyResource(const Ref<Object>& resource) override;

    // On the current display, with the default image for a missing one.
    [[nodiscard]] Ref<Image> createImage();
    [[nodiscard]] Ref<Image> createImage(IfMissing ifMissing);
    [[nodiscard]] Ref<Image> createImage(Device* device);
    // Decodes getImageData (its errors leave this call) and makes the image
    // (an icon when the data has a transparent pixel). Data that is null, or
    // an image the system refuses, gives null or the red default image.
    [[nodiscard]] virtual Ref<Image> createImage(IfMissing ifMissing, Device* device);
    // The pixels, or null.
    virtual Ref<ImageData> getImageData() = 0;

    // 6 x 6, depth 1, a palette of pure red only: every pixel red. Shared by
    // the process, made once.
    static Ref<ImageData> getDefaultImageData();
    static Ref<ImageDescriptor> createFromFileData(const EmbeddedFile& file);
    // A variant of the source's image by an Image flag (copy, disabled, gray).
    static Ref<ImageDescriptor> createDerived(const Ref<ImageDescriptor>& source, int flags);
    static Ref<ImageDescriptor> getMissingImageDescriptor();

protected:
    // The default image on the device, or null when the system refuses it.
    static Ref<Image> createDefaultImage(Device* device);
};

}  // namespace kitx::ui::resource
