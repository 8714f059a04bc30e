// Writes the first image of a loader as a PNG file: bit depth 8, no
// interlacing, filter None, colour type 3 (palette), 2 (RGB) or 6 (RGBA).
// The file is assembled in memory and copied to the output at the end.
#pragma once

#include <string>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/PngChunk.h"
#include "kit/internal/image/PngValues.h"

namespace kit::internal::image {

class PngEncoder : public Object {
public:
    explicit PngEncoder(ImageLoader& loader);
    void encode(LEDataOutputStream& out);

    PngColorType colorType = PngColorType::Gray;
    int transparencyType = 0;

private:
    void writeInt(uint32_t v);
    void writeChunk(const char* type, const std::vector<uint8_t>& data);
    void writeHeader();
    void writePalette();
    void writeTransparency();
    void writeImageData();

    std::vector<uint8_t> bytes_;
    Ref<ImageData> image_;
    int width_, height_;
};

}  // namespace kit::internal::image
