#pragma once

#include "kitx/ui/resource/ImageDescriptor.h"

namespace kitx::ui::resource {

// The descriptor of the red 6 x 6 default image; one shared instance.
class MissingImageDescriptor : public ImageDescriptor {
public:
    static Ref<MissingImageDescriptor> getInstance();
    Ref<ImageData> getImageData() override { return getDefaultImageData(); }

private:
    MissingImageDescriptor() = default;
};

}  // namespace kitx::ui::resource
