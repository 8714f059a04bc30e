/*
 * Makes and releases resources through their descriptors on the manager's device, and adds a
 * lazily made default image to disposal.
 */
#include "kitx/ui/resource/DeviceResourceManager.h"

#include "kitx/ui/resource/FirstFailure.h"
#include "kitx/ui/resource/MissingImageDescriptor.h"

namespace kitx::ui::resource {

Ref<Image> DeviceResourceManager::getDefaultImage() {
    if (!defaultImage_) defaultImage_ = MissingImageDescriptor::getInstance()->createImage();
    return defaultImage_;
}

void DeviceResourceManager::dispose() {
    FirstFailure failure;
    failure.run([this] { AbstractResourceManager::dispose(); });
    if (defaultImage_) {
        // Moved out first, so the member is null before dispose: a failing dispose caches no
        // disposed image, and the next getDefaultImage makes a new one.
        Ref<Image> image = std::move(defaultImage_);
        failure.run([&] { image->dispose(); });
    }
    failure.rethrow();
}

Ref<Object> DeviceResourceManager::allocate(const Ref<DeviceResourceDescriptor>& descriptor) {
    return descriptor->createResource(getDevice().get());
}

void DeviceResourceManager::deallocate(const Ref<Object>& resource, const Ref<DeviceResourceDescriptor>& descriptor) {
    descriptor->destroyResource(resource);
}

}  // namespace kitx::ui::resource
