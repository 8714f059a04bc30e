#pragma once

#include "kitx/ui/resource/RefCountTable.h"
#include "kitx/ui/resource/ResourceManager.h"

namespace kitx::ui::resource {

// A manager that counts holders per descriptor (by equality) and leaves
// making and releasing the resources to its subclass.
class AbstractResourceManager : public ResourceManager {
public:
    using RefCount = kitx::ui::resource::RefCount;

    [[nodiscard]] Ref<Object> create(const Ref<DeviceResourceDescriptor>& descriptor) override;
    void destroy(const Ref<DeviceResourceDescriptor>& descriptor) override;
    // The dispose runnables, then every held resource released once whatever
    // its count. A failure in either does not skip the rest; the first is
    // raised at the end. The manager can make resources again afterwards.
    void dispose() override;
    Ref<Object> find(const Ref<DeviceResourceDescriptor>& descriptor) const override;

    // Holders of the descriptor's resource, 0 when not held.
    int32_t countOf(const Ref<DeviceResourceDescriptor>& descriptor) const { return counts_.countOf(descriptor); }
    // Descriptors whose resources are held (inspection for tests).
    size_t heldCount() const { return counts_.size(); }

protected:
    [[nodiscard]] virtual Ref<Object> allocate(const Ref<DeviceResourceDescriptor>& descriptor) = 0;
    virtual void deallocate(const Ref<Object>& resource, const Ref<DeviceResourceDescriptor>& descriptor) = 0;

private:
    RefCountTable counts_;
};

}  // namespace kitx::ui::resource
