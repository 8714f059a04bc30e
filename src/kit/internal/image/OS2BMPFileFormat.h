// Bitmap files with the 12-byte OS/2 info header: uncompressed rows,
// 3-byte colour table entries, rows always bottom-up.
#pragma once

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

class OS2BMPFileFormat : public FileFormat {
public:
    static constexpr int FileHeaderSize = 14;
    static constexpr int InfoHeaderSize = 12;

    bool recognize(LEDataInputStream& stream) override;
    ImageList decodeImages() override;
    void encodeImages(ImageLoader& loader) override;

    static std::vector<uint8_t> triplesOfPalette(const PaletteData& palette, int depth);

    int headerWidth = 0, headerHeight = 0, headerBitCount = 0;

private:
    // The colour table (2^bitCount entries, read from the input) up to 8
    // bits a pixel, else the direct layout of the depth.
    Ref<PaletteData> readBmpPalette(int bitCount);
    // The first n entries of a colour table (blue, green, red each) as an
    // indexed palette.
    static Ref<PaletteData> paletteOfTriples(const std::vector<uint8_t>& triples, int n);
};

}  // namespace kit::internal::image
