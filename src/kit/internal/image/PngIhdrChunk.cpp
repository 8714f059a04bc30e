#include "kit/internal/image/PngIhdrChunk.h"

namespace kit::internal::image {

using graphics::PaletteData;
using graphics::RGB;

PngIhdrChunk::PngIhdrChunk(std::vector<uint8_t> reference) : PngChunk(std::move(reference)) {
    if (reference_.size() <= 8 + 13) KIT::error(KIT::ERROR_INVALID_IMAGE);
    width = getInt32(8);
    height = getInt32(12);
    bitDepth = static_cast<int8_t>(reference_[16]);
    colorType = static_cast<int8_t>(reference_[17]);
    compressionMethod = static_cast<int8_t>(reference_[18]);
    filterMethod = static_cast<int8_t>(reference_[19]);
    interlaceMethod = static_cast<int8_t>(reference_[20]);
}

void PngIhdrChunk::validate(PngFileReadState& s, const PngIhdrChunk*) {
    if (s.seenHeader || s.seenPalette || s.seenData || s.seenEnd) KIT::error(KIT::ERROR_INVALID_IMAGE);
    s.seenHeader = true;
    validateGeneric();
    if (length_ != 13 || compressionMethod != 0 || (interlaceMethod != 0 && interlaceMethod != 1))
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    if (colorType != 0 && colorType != 2 && colorType != 3 && colorType != 4 && colorType != 6)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    if ((colorType == 2 || colorType == 4 || colorType == 6) && bitDepth < 8) KIT::error(KIT::ERROR_INVALID_IMAGE);
    if (colorType == 3 && bitDepth > 8) KIT::error(KIT::ERROR_INVALID_IMAGE);
}

std::string PngIhdrChunk::colorTypeName() const {
    switch (colorType) {
        case 0: return "Grayscale";
        case 2: return "RGB";
        case 3: return "Palette";
        case 4: return "Grayscale with Alpha";
        case 6: return "RGB with Alpha";
        default: return std::string("Unknown - ") + static_cast<char>(colorType);
    }
}

std::string PngIhdrChunk::filterMethodName() const {
    switch (filterMethod) {
        case 0: return "None";
        case 1: return "Sub";
        case 2: return "Up";
        case 3: return "Average";
        case 4: return "Paeth";
        default: return "Unknown";
    }
}

std::string PngIhdrChunk::interlaceMethodName() const {
    switch (interlaceMethod) {
        case 0: return "Not Interlaced";
        case 1: return "Interlaced - ADAM7";
        default: return "Unknown";
    }
}

std::string PngIhdrChunk::describeContents() const {
    return "\n\tWidth: " + std::to_string(width) + "\n\tHeight: " + std::to_string(height) +
           "\n\tBit Depth: " + std::to_string(bitDepth) + "\n\tColor Type: " + colorTypeName() +
           "\n\tCompression Method: " + std::to_string(compressionMethod) + "\n\tFilter Method: " +
           filterMethodName() + "\n\tInterlace Method: " + interlaceMethodName();
}

int PngIhdrChunk::bitsPerPixel() const {
    switch (colorType) {
        case 0:
        case 3: return bitDepth;
        case 2: return 3 * bitDepth;
        case 4: return 2 * bitDepth;
        case 6: return 4 * bitDepth;
        default: KIT::error(KIT::ERROR_INVALID_IMAGE);
    }
}

int PngIhdrChunk::imageDepth() const {
    switch (colorType) {
        case 0:
        case 3: return bitDepth < 8 ? bitDepth : 8;
        case 2:
        case 4:
        case 6: return 24;
        default: KIT::error(KIT::ERROR_INVALID_IMAGE);
    }
}

bool PngIhdrChunk::headerDefinesPalette() const {
    return colorType == 0 || colorType == 2 || colorType == 4 || colorType == 6;
}

Ref<PaletteData> PngIhdrChunk::grayPalette() const {
    int d = bitDepth < 8 ? bitDepth : 8;
    int n = 1 << d;
    int step = 255 / (n - 1);
    std::vector<RGB> colors;
    colors.reserve(n);
    for (int i = 0; i < n; ++i) colors.emplace_back(i * step, i * step, i * step);
    return make<PaletteData>(std::move(colors));
}

Ref<PaletteData> PngIhdrChunk::paletteData() const {
    switch (colorType) {
        case 0: return grayPalette();
        case 2:
        case 4:
        case 6: return make<PaletteData>(0xFF0000, 0xFF00, 0xFF);
        default: return nullptr;
    }
}

}  // namespace kit::internal::image
