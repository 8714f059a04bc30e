/*
 * Keeps one RefCount per distinct descriptor, in a map that exists only while something is held.
 * acquire either raises an existing count or stores the caller's newly allocated resource at 1.
 * release lowers the count and, at 0, erases the entry before calling deallocate. releaseAll
 * detaches the whole map and then deallocates each entry once.
 */
#include "kitx/ui/resource/RefCountTable.h"

#include "kitx/ui/resource/FirstFailure.h"

namespace kitx::ui::resource {

Ref<Object> RefCountTable::acquire(const Ref<DeviceResourceDescriptor>& descriptor, const Allocate& allocate) {
    if (map_) {
        auto it = map_->find(descriptor);
        if (it != map_->end()) {
            // Two acquires of equal descriptors give one resource with count 2. The first release
            // leaves 1; the second erases the entry and deallocates.
            it->second->count++;
            return it->second->resource;
        }
    }
    // The map is created only after allocate returns, so an allocate that throws leaves the table
    // as it was.
    Ref<Object> resource = allocate(descriptor);
    if (!map_) map_ = std::make_unique<Map>();
    map_->emplace(descriptor, kit::make<RefCount>(resource));
    return resource;
}

void RefCountTable::release(const Ref<DeviceResourceDescriptor>& descriptor, const Deallocate& deallocate) {
    if (!map_) return;
    auto it = map_->find(descriptor);
    if (it == map_->end()) return;
    if (--it->second->count > 0) return;
    // The entry goes first, so a failing release leaves nothing half counted.
    Ref<RefCount> entry = it->second;
    // These copies are taken because erase destroys the map's key and value, and deallocate still
    // needs both.
    Ref<DeviceResourceDescriptor> held = it->first;
    map_->erase(it);
    if (map_->empty()) map_.reset();
    deallocate(entry->resource, held);
}

void RefCountTable::releaseAll(const Deallocate& deallocate) {
    // Detached first: a deallocate that comes back to this table finds it empty.
    std::unique_ptr<Map> entries = std::move(map_);
    if (!entries) return;
    FirstFailure failure;
    for (const auto& [descriptor, entry] : *entries) {
        failure.run([&] { deallocate(entry->resource, descriptor); });
    }
    failure.rethrow();
}

Ref<Object> RefCountTable::find(const Ref<DeviceResourceDescriptor>& descriptor) const {
    if (!map_) return nullptr;
    auto it = map_->find(descriptor);
    return it == map_->end() ? nullptr : it->second->resource;
}

int32_t RefCountTable::countOf(const Ref<DeviceResourceDescriptor>& descriptor) const {
    if (!map_) return 0;
    auto it = map_->find(descriptor);
    return it == map_->end() ? 0 : it->second->count;
}

}  // namespace kitx::ui::resource
