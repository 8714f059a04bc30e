// TIFF files: the first image of a baseline file is read (uncompressed,
// PackBits or one-dimensional fax strips; bilevel, gray, palette or 8-bit
// RGB); one image is written uncompressed.
#pragma once

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

class TIFFFileFormat : public FileFormat {
public:
    bool recognize(LEDataInputStream& stream) override;
    ImageList decodeImages() override;
    void encodeImages(ImageLoader& loader) override;
};

}  // namespace kit::internal::image
