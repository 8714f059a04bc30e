#pragma once

#include "kitx/ui/resource/AbstractResourceManager.h"

namespace kitx::ui::resource {

// The counting manager of one device: resources are made by the
// descriptors on the device and released by them.
class DeviceResourceManager : public AbstractResourceManager {
public:
    explicit DeviceResourceManager(Device* device) : device_(device) {}

    Ref<Device> getDevice() const override { return device_.lock(); }
    // The missing image, made on first request (on the current display) and
    // kept until the manager is disposed.
    Ref<Image> getDefaultImage() override;
    // The counting disposal, then the default image; the first failure of
    // either is raised after both.
    void dispose() override;

protected:
    [[nodiscard]] Ref<Object> allocate(const Ref<DeviceResourceDescriptor>& descriptor) override;
    void deallocate(const Ref<Object>& resource, const Ref<DeviceResourceDescriptor>& descriptor) override;

private:
    kit::kithelper::WeakRef<Device> device_;  // the device owns its managers' lifetime, not the reverse
    Ref<Image> defaultImage_;
};

}  // namespace kitx::ui::resource
