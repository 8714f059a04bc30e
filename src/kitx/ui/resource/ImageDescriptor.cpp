/*
 * Implements image descriptors. Every createImage overload leads to the two-argument form, which
 * gets the pixels from getImageData and makes the image on the device. Missing or refused data
 * falls back either to null or to a shared red default image. createResource adapts this to the
 * device-resource interface and turns null into an exception. The static factories build the file,
 * derived and missing-image descriptors.
 */
#include "kitx/ui/resource/ImageDescriptor.h"

#include <mutex>

#include "kit/KITException.h"
#include "kit/graphics/PaletteData.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/DerivedImageDescriptor.h"
#include "kitx/ui/resource/DeviceResourceException.h"
#include "kitx/ui/resource/FileImageDescriptor.h"
#include "kitx/ui/resource/MissingImageDescriptor.h"

namespace kitx::ui::resource {

using kit::graphics::PaletteData;
using kit::graphics::RGB;

Ref<Object> ImageDescriptor::createResource(Device* device) {
    // ReturnNull is used so that a missing image becomes an error instead of a silently cached
    // default image.
    Ref<Image> image = createImage(IfMissing::ReturnNull, device);
    if (!image) throw DeviceResourceException::fromDescriptor(*this);
    return image;
}

void ImageDescriptor::destroyResource(const Ref<Object>& resource) {
    if (auto image = kit::kithelper::cast<Image>(resource)) image->dispose();
}

Ref<Image> ImageDescriptor::createImage() { return createImage(IfMissing::ReturnDefault); }

Ref<Image> ImageDescriptor::createImage(IfMissing ifMissing) {
    return createImage(ifMissing, kit::widgets::Display::getCurrent().get());
}

Ref<Image> ImageDescriptor::createImage(Device* device) { return createImage(IfMissing::ReturnDefault, device); }

Ref<Image> ImageDescriptor::createImage(IfMissing ifMissing, Device* device) {
    Ref<ImageData> data = getImageData();
    if (!data) {
        // With ReturnNull nothing is decoded for missing data, and the default image is not made.
        if (ifMissing == IfMissing::ReturnNull) return nullptr;
        data = getDefaultImageData();
    }
    try {
        // A transparent pixel index of 0 or above means the image is made with a mask computed
        // from that pixel. A value of -1 means no mask.
        if (data->transparentPixel >= 0) return Image::withMask(device, data, data->getTransparencyMask());
        return Image::fromImageData(device, data);
    } catch (const kit::KITException&) {
        // Only errors raised while making the image are caught. Errors from getImageData propagate
        // to the caller.
        if (ifMissing == IfMissing::ReturnNull) return nullptr;
        return createDefaultImage(device);
    }
}

Ref<Image> ImageDescriptor::createDefaultImage(Device* device) {
    try {
        // The default image may itself be refused, and in that case the caller gets null even
        // under ReturnDefault.
        return Image::fromImageData(device, getDefaultImageData());
    } catch (const kit::KITException&) {
        return nullptr;
    }
}

Ref<ImageData> ImageDescriptor::getDefaultImageData() {
    // The lazy creation is done under the lock, so concurrent first calls still make the data only
    // once. Every caller gets the same object.
    static std::mutex lock;
    static Ref<ImageData> data;
    std::lock_guard<std::mutex> g(lock);
    if (!data) {
        data = kit::make<ImageData>(6, 6, 1, kit::make<PaletteData>(std::vector<RGB>{RGB(255, 0, 0)}));
    }
    return data;
}

Ref<ImageDescriptor> ImageDescriptor::createFromFileData(const EmbeddedFile& file) {
    return kit::make<FileImageDescriptor>(file);
}

Ref<ImageDescriptor> ImageDescriptor::createDerived(const Ref<ImageDescriptor>& source, int flags) {
    kitx::core::runtime::Assert::isNotNull(source.get());
    return kit::make<DerivedImageDescriptor>(source, flags);
}

Ref<ImageDescriptor> ImageDescriptor::getMissingImageDescriptor() { return MissingImageDescriptor::getInstance(); }

}  // namespace kitx::ui::resource
