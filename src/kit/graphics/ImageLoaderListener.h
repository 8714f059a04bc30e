// Receives the progress events of an ImageLoader.
#pragma once

#include <functional>
#include <utility>

#include "kit/graphics/ImageLoaderEvent.h"

namespace kit::graphics {

class ImageLoaderListener : public Object {
public:
    virtual void handleImageData(const ImageLoaderEvent& event) = 0;

    // A listener that calls `callback`.
    static Ref<ImageLoaderListener> fromDelegate(std::function<void(const ImageLoaderEvent&)> callback);
};

}  // namespace kit::graphics
