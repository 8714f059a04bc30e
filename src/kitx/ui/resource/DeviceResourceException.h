#pragma once

#include <string>

#include "kit/kithelper/exceptions.h"
#include "kitx/ui/resource/DeviceResourceDescriptor.h"

namespace kitx::ui::resource {

using kit::kithelper::RuntimeException;

// A descriptor could not make its resource. The message names the descriptor;
// the cause (or null) is the failure behind it.
class DeviceResourceException : public RuntimeException {
    QL_EXCEPTION(DeviceResourceException, RuntimeException)
public:
    DeviceResourceException(const DeviceResourceDescriptor& descriptor, Ref<kit::kithelper::Exception> failure,
                            std::source_location loc = std::source_location::current())
        : RuntimeException("Unable to create resource " + descriptor.toString(), nullptr, loc),
          cause(std::move(failure)) {}
    static DeviceResourceException fromDescriptor(const DeviceResourceDescriptor& descriptor,
                                                  std::source_location loc = std::source_location::current()) {
        return DeviceResourceException(descriptor, nullptr, loc);
    }

    Ref<kit::kithelper::Exception> getCause() const override { return cause; }

    Ref<kit::kithelper::Exception> cause;
};

}  // namespace kitx::ui::resource
