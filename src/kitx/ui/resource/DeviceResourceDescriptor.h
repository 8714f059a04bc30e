// A value that describes a device resource (a colour, a font, an image) and
// can make it on a device. Managers key their tables by descriptor, so two
// descriptors that are equal (opEquals, with a matching toHash) must make
// interchangeable resources.
#pragma once

#include "kit/kithelper/Object.h"

namespace kit::graphics {
class Device;
}

namespace kitx::ui::resource {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class DeviceResourceDescriptor : public Object {
public:
    // The new resource; it belongs to the caller.
    [[nodiscard]] virtual Ref<Object> createResource(kit::graphics::Device* device) = 0;
    // Releases a resource that createResource returned.
    virtual void destroyResource(const Ref<Object>& resource) = 0;
};

}  // namespace kitx::ui::resource
