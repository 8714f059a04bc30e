/*
 * Reads images through an ImageLoader made afresh for each call. load and loadFile return every
 * frame the source yields, while fromStream and fromFile keep only the first frame and raise the
 * invalid-image error when the source yields none.
 */
#include "kit/graphics/ImageDataLoader.h"

#include "kit/KIT.h"
#include "kit/graphics/ImageLoader.h"

namespace kit::graphics {

std::vector<Ref<ImageData>> ImageDataLoader::load(Ref<kithelper::InputStream> stream) {
    ImageLoader loader;
    return loader.load(std::move(stream));
}

std::vector<Ref<ImageData>> ImageDataLoader::loadFile(const std::string& fileName) {
    ImageLoader loader;
    return loader.load(fileName);
}

Ref<ImageData> ImageData::fromStream(Ref<kithelper::InputStream> stream) {
    std::vector<Ref<ImageData>> frames = ImageDataLoader::load(std::move(stream));
    // An empty frame list is an error here, not an empty image.
    if (frames.empty()) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return frames.front();
}

Ref<ImageData> ImageData::fromFile(const std::string& fileName) {
    std::vector<Ref<ImageData>> frames = ImageDataLoader::loadFile(fileName);
    if (frames.empty()) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return frames.front();
}

}  // namespace kit::graphics
