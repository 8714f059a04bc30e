/*
 * Forwards creation, release and lookup to a holder-counting table keyed by descriptor, handing it
 * the subclass's allocate and deallocate as its way to make and release a resource; dispose
 * combines the base disposal with releasing everything still held.
 */
#include "kitx/ui/resource/AbstractResourceManager.h"

#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/FirstFailure.h"

namespace kitx::ui::resource {

// A null descriptor describes nothing to make.
Ref<Object> AbstractResourceManager::create(const Ref<DeviceResourceDescriptor>& descriptor) {
    kitx::core::runtime::Assert::isNotNull(descriptor.get());
    return counts_.acquire(descriptor, [this](const Ref<DeviceResourceDescriptor>& d) { return allocate(d); });
}

void AbstractResourceManager::destroy(const Ref<DeviceResourceDescriptor>& descriptor) {
    counts_.release(descriptor,
                    [this](const Ref<Object>& r, const Ref<DeviceResourceDescriptor>& d) { deallocate(r, d); });
}

void AbstractResourceManager::dispose() {
    FirstFailure failure;
    // The base disposal runs first; FirstFailure keeps its failure and still lets the release
    // below run.
    failure.run([this] { ResourceManager::dispose(); });
    failure.run([this] {
        counts_.releaseAll([this](const Ref<Object>& r, const Ref<DeviceResourceDescriptor>& d) { deallocate(r, d); });
    });
    failure.rethrow();
}

Ref<Object> AbstractResourceManager::find(const Ref<DeviceResourceDescriptor>& descriptor) const {
    return counts_.find(descriptor);
}

}  // namespace kitx::ui::resource
