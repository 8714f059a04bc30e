// The base of every graphics object that owns a system handle on a device.
//
// A resource is created on a device (null means the device the finder gives)
// and, when the device tracks its allocations, registered with it once its
// handle exists (init). dispose releases the handle (destroy), leaves the
// tracking and forgets the device; it is idempotent, and does nothing once the
// device itself is disposed or gone, except where a subclass's handle is the
// process's own and needs no device to go (Font).
#pragma once

#include "kit/kithelper/Object.h"

namespace kit::graphics {

class Device;

class Resource : public Object {
public:
    // Idempotent; see above.
    virtual void dispose();
    // The device; error 44 when the resource is disposed.
    virtual Ref<Device> getDevice() const;
    virtual bool isDisposed() const = 0;

protected:
    Resource() = default;
    // Error 4 when `device` is null and the finder gives no device either.
    explicit Resource(Device* device);

    // Releases the native handle.
    virtual void destroy() {}
    // Registers with the device's tracking when it is on; the last step of
    // every tracked constructor.
    void init();

    // The owning device, or null once disposed. Weak: the device may go first.
    Ref<Device> device() const;
    void setDevice(Device* device);

private:
    WeakRef<Device> device_;
};

}  // namespace kit::graphics
