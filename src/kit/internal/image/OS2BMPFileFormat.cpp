/*
 * Reads and writes bitmap files that use the 12-byte OS/2 info header. Decoding takes the pixel
 * offset from the file header and the width, height and bit count from the info header. It then
 * reads the colour table for depths up to 8 and the 4-byte-padded rows, returned in display order.
 * Encoding converts the first image to the file layout, builds its colour table, and writes both
 * headers, the table and the rows bottom-up.
 */
#include "kit/internal/image/OS2BMPFileFormat.h"

#include <algorithm>
#include <cstring>

#include "kit/internal/image/WinBMPFileFormat.h"
#include "kit/kithelper/ByteArrayOutputStream.h"

namespace kit::internal::image {

bool OS2BMPFileFormat::recognize(LEDataInputStream& stream) {
    return WinBMPFileFormat::peekInfoHeaderSize(stream) == InfoHeaderSize;
}

ImageList OS2BMPFileFormat::decodeImages() {
    const int dataOffset = WinBMPFileFormat::readFileHeader(*input);
    std::vector<uint8_t> h(InfoHeaderSize);
    if (readFully(*input, h, 0, InfoHeaderSize) != InfoHeaderSize) invalidImage();
    // Each field is a little-endian 16-bit value: width at bytes 4–5, height at 6–7 and bit count
    // at 10–11. Bytes 8–9 are not read.
    headerWidth = h[4] | (h[5] << 8);
    headerHeight = h[6] | (h[7] << 8);
    headerBitCount = h[10] | (h[11] << 8);
    const int depth = headerBitCount;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        invalidImage();
    checkedImageBytes(headerWidth, headerHeight, depth, 4);

    Ref<PaletteData> palette = readBmpPalette(depth);
    skipTo(dataOffset);
    // Each row is padded to a multiple of 4 bytes. For example, width 5 at depth 4 is 20 bits,
    // which is 3 bytes, stored as 4.
    const size_t stride = static_cast<size_t>(((static_cast<int64_t>(headerWidth) * depth + 7) / 8 + 3) / 4 * 4);
    std::vector<uint8_t> data = WinBMPFileFormat::readRowsInDisplayOrder(*input, stride, headerHeight);
    return {ImageData::createFull({.width = headerWidth,
                                   .height = headerHeight,
                                   .depth = depth,
                                   .palette = palette,
                                   .data = std::move(data),
                                   .type = ImageData::IMAGE_OS2_BMP})};
}

Ref<PaletteData> OS2BMPFileFormat::readBmpPalette(int bitCount) {
    if (bitCount > 8) return WinBMPFileFormat::directPalette(bitCount);
    const int n = 1 << bitCount;
    std::vector<uint8_t> t(3 * static_cast<size_t>(n));
    // The table always holds 2^bitCount entries of 3 bytes, so depth 8 reads 768 bytes. A shorter
    // file makes the image invalid.
    if (readFully(*input, t, 0, 3 * n) != 3 * n) invalidImage();
    return paletteOfTriples(t, n);
}

Ref<PaletteData> OS2BMPFileFormat::paletteOfTriples(const std::vector<uint8_t>& triples, int n) {
    return WinBMPFileFormat::paletteOfEntries(triples, n, 3);
}

std::vector<uint8_t> OS2BMPFileFormat::triplesOfPalette(const PaletteData& palette, int depth) {
    const auto& colors = palette.getRGBs();
    const size_t n = size_t(1) << depth;
    std::vector<uint8_t> t(3 * n, 0);
    // Entries past the palette's colours stay zero, and colours beyond 2^depth are dropped.
    for (size_t i = 0; i < std::min(n, colors.size()); ++i) {
        t[3 * i] = static_cast<uint8_t>(colors[i].blue);
        t[3 * i + 1] = static_cast<uint8_t>(colors[i].green);
        t[3 * i + 2] = static_cast<uint8_t>(colors[i].red);
    }
    return t;
}

void OS2BMPFileFormat::encodeImages(ImageLoader& ldr) {
    // The info header keeps each side in 16 bits.
    checkFieldHolds(ldr.data.at(0)->width, Largest16Bit);
    checkFieldHolds(ldr.data.at(0)->height, Largest16Bit);
    Ref<ImageData> converted = WinBMPFileFormat::inFileLayout(ldr.data.at(0));
    const ImageData& image = *converted;
    const int depth = image.depth;
    // Depth 2 is accepted when reading but not when writing.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    image.checkPixelBytes();  // the rows are copied directly
    std::vector<uint8_t> table;
    if (depth >= 16) {
        if (!image.palette->isDirect) invalidImage();
    } else {
        if (image.palette->isDirect) invalidImage();
        table = triplesOfPalette(*image.palette, depth);
    }
    // The pixels begin right after both headers and the colour table. At depth 8 that is 14 + 12 +
    // 768 = 794.
    const int64_t pixelsAt = FileHeaderSize + InfoHeaderSize + static_cast<int64_t>(table.size());
    // The file size is a 32-bit field.
    checkFieldHolds(pixelsAt + WinBMPFileFormat::storedRowBytes(image), Largest32Bit);
    const size_t bpl = static_cast<size_t>((static_cast<int64_t>(image.width) * depth + 7) / 8);
    const size_t padded = (bpl + 3) / 4 * 4;
    std::vector<uint8_t> pixels(padded * image.height, 0);
    // Image row y goes to file row height - 1 - y, because the file stores rows bottom-up. The
    // padding bytes stay zero.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(image.height - 1 - y) * padded,
                    image.data.data() + static_cast<size_t>(y) * image.bytesPerLine, bpl);
    output->writeShort(0x4D42);
    // The file size field is the pixel offset plus the padded rows.
    output->writeInt(static_cast<int>(static_cast<uint32_t>(pixelsAt + static_cast<int64_t>(pixels.size()))));
    output->writeShort(0);
    output->writeShort(0);
    output->writeInt(static_cast<int>(pixelsAt));
    output->writeInt(InfoHeaderSize);
    output->writeShort(image.width);
    output->writeShort(image.height);
    output->writeShort(1);
    output->writeShort(depth);
    if (!table.empty()) output->writeArray(table);
    output->writeArray(pixels);
}

}  // namespace kit::internal::image
