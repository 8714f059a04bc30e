// Turns descriptors into device resources and counts their holders, so that
// equal descriptors share one resource and it is released when the last
// holder lets it go. Every display has one shared manager (UIResources); a
// LocalResourceManager over it gives one part of the interface counts of its
// own, released at once by disposing it.
#pragma once

#include <vector>

#include "kit/graphics/Device.h"
#include "kit/graphics/Image.h"
#include "kit/kithelper/Runnable.h"
#include "kitx/ui/resource/DeviceResourceDescriptor.h"
#include "kitx/ui/resource/ImageDescriptor.h"

namespace kitx::ui::resource {

using kit::graphics::Device;
using kit::graphics::Image;
using kit::kithelper::Runnable;

class ResourceManager : public Object {
public:
    virtual Ref<Device> getDevice() const = 0;
    // The descriptor's resource, counting one more holder. What the
    // descriptor raises while making it leaves this call.
    [[nodiscard]] virtual Ref<Object> create(const Ref<DeviceResourceDescriptor>& descriptor) = 0;
    // One holder fewer; a descriptor not held is ignored.
    virtual void destroy(const Ref<DeviceResourceDescriptor>& descriptor) = 0;
    // What stands in for an image that cannot be made.
    virtual Ref<Image> getDefaultImage() = 0;
    // Runs the dispose runnables in order (a copy of the list, so they may
    // withdraw themselves); one that fails does not keep the others from
    // running, and the last failure is raised once all have run.
    virtual void dispose();
    virtual Ref<Object> find(const Ref<DeviceResourceDescriptor>& descriptor) const = 0;
    // The same runnable may be added twice; cancel removes every occurrence.
    virtual void disposeExec(const Ref<Runnable>& runnable);
    virtual void cancelDisposeExec(const Ref<Runnable>& runnable);

    // create as an image ("null argument:" for a null descriptor).
    [[nodiscard]] Ref<Image> createImage(const Ref<ImageDescriptor>& descriptor);
    // Never fails for a descriptor that cannot be made: the failure goes to
    // the framework log as a warning and the default image is answered
    // (nothing is stored, so the next call tries again). Null: the default.
    [[nodiscard]] Ref<Image> createImageWithDefault(const Ref<ImageDescriptor>& descriptor);
    void destroyImage(const Ref<ImageDescriptor>& descriptor);

    // Dispose runnables held (inspection for tests).
    size_t disposeExecCount() const { return disposeExecs_.size(); }

private:
    std::vector<Ref<Runnable>> disposeExecs_;
};

}  // namespace kitx::ui::resource
