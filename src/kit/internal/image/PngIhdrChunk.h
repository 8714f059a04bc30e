/*
 * Holds the image header both as typed fields and as raw chunk bytes. Each setter writes the field
 * and its byte offset (8 and 12 for the 32-bit sizes, 16 to 20 for the one-byte fields), so the
 * two stay in step. The remaining members derive colour, depth and palette facts from the cached
 * fields alone.
 */
#pragma once

#include "kit/graphics/PaletteData.h"
#include "kit/internal/image/PngChunk.h"
#include "kit/internal/image/PngValues.h"

namespace kit::internal::image {

class PngIhdrChunk : public PngChunk {
public:
    explicit PngIhdrChunk(std::vector<uint8_t> reference);
    int getKind() const override { return IHDR; }
    void validate(PngFileReadState& state, const PngIhdrChunk* header) override;
    std::string describeContents() const override;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBitDepth() const { return bitDepth; }
    int getColorType() const { return colorType; }
    int getCompressionMethod() const { return compressionMethod; }
    int getFilterMethod() const { return filterMethod; }
    int getInterlaceMethod() const { return interlaceMethod; }
    void setWidth(int v) {
        width = v;
        setInt32(8, v);
    }
    void setHeight(int v) {
        height = v;
        setInt32(12, v);
    }
    void setBitDepth(int v) {
        bitDepth = static_cast<int8_t>(v);
        setByte(16, v);
    }
    void setColorType(int v) {
        colorType = static_cast<int8_t>(v);
        setByte(17, v);
    }
    void setCompressionMethod(int v) {
        compressionMethod = static_cast<int8_t>(v);
        setByte(18, v);
    }
    void setFilterMethod(int v) {
        filterMethod = static_cast<int8_t>(v);
        setByte(19, v);
    }
    void setInterlaceMethod(int v) {
        interlaceMethod = static_cast<int8_t>(v);
        setByte(20, v);
    }

    std::string colorTypeName() const;
    std::string filterMethodName() const;
    std::string interlaceMethodName() const;
    // The colour type and interlace method by name; error 40 for values
    // the format does not define (validate has refused them by then).
    PngColorType colorKind(KIT::Where where = KIT::Where::current()) const { return pngColorType(colorType, where); }
    PngInterlace interlace(KIT::Where where = KIT::Where::current()) const {
        return pngInterlace(interlaceMethod, where);
    }
    bool requiresPalette() const { return colorType == static_cast<int8_t>(PngColorType::Palette); }
    // True for every colour byte except Gray and GrayAlpha, unknown values included.
    bool allowsPalette() const {
        return colorType != static_cast<int8_t>(PngColorType::Gray) &&
               colorType != static_cast<int8_t>(PngColorType::GrayAlpha);
    }
    int bitsPerPixel() const;
    int imageDepth() const;
    // Bytes per pixel, or 1 below 8 bits: 16-bit RGB with alpha gives 64 / 8 = 8, while 2-bit gray
    // gives 1.
    int filterByteOffset() const { return bitDepth < 8 ? 1 : bitsPerPixel() / 8; }
    bool headerDefinesPalette() const;
    // Error 40 for a bit depth below 1, which has no gray levels.
    Ref<graphics::PaletteData> grayPalette() const;
    Ref<graphics::PaletteData> paletteData() const;

    // Width and height are read as 32-bit values at offsets 8 and 12.
    int width = 0, height = 0;
    // Signed bytes: a raw value of 128 or more is held as a negative number.
    int8_t bitDepth = 0, colorType = 0, compressionMethod = 0, filterMethod = 0, interlaceMethod = 0;
};

}  // namespace kit::internal::image
