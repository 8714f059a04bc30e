#pragma once

#include "kitx/ui/resource/AbstractResourceManager.h"

namespace kitx::ui::resource {

// A manager over a parent: it takes one parent reference per distinct
// descriptor, counts further requests itself, and gives exactly those
// references back when its counts reach 0 or it is disposed.
class LocalResourceManager : public AbstractResourceManager {
public:
    // "null argument:" for a null parent.
    explicit LocalResourceManager(Ref<ResourceManager> parent);

    Ref<Device> getDevice() const override { return parent_->getDevice(); }
    Ref<Image> getDefaultImage() override { return parent_->getDefaultImage(); }

protected:
    [[nodiscard]] Ref<Object> allocate(const Ref<DeviceResourceDescriptor>& descriptor) override {
        return parent_->create(descriptor);
    }
    void deallocate(const Ref<Object>&, const Ref<DeviceResourceDescriptor>& descriptor) override {
        parent_->destroy(descriptor);
    }

private:
    const Ref<ResourceManager> parent_;
};

}  // namespace kitx::ui::resource
