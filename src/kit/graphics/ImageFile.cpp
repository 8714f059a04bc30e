// Loading an image file: GDI+ first, the image codecs when GDI+ is missing
// or refuses the file.
#include "kit/KITException.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/Image.h"

namespace kit::graphics {

Ref<Image> Image::fromFile(Device* device, const std::string& fileName) {
    Ref<Image> image(new Image(device));
    bool gdip = true;
    try {
        image->device()->checkGdip();
    } catch (const KITException&) {
        gdip = false;
    }
    if (!gdip || !image->initFromFileWithGdip(fileName)) {
        Ref<ImageData> data = ImageData::fromFile(fileName);
        image->initFromImageData(data);
    }
    image->init();
    return image;
}

}  // namespace kit::graphics
