/*
 * Parses the thirteen header fields from the raw chunk bytes and checks them against the format's
 * rules for chunk order, length, compression, bit depth and colour type. The constructor reads the
 * fields once, and validation, the name functions, the pixel-size arithmetic and the palette
 * builders all work from those cached fields.
 */
#include "kit/internal/image/PngIhdrChunk.h"

namespace kit::internal::image {

using graphics::PaletteData;
using graphics::RGB;

PngIhdrChunk::PngIhdrChunk(std::vector<uint8_t> reference) : PngChunk(std::move(reference)) {
    // Refuses a chunk of 21 bytes or fewer before any of the fields at offsets 8 through 20 is
    // read.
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
    // The header has to come first: any earlier header, palette, data or end chunk makes it
    // invalid.
    if (s.seenHeader || s.seenPalette || s.seenData || s.seenEnd) KIT::error(KIT::ERROR_INVALID_IMAGE);
    s.seenHeader = true;
    validateGeneric();
    if (length_ != 13 || compressionMethod != 0) KIT::error(KIT::ERROR_INVALID_IMAGE);
    (void)interlace();
    const PngColorType color = colorKind();
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    // Depths 1, 2 and 4 are allowed only for gray and palette images, and palette images are
    // capped at 8 bits.
    if (color != PngColorType::Gray && color != PngColorType::Palette && bitDepth < 8)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    if (color == PngColorType::Palette && bitDepth > 8) KIT::error(KIT::ERROR_INVALID_IMAGE);
}

std::string PngIhdrChunk::colorTypeName() const {
    std::optional<PngColorType> color = toPngColorType(colorType);
    // An unknown type appends its raw byte as a character, not as a number.
    if (!color) return std::string("Unknown - ") + static_cast<char>(colorType);
    switch (*color) {
    case PngColorType::Gray: return "Grayscale";
    case PngColorType::Rgb: return "RGB";
    case PngColorType::Palette: return "Palette";
    case PngColorType::GrayAlpha: return "Grayscale with Alpha";
    case PngColorType::RgbAlpha: return "RGB with Alpha";
    }
    return {};
}

std::string PngIhdrChunk::filterMethodName() const {
    // Named after the row filters, although the header's byte is the method.
    if (filterMethod < 0 || filterMethod > static_cast<int8_t>(PngFilter::Paeth)) return "Unknown";
    switch (static_cast<PngFilter>(filterMethod)) {
    case PngFilter::None: return "None";
    case PngFilter::Sub: return "Sub";
    case PngFilter::Up: return "Up";
    case PngFilter::Average: return "Average";
    case PngFilter::Paeth: return "Paeth";
    }
    return "Unknown";
}

std::string PngIhdrChunk::interlaceMethodName() const {
    if (interlaceMethod == static_cast<int8_t>(PngInterlace::None)) return "Not Interlaced";
    if (interlaceMethod == static_cast<int8_t>(PngInterlace::Adam7)) return "Interlaced - ADAM7";
    return "Unknown";
}

std::string PngIhdrChunk::describeContents() const {
    return "\n\tWidth: " + std::to_string(width) + "\n\tHeight: " + std::to_string(height) +
           "\n\tBit Depth: " + std::to_string(bitDepth) + "\n\tColor Type: " + colorTypeName() +
           "\n\tCompression Method: " + std::to_string(compressionMethod) + "\n\tFilter Method: " + filterMethodName() +
           "\n\tInterlace Method: " + interlaceMethodName();
}

int PngIhdrChunk::bitsPerPixel() const {
    switch (colorKind()) {
    case PngColorType::Gray:
    // Channels times depth: 16-bit RGB gives 48, and 8-bit gray with alpha gives 16.
    case PngColorType::Palette: return bitDepth;
    case PngColorType::Rgb: return 3 * bitDepth;
    case PngColorType::GrayAlpha: return 2 * bitDepth;
    case PngColorType::RgbAlpha: return 4 * bitDepth;
    }
    // Reached only if colorKind answers a value outside the five cases.
    KIT::error(KIT::ERROR_INVALID_IMAGE);
}

int PngIhdrChunk::imageDepth() const {
    switch (colorKind()) {
    case PngColorType::Gray:
    // Gray and palette keep depths below 8 and cap the rest at 8, while every other colour type is
    // 24.
    case PngColorType::Palette: return bitDepth < 8 ? bitDepth : 8;
    case PngColorType::Rgb:
    case PngColorType::GrayAlpha:
    case PngColorType::RgbAlpha: return 24;
    }
    KIT::error(KIT::ERROR_INVALID_IMAGE);
}

bool PngIhdrChunk::headerDefinesPalette() const {
    std::optional<PngColorType> color = toPngColorType(colorType);
    // True for any known colour type other than Palette, and false for unknown bytes.
    return color && *color != PngColorType::Palette;
}

Ref<PaletteData> PngIhdrChunk::grayPalette() const {
    if (bitDepth < 1) KIT::error(KIT::ERROR_INVALID_IMAGE);
    int d = bitDepth < 8 ? bitDepth : 8;
    int n = 1 << d;
    // Evenly spaced gray levels: depth 2 gives n = 4 and step 85, so 0, 85, 170, 255, and depth 16
    // is capped to 8, giving 256 levels of step 1.
    int step = 255 / (n - 1);
    std::vector<RGB> colors;
    colors.reserve(n);
    for (int i = 0; i < n; ++i) colors.emplace_back(i * step, i * step, i * step);
    return make<PaletteData>(std::move(colors));
}

Ref<PaletteData> PngIhdrChunk::paletteData() const {
    std::optional<PngColorType> color = toPngColorType(colorType);
    // Null for palette images and unknown types; gray gets its levels, and every other type gets a
    // direct palette with red, green and blue masks.
    if (!color || *color == PngColorType::Palette) return nullptr;
    if (*color == PngColorType::Gray) return grayPalette();
    return make<PaletteData>(0xFF0000, 0xFF00, 0xFF);
}

}  // namespace kit::internal::image
