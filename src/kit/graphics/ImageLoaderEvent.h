// Stand-in until the imagedata branch lands.
#pragma once

#include "kit/graphics/ImageData.h"

namespace kit::graphics {

class ImageLoader;

class ImageLoaderEvent : public Object {
public:
    ImageLoaderEvent(ImageLoader* source, Ref<ImageData> imageData, int incrementCount, bool endOfImage)
        : source(source), imageData(std::move(imageData)), incrementCount(incrementCount), endOfImage(endOfImage) {}
    ImageLoader* source;  // non-owning: the loader outlives its events' delivery
    Ref<ImageData> imageData;
    int incrementCount;
    bool endOfImage;
};

}  // namespace kit::graphics
