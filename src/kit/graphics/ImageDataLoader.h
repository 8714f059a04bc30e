// Shortcuts through which ImageData reads images from a stream or a file.
#pragma once

#include <string>
#include <vector>

#include "kit/graphics/ImageData.h"
#include "kit/kithelper/InputStream.h"

namespace kit::graphics {

class ImageDataLoader {
public:
    ImageDataLoader() = delete;

    // Every image of the stream, in order (possibly none); error 4 for null.
    static std::vector<Ref<ImageData>> load(Ref<kithelper::InputStream> stream);
    // Every image of the file; an i/o failure is error 39 with its cause.
    static std::vector<Ref<ImageData>> loadFile(const std::string& fileName);
};

}  // namespace kit::graphics
