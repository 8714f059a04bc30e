// Progress of an image load: which image, which increment, and whether the
// image is complete. Codecs send these through ImageLoader::notifyListeners.
#pragma once

#include <string>

#include "kit/graphics/ImageData.h"

namespace kit::graphics {

class ImageLoader;

class ImageLoaderEvent : public Object {
public:
    ImageLoaderEvent(ImageLoader* source, Ref<ImageData> imageData, int incrementCount, bool endOfImage)
        : source(source), imageData(std::move(imageData)), incrementCount(incrementCount), endOfImage(endOfImage) {}

    std::string toString() const override;

    ImageLoader* source;  // non-owning: the loader outlives the delivery of its events
    Ref<ImageData> imageData;
    int incrementCount;
    bool endOfImage;
};

}  // namespace kit::graphics
