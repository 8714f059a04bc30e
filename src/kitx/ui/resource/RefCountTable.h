// The counting behind the resource managers: one entry per descriptor (by the
// descriptors' equality), holding the resource made for it and how many
// holders asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "kitx/ui/resource/DeviceResourceDescriptor.h"

namespace kitx::ui::resource {

// One entry: the resource and its holders (1 when made).
class RefCount : public Object {
public:
    explicit RefCount(Ref<Object> made) : resource(std::move(made)) {}
    Ref<Object> resource;
    int32_t count = 1;
};

class RefCountTable {
public:
    using Allocate = std::function<Ref<Object>(const Ref<DeviceResourceDescriptor>&)>;
    using Deallocate = std::function<void(const Ref<Object>& resource, const Ref<DeviceResourceDescriptor>&)>;

    // The resource of an equal descriptor already held, counted once more;
    // else `allocate`'s, held with count 1. A failing allocate stores nothing.
    Ref<Object> acquire(const Ref<DeviceResourceDescriptor>& descriptor, const Allocate& allocate);
    // One holder fewer; at 0 the entry goes, then `deallocate` runs. A
    // descriptor not held is ignored.
    void release(const Ref<DeviceResourceDescriptor>& descriptor, const Deallocate& deallocate);
    // Every entry deallocated once, whatever its count, and the table
    // emptied; a failing deallocate does not skip the others, and the first
    // failure is raised after the last.
    void releaseAll(const Deallocate& deallocate);

    Ref<Object> find(const Ref<DeviceResourceDescriptor>& descriptor) const;
    // The entry's count, 0 when not held.
    int32_t countOf(const Ref<DeviceResourceDescriptor>& descriptor) const;
    size_t size() const { return map_ ? map_->size() : 0; }

private:
    using Map = std::unordered_map<Ref<DeviceResourceDescriptor>, Ref<RefCount>, kit::kithelper::ObjectHash,
                                   kit::kithelper::ObjectEqual>;
    // Null while empty.
    std::unique_ptr<Map> map_;
};

}  // namespace kitx::ui::resource
