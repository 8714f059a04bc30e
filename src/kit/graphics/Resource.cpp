/*
 * Links a resource weakly to its device and follows that device's tracking: init registers the
 * resource, and dispose releases its handle and unregisters it.
 */
#include "kit/graphics/Resource.h"

#include "kit/KIT.h"
#include "kit/graphics/Device.h"

namespace kit::graphics {

// A null device falls back to the finder; the error comes only when neither gives a device.
Resource::Resource(Device* device) {
    Ref<Device> d(device);
    if (!d) d = Device::findDevice();
    if (!d) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    device_ = WeakRef<Device>(d);
}

Ref<Device> Resource::device() const { return device_.lock(); }

void Resource::setDevice(Device* device) { device_ = WeakRef<Device>(device); }

void Resource::init() {
    if (Ref<Device> d = device(); d && d->tracking) d->trackObject(this);
}

void Resource::dispose() {
    const auto alive = keepAlive(this);  // releasing drops other references: its context's, its device's
    Ref<Device> d = device();
    if (!d || d->isDisposed()) return;
    destroy();
    if (d->tracking) d->untrackObject(this);
    // Forgetting the device last makes a second dispose find none and return.
    device_ = nullptr;
}

Ref<Device> Resource::getDevice() const {
    Ref<Device> d = device();
    if (!d || isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return d;
}

}  // namespace kit::graphics
